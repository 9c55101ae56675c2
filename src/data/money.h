#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

class Quantity;

// An exact amount of money: a count of ten-thousandths in 64 bits.
// Amounts never pass through double on their way to or from the file;
// the one double entry point (fromDouble) exists for tax arithmetic.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { return Money(raw); }
    static constexpr Money fromCents(qint64 cents) { return Money(cents * 100); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }

    // Text to money: optional blanks, sign, digits, point, digits. More than
    // four decimals round half to even. Anything else, or an amount beyond
    // 64 bits, is not a number.
    static std::optional<Money> parse(QStringView text);
    // Rounds half to even at four decimals; nullopt when out of range or not finite.
    static std::optional<Money> fromDouble(double value);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    constexpr bool isZero() const { return m_raw == 0; }

    // Whole cents, halves away from zero (what the "#0.00" display does).
    Money roundedToCents() const;
    // "#0.00" / "##0.00": at least one integer digit, two decimals, no grouping,
    // halves away from zero.
    QString toFixed2() const;
    // Plain text: no fixed decimals (12.5, 150, 37.5, 0.125).
    QString toPlainText() const;

    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

    // Arithmetic is checked: an overflow throws std::overflow_error rather
    // than wrapping round to a wrong amount.
    friend Money operator+(Money a, Money b);
    friend Money operator-(Money a, Money b);
    Money operator-() const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    Money times(qint64 factor) const;

    // All rounding of products happens here, once, on the exact product.
    // price × quantity at four decimals, halves to even (the rule of every
    // conversion to money). Throws std::overflow_error beyond 64 bits.
    static Money product(Money price, Quantity qty);
    // price × quantity × percent / 100 in whole cents: the exact product
    // rounded at four decimals (halves to even), then to cents (halves away
    // from zero), as the tax of an invoice line has always been worked out.
    static Money percentOfProduct(Money price, Quantity qty, Money percent);

private:
    constexpr explicit Money(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

// The "#0.00" format applied to a box's text: an empty text stays empty and
// a text that is not a number comes back unchanged.
QString formatMoneyText(const QString &text);

// True when the text parses as a number (the IsNumeric test of the windows).
bool isNumericText(QStringView text);
