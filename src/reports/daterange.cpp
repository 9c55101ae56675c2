/*
 * Checks and tidies a date typed into a "By Date" report box, and builds the report selection for
 * the invoices dated within a range.
 */
#include "reports/daterange.h"

#include "data/dates.h"

namespace DateRange {

namespace {
bool isSixDigits(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
} // namespace

Checked checkDateText(const QString &text, QDate today)
{
    // Anything Dates::parse accepts, or an empty box, stays as typed. Only a text it refuses is
    // tried as six bare digits, e.g. 123199 becomes 12/31/99.
    if (text.isEmpty() || Dates::parse(text, today))
        return {Check::Valid, text};
    if (isSixDigits(text))
        return {Check::Reformatted, text.left(2) + u'/' + text.mid(2, 2) + u'/' + text.mid(4, 2)};
    return {Check::Invalid, text};
}

QString selectionFormula(QDate start, QDate end)
{
    const QString format = QStringLiteral("yyyy,MM,dd");
    // For 2003-03-01 to 2003-03-31 this gives {ARINVOICE.InvDate} in Date(2003,03,01) to Date
    // (2003,03,31).
    return QStringLiteral("{ARINVOICE.InvDate}") + QStringLiteral(" in Date(") +
           start.toString(format) + QStringLiteral(") to Date (") + end.toString(format) +
           QStringLiteral(")");
}

} // namespace DateRange
