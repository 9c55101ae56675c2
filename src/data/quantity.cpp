/*
 * Reads, converts and prints quantities through Money, which has the same scale, so the raw
 * ten-thousandths pass across unchanged.
 */
#include "data/quantity.h"

#include "data/money.h"

std::optional<Quantity> Quantity::parse(QStringView text)
{
    // One reading of decimal text for amounts and quantities alike.
    static_assert(Scale == Money::Scale);
    const auto m = Money::parse(text);
    return m ? std::optional(Quantity(m->raw())) : std::nullopt;
}

std::optional<Quantity> Quantity::fromStored(double value)
{
    const auto m = Money::fromDouble(value);
    return m ? std::optional(Quantity(m->raw())) : std::nullopt;
}

QString Quantity::toText() const
{
    return Money::fromRaw(m_raw).toPlainText();
}
