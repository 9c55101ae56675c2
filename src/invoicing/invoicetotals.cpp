/*
 * Implements the money rules: line totals, line tax and the running sums behind the four boxes.
 * Each change to a line, the freight or the down payment ends in showTotal. That function rebuilds
 * the total as running total plus freight minus down payment, rounded to cents. load alone sets
 * the stored total without recomputing it.
 */
#include "invoicing/invoicetotals.h"

#include <stdexcept>

namespace InvoiceMath {

QString lineTotalText(const QString &qtyText, const QString &priceText)
{
    // Checked before parsing, so an empty quantity always shows an empty total.
    if (qtyText.isEmpty())
        return QString();
    const auto qty = Quantity::parse(qtyText);
    const auto price = Money::parse(priceText);
    if (!qty || !price)
        return QString();
    try {
        // Example: quantity "2" and price "1.25" give "2.50". An overflow gives an empty text
        // instead of throwing.
        return Money::product(*price, *qty).toFixed2();
    } catch (const std::overflow_error &) {
        return QString();
    }
}

Money lineAmount(Quantity qty, Money price)
{
    // Rounded to whole cents. An overflow from product is passed on to the caller.
    return Money::product(price, qty).roundedToCents();
}

Money lineTax(Quantity qty, Money price, Money rate)
{
    return Money::percentOfProduct(price, qty, rate);
}

} // namespace InvoiceMath

void InvoiceTotals::clear()
{
    *this = InvoiceTotals();
}

InvoiceTotals::Added InvoiceTotals::addLine(Quantity qty, Money price, LineTaxCase taxCase,
                                            Money rate)
{
    Added added;
    added.amount = InvoiceMath::lineAmount(qty, price);
    // Non-taxable and override lines leave the tax at zero.
    if (taxCase == LineTaxCase::Taxable)
        added.tax = InvoiceMath::lineTax(qty, price, rate);
    // Worked out before anything changes, so a line too large leaves the sums alone.
    const Money runningTax = m_runningTax + added.tax;
    const Money runningTotal = m_runningTotal + added.amount + added.tax;
    m_runningTax = runningTax;
    m_runningTotal = runningTotal;
    // The tax box changes only for taxable lines. Its text for other lines stays as it was.
    if (taxCase == LineTaxCase::Taxable)
        m_texts.tax = m_runningTax.toPlainText();
    showTotal();
    return added;
}

void InvoiceTotals::removeLine(Money amount, Money tax, bool listNowEmpty)
{
    // Removing the last line resets everything, including freight and down payment, to zero.
    if (listNowEmpty) {
        clear();
        return;
    }
    m_runningTotal -= amount + tax;
    // The tax box is rewritten only when tax was actually taken off.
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
    // A negative carried tax counts as zero, and a negative estimate removes nothing. Example:
    // estimate 0.65 with 0.40 carried removes 0.40.
    const Money carried = m_runningTax > Money() ? m_runningTax : Money();
    if (estimate < Money())
        return Money();
    return estimate < carried ? estimate : carried;
}

void InvoiceTotals::setFreightText(const QString &text)
{
    // An emptied box reads "0.00". A text that does not parse leaves the amount unset, which
    // counts as zero in the total.
    m_texts.frt = text.isEmpty() ? QStringLiteral("0.00") : text;
    m_freight = Money::parse(m_texts.frt);
    showTotal();
}

void InvoiceTotals::setDownPayText(const QString &text)
{
    m_texts.downPay = text.isEmpty() ? QStringLiteral("0.00") : text;
    m_downPay = Money::parse(m_texts.downPay);
    showTotal();
}

void InvoiceTotals::load(Money tax, Money frt, Money downPay, Money total, Money linesSum)
{
    // No showTotal call here, so the stored total stays shown until the next change.
    m_runningTax = tax;
    m_runningTotal = linesSum + tax;
    m_freight = frt;
    m_downPay = downPay;
    m_total = total;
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
        // Unset freight or down payment counts as zero. The result is rounded to cents, which also
        // makes the total that is stored.
        m_total = (m_runningTotal + m_freight.value_or(Money()) - m_downPay.value_or(Money()))
                      .roundedToCents();
        m_texts.total = m_total->toFixed2();
    } catch (const std::overflow_error &) {
        m_total.reset();
        m_texts.total.clear();
    }
}
