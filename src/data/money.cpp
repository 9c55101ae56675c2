/*
 * Keeps money as a signed 64-bit count of ten-thousandths and moves it between text, doubles and
 * arithmetic. Parsing keeps four decimals and rounds the fifth half to even. Every operation that
 * could leave the 64-bit range throws std::overflow_error instead of wrapping. Products with a
 * Quantity are formed in 128 bits and brought back to Money's scale by divideRounded.
 * formatMoneyText and isNumericText are thin wrappers over parse.
 */
#include "data/money.h"

#include "data/quantity.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// |raw| split into units and ten-thousandths, in unsigned arithmetic so that
// the most negative value does not overflow.
struct Parts
{
    bool negative;
    quint64 units;
    quint64 frac;
};

Parts split(qint64 raw)
{
    const bool negative = raw < 0;
    // Subtracting in unsigned arithmetic turns the most negative value into 2^63 without signed
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    return {negative, magnitude / Money::Scale, magnitude % Money::Scale};
}

// value / divisor rounded to a whole number, halves to even; throws when
// the result does not fit a 64-bit count.
qint64 divideRounded(__int128 value, __int128 divisor)
{
    const bool negative = value < 0;
    const __int128 magnitude = negative ? -value : value;
    __int128 q = magnitude / divisor;
    const __int128 rest = magnitude % divisor;
    // Ties go to the even quotient: 25/10 stays 2, while 35/10 becomes 4.
    if (rest * 2 > divisor || (rest * 2 == divisor && q % 2 != 0))
        ++q;
    // The check is made on the magnitude, so a result of exactly -2^63 is refused as well.
    if (q > __int128(std::numeric_limits<qint64>::max()))
        throw std::overflow_error("money amount out of range");
    return qint64(negative ? -q : q);
}

} // namespace

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // 2^63 is the magnitude of the most negative raw value; a positive result must stay below it.
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 magnitude = 0; // in ten-thousandths
    int intDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++intDigits) {
        const quint64 digit = text[i].unicode() - u'0';
        // This keeps magnitude * 10 + digit * Scale at or below limit, so the next line cannot
        // wrap.
        if (magnitude > (limit - digit * Scale) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit * Scale;
    }
    int fracDigits = 0;
    quint64 scale = Scale / 10;
    int roundDigit = -1;     // the fifth decimal
    bool stickyTail = false; // anything non-zero after it
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i, ++fracDigits) {
            const int digit = text[i].unicode() - u'0';
            // Only four decimals are stored. The fifth decides the rounding, and later digits
            // matter only in whether any of them is non-zero.
            if (fracDigits < 4) {
                magnitude += quint64(digit) * scale;
                scale /= 10;
            } else if (fracDigits == 4) {
                roundDigit = digit;
            } else if (digit != 0) {
                stickyTail = true;
            }
        }
    }
    // Trailing characters are refused, and so is text with no digits at all, such as "-" or ".".
    // Forms like "5." and ".5" are accepted.
    if (i != text.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    // "0.00005" stays 0 because 0 is even; "0.00015" goes from 1 up to 2; "0.000051" goes up to 1
    // because of its non-zero tail.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyTail || magnitude % 2 == 1)))
        ++magnitude;
    // Rounding can push the magnitude onto limit, which only a negative amount may reach.
    if (magnitude > limit || (!negative && magnitude == limit))
        return std::nullopt;
    const qint64 raw = negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return Money(raw);
}

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const long double scaled = static_cast<long double>(value) * Scale;
    // 9.2e18 sits just under the qint64 maximum, so the cast below cannot overflow.
    if (std::fabs(scaled) >= 9.2e18L)
        return std::nullopt;
    // The default rounding mode is to nearest, ties to even.
    return Money(static_cast<qint64>(std::nearbyintl(scaled)));
}

Money Money::roundedToCents() const
{
    // Division truncates toward zero, so ties round away from zero here: 1250 becomes 1300 and
    // -1250 becomes -1300.
    const qint64 rest = m_raw % 100; // same sign as m_raw
    qint64 cents = m_raw / 100;
    if (rest >= 50)
        ++cents;
    else if (rest <= -50)
        --cents;
    qint64 r;
    if (__builtin_mul_overflow(cents, qint64(100), &r))
        throw std::overflow_error("money amount out of range");
    return Money(r);
}

QString Money::toFixed2() const
{
    // Written backwards into a buffer: every figure of every report page
    // comes through here.
    const Parts p = split(roundedToCents().m_raw);
    std::array<char16_t, 32> buf;
    const auto end = buf.end();
    auto at = end;
    // Raw 12345 rounds to 12300, giving units 1 and cents 23, which is written as "1.23".
    const quint64 cents = p.frac / 100;
    *--at = char16_t(u'0' + cents % 10);
    *--at = char16_t(u'0' + cents / 10);
    *--at = u'.';
    quint64 units = p.units;
    do {
        *--at = char16_t(u'0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (p.negative)
        *--at = u'-';
    // char16_t and QChar have the same layout, so the filled tail of the buffer is copied
    // directly.
    return QString(reinterpret_cast<const QChar *>(&*at), qsizetype(end - at));
}

QString Money::toPlainText() const
{
    // All four decimals are kept, with trailing zeros dropped: 15000 gives "1.5" and 10000 gives
    // "1".
    const Parts p = split(m_raw);
    QString out = p.negative ? QStringLiteral("-") : QString();
    out += QString::number(p.units);
    if (p.frac != 0) {
        QString frac = QStringLiteral("%1").arg(p.frac, 4, 10, QLatin1Char('0'));
        while (frac.endsWith(u'0'))
            frac.chop(1);
        out += u'.' + frac;
    }
    return out;
}

Money operator+(Money a, Money b)
{
    qint64 r;
    if (__builtin_add_overflow(a.m_raw, b.m_raw, &r))
        throw std::overflow_error("money amount out of range");
    return Money(r);
}

Money operator-(Money a, Money b)
{
    qint64 r;
    if (__builtin_sub_overflow(a.m_raw, b.m_raw, &r))
        throw std::overflow_error("money amount out of range");
    return Money(r);
}

Money Money::operator-() const
{
    // Negating the most negative value throws through operator-.
    return Money() - *this;
}

Money Money::times(qint64 factor) const
{
    qint64 r;
    if (__builtin_mul_overflow(m_raw, factor, &r))
        throw std::overflow_error("money amount out of range");
    return Money(r);
}

Money Money::product(Money price, Quantity qty)
{
    // Two 64-bit raws cannot overflow 128 bits; dividing by Quantity::Scale returns the result to
    // Money's scale.
    return Money(divideRounded(__int128(price.m_raw) * qty.raw(), Quantity::Scale));
}

Money Money::percentOfProduct(Money price, Quantity qty, Money percent)
{
    // Exact in 128 bits for any line whose own amount fits; a product
    // beyond that is refused rather than wrapped round.
    __int128 product;
    if (__builtin_mul_overflow(__int128(price.m_raw) * qty.raw(), __int128(percent.m_raw),
                               &product))
        throw std::overflow_error("money amount out of range");
    // The divisor removes both scales and the percent, and the result is rounded once more, to
    // cents.
    const __int128 divisor = __int128(Scale) * Quantity::Scale * 100;
    return Money(divideRounded(product, divisor)).roundedToCents();
}

QString formatMoneyText(const QString &text)
{
    // Empty text, and text that parse refuses, are returned unchanged.
    if (text.isEmpty())
        return text;
    const auto value = Money::parse(text);
    return value ? value->toFixed2() : text;
}

bool isNumericText(QStringView text)
{
    return Money::parse(text).has_value();
}
