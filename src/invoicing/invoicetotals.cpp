#include "invoicing/invoicetotals.h"

#include <limits>
#include <stdexcept>

namespace {

// Rounds a count at the given power-of-ten scale down to ten-thousandths,
// halves to even, as every conversion to money does.
qint64 toMoneyRaw(__int128 value, __int128 divisor)
{
    const bool negative = value < 0;
    const __int128 magnitude = negative ? -value : value;
    __int128 q = magnitude / divisor;
    const __int128 rest = magnitude % divisor;
    if (rest * 2 > divisor || (rest * 2 == divisor && q % 2 != 0))
        ++q;
    if (q > __int128(std::numeric_limits<qint64>::max()))
        throw std::overflow_error("money amount out of range");
    return qint64(negative ? -q : q);
}

Money amountOf(const QString &text)
{
    return InvoiceMath::number(text).value_or(Money());
}

} // namespace

namespace InvoiceMath {

std::optional<Money> number(const QString &text)
{
    return Money::parse(text);
}

QString lineTotalText(const QString &qtyText, const QString &priceText)
{
    if (qtyText.isEmpty())
        return QString();
    const auto qty = number(qtyText);
    const auto price = number(priceText);
    if (!qty || !price)
        return QString();
    try {
        const __int128 product = __int128(qty->raw()) * price->raw();
        return Money::fromRaw(toMoneyRaw(product, Money::Scale)).toFixed2();
    } catch (const std::overflow_error &) {
        return QString();
    }
}

Money lineTax(Money qty, Money price, Money rate)
{
    // qty × price × rate / 100, each at four decimals: exact in 128 bits.
    const __int128 product = __int128(qty.raw()) * price.raw() * rate.raw();
    const __int128 divisor = __int128(Money::Scale) * Money::Scale * 100;
    return Money::fromRaw(toMoneyRaw(product, divisor)).roundedToCents();
}

} // namespace InvoiceMath

void InvoiceTotals::clear()
{
    m_texts = Texts();
    m_runningTotal = Money();
    m_runningTax = Money();
}

Money InvoiceTotals::addLine(const QString &qtyText, const QString &priceText,
                             const QString &lineTotalText, LineTaxCase taxCase, Money rate)
{
    const Money amount = amountOf(lineTotalText);
    Money tax;
    if (taxCase == LineTaxCase::Taxable) {
        tax = InvoiceMath::lineTax(amountOf(qtyText), amountOf(priceText), rate);
        m_runningTax += tax;
        m_texts.tax = m_runningTax.toPlainText();
    }
    m_runningTotal += amount + tax;
    showTotal();
    return tax;
}

void InvoiceTotals::removeLine(Money amount, Money tax, bool listNowEmpty)
{
    if (listNowEmpty) {
        clear();
        return;
    }
    m_runningTotal -= amount + tax;
    if (!tax.isZero()) {
        m_runningTax -= tax;
        m_texts.tax = m_runningTax.toPlainText();
    }
    showTotal();
}

Money InvoiceTotals::taxToRemove(std::optional<Money> knownTax, Money estimate) const
{
    if (knownTax)
        return *knownTax;
    const Money carried = m_runningTax > Money() ? m_runningTax : Money();
    if (estimate < Money())
        return Money();
    return estimate < carried ? estimate : carried;
}

void InvoiceTotals::setFreightText(const QString &text)
{
    m_texts.frt = text.isEmpty() ? QStringLiteral("0.00") : text;
    showTotal();
}

void InvoiceTotals::setDownPayText(const QString &text)
{
    m_texts.downPay = text.isEmpty() ? QStringLiteral("0.00") : text;
    showTotal();
}

void InvoiceTotals::load(Money tax, Money frt, Money downPay, Money total, Money linesSum)
{
    m_runningTax = tax;
    m_runningTotal = linesSum + tax;
    m_texts.tax = tax.toPlainText();
    m_texts.frt = frt.toPlainText();
    m_texts.downPay = downPay.toPlainText();
    m_texts.total = total.toPlainText();
}

void InvoiceTotals::showTotal()
{
    // Amounts too large to add up leave the total empty (Create refuses
    // it) instead of throwing out of a typing handler.
    try {
        m_texts.total =
            (m_runningTotal + amountOf(m_texts.frt) - amountOf(m_texts.downPay)).toFixed2();
    } catch (const std::overflow_error &) {
        m_texts.total.clear();
    }
}
