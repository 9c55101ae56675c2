#include "data/dates.h"

#include <QStringList>

namespace Dates {

int expandTwoDigitYear(int yy, QDate today)
{
    const int top = today.year() + 20;
    int year = (top / 100) * 100 + yy;
    if (year > top)
        year -= 100;
    return year;
}

namespace {

std::optional<int> number(QStringView piece, int minDigits, int maxDigits)
{
    if (piece.size() < minDigits || piece.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<QDate> parse(QStringView text, QDate today)
{
    const auto pieces = text.trimmed().split(u'/');
    if (pieces.size() != 3)
        return std::nullopt;
    const auto month = number(pieces[0], 1, 2);
    const auto day = number(pieces[1], 1, 2);
    const qsizetype yearDigits = pieces[2].size();
    const auto year = number(pieces[2], 2, 4);
    if (!month || !day || !year || yearDigits == 3)
        return std::nullopt;
    const int fullYear = yearDigits == 2 ? expandTwoDigitYear(*year, today) : *year;
    const QDate date(fullYear, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString toText(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yy")) : QString();
}

QString toIso(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

std::optional<QDate> fromIso(QStringView iso)
{
    const QDate date = QDate::fromString(iso.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace Dates
