/*
 * Converts between QDate and the two text forms dates take: "MM/dd/yy" for typing and display, and
 * ISO "yyyy-MM-dd" for storage. Typed text goes through parse, which uses number to check each
 * slash-separated piece and expandTwoDigitYear to place short years. The writers and fromIso
 * handle the common case by hand and leave any other case to Qt's own date formatting and parsing.
 */
#include "data/dates.h"

#include <array>

#include <QStringList>

namespace Dates {

int expandTwoDigitYear(int yy, QDate today)
{
    // The window runs from top-99 to top. With today in 2026, top is 2046: yy 46 gives 2046, and
    // yy 47 gives 2047, which is past top and becomes 1947.
    const int top = today.year() + 20;
    int year = (top / 100) * 100 + yy;
    if (year > top)
        year -= 100;
    return year;
}

namespace {

// Checking the length first keeps the value at four digits or fewer, so it cannot overflow. A
// sign, a space or any non-digit gives nullopt.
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
    // The digit count is kept because number accepts 2 to 4 digits, but a 3-digit year is refused.
    // A 4-digit year is taken as written, so "0026" means year 26.
    const qsizetype yearDigits = pieces[2].size();
    const auto year = number(pieces[2], 2, 4);
    if (!month || !day || !year || yearDigits == 3)
        return std::nullopt;
    const int fullYear = yearDigits == 2 ? expandTwoDigitYear(*year, today) : *year;
    const QDate date(fullYear, *month, *day);
    // QDate rejects an impossible day or month, for example 2/30/26 or 13/1/26.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString toText(QDate date)
{
    if (!date.isValid())
        return QString();
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // Negative years go to Qt, because the digit arithmetic below assumes non-negative numbers.
    if (y < 0)
        return date.toString(QStringLiteral("MM/dd/yy"));
    // Reports show thousands of dates a page: written out directly.
    const auto two = [](int n) { return std::array{QChar(u'0' + n / 10), QChar(u'0' + n % 10)}; };
    // Month and day are at most 31 and y % 100 is below 100, so two digits always suffice. For
    // example, 2026 writes "26".
    const auto mm = two(m), dd = two(d), yy = two(y % 100);
    const QChar text[] = {mm[0], mm[1], u'/', dd[0], dd[1], u'/', yy[0], yy[1]};
    return QString(text, 8);
}

QString toIso(QDate date)
{
    if (!date.isValid())
        return QString();
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // Years outside 0..9999 would not fit the fixed four digits, so Qt writes them.
    if (y < 0 || y > 9999)
        return date.toString(Qt::ISODate);
    // Written directly: every report and every saved date asks.
    const char16_t text[] = {char16_t(u'0' + y / 1000),
                             char16_t(u'0' + y / 100 % 10),
                             char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10),
                             u'-',
                             char16_t(u'0' + m / 10),
                             char16_t(u'0' + m % 10),
                             u'-',
                             char16_t(u'0' + d / 10),
                             char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

std::optional<QDate> fromIso(QStringView iso)
{
    // The file's own form, yyyy-mm-dd, read directly; anything else as Qt
    // reads an ISO date.
    const auto digit = [&](qsizetype i) { return iso[i] >= u'0' && iso[i] <= u'9'; };
    // The hand-written fast path applies only to exactly ten characters with dashes at positions 4
    // and 7 and digits everywhere else.
    if (iso.size() == 10 && iso[4] == u'-' && iso[7] == u'-' && digit(0) && digit(1) && digit(2) &&
        digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto number = [&](qsizetype from, qsizetype n) {
            int v = 0;
            for (qsizetype i = from; i < from + n; ++i)
                v = v * 10 + (iso[i].unicode() - u'0');
            return v;
        };
        const int year = number(0, 4);
        const QDate date(year, number(5, 2), number(8, 2));
        // Year 0000 is refused, as is an impossible day such as 2026-02-30.
        if (year <= 0 || !date.isValid())
            return std::nullopt;
        return date;
    }
    // Any other shape is read by Qt's ISO date parser.
    const QDate date = QDate::fromString(iso.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace Dates
