#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// The quantity of an invoice line: a count of ten-thousandths, the
// precision quantity × price is worked out at. Typed text is read by the
// money rule (blanks around it, a sign, digits, a point, digits; more than
// four decimals round half to even), so "2.5", " 3" and "+1" are
// quantities and "3x", "1e3" and "" are not.
//
// The Qty field stores a double: up to four decimals that is the very
// double the typed text converts to, so what is stored stays as before.
class Quantity
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Quantity() = default;
    static constexpr Quantity fromRaw(qint64 raw) { return Quantity(raw); }
    static constexpr Quantity fromUnits(qint64 units) { return Quantity(units * Scale); }

    static std::optional<Quantity> parse(QStringView text);
    // The value of a stored Qty field, halves to even at four decimals;
    // nullopt when out of range or not finite.
    static std::optional<Quantity> fromStored(double value);

    constexpr qint64 raw() const { return m_raw; }
    double toStored() const { return double(m_raw) / double(Scale); }
    // Plain text, no fixed decimals: 3, 2.5, 0.125.
    QString toText() const;

    friend constexpr auto operator<=>(Quantity, Quantity) = default;
    friend constexpr bool operator==(Quantity, Quantity) = default;

private:
    constexpr explicit Quantity(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};
