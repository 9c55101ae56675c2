#pragma once

#include "data/money.h"
#include "data/quantity.h"

#include <QString>

#include <optional>

// The money rules of the invoice window, free of widgets: line totals, the
// tax of a line, and the four boxes at the foot of the invoice (tax,
// freight, down payment, total) with the running sums behind them.
//
// The total always equals the lines' own totals plus their tax plus
// freight less the down payment, whatever order the user types them in.
namespace InvoiceMath {

// The line total the entry row shows: quantity × price in "##0.00" form.
// Empty while the quantity is empty or either text is not a number (or
// the product is too large), so nothing can be added until both are.
QString lineTotalText(const QString &qtyText, const QString &priceText);

// What a line adds to the invoice: quantity × price in whole cents, as the
// entry row shows it. Throws std::overflow_error when too large.
Money lineAmount(Quantity qty, Money price);

// quantity × price × rate / 100 in whole cents (halves away from zero).
// rate is a percentage: 6.5 means 6.5 %.
Money lineTax(Quantity qty, Money price, Money rate);

} // namespace InvoiceMath

// How a line added to the invoice is taxed.
enum class LineTaxCase {
    OverrideTax, // "Override Tax" ticked: the line carries no tax
    NotTaxable,  // the part is not taxable
    Taxable,     // the part is taxable at its rate
};

class InvoiceTotals
{
public:
    // The texts of txtTax, txtFrt, txtDownPay and txtTotal.
    struct Texts
    {
        QString tax = QStringLiteral("0.00");
        QString frt = QStringLiteral("0.00");
        QString downPay = QStringLiteral("0.00");
        QString total = QStringLiteral("0.00");
    };

    const Texts &texts() const { return m_texts; }
    // Lines and their tax (no freight, no down payment).
    Money runningTotal() const { return m_runningTotal; }
    Money runningTax() const { return m_runningTax; }

    // The amounts behind the boxes, as stored by Create and Edit. Freight
    // and down payment are nullopt while their box holds no amount; the
    // total is nullopt when it is too large to work out. The total is in
    // whole cents, as shown (a loaded invoice shows its stored total).
    Money tax() const { return m_runningTax; }
    std::optional<Money> freight() const { return m_freight; }
    std::optional<Money> downPay() const { return m_downPay; }
    std::optional<Money> total() const { return m_total; }

    // All four boxes "0.00", both sums 0.
    void clear();

    struct Added
    {
        Money amount; // in whole cents, as the line shows it
        Money tax;    // zero unless taxable
    };
    // A line was added: its amount and tax go onto the sums. Throws
    // std::overflow_error (and changes nothing) when they are too large.
    Added addLine(Quantity qty, Money price, LineTaxCase taxCase, Money rate = Money());

    // A line was removed: takes off its own amount and the tax it brought.
    // When no line is left every box goes back to "0.00".
    void removeLine(Money amount, Money tax, bool listNowEmpty);

    // The tax to take off for a line whose own tax is not known (a line of
    // an invoice loaded for editing): the estimate from the part's present
    // settings, but never more than the invoice still carries.
    Money taxToRemove(std::optional<Money> knownTax, Money estimate) const;

    // The freight or down-payment box now holds text. An emptied box reads
    // "0.00" again; the total follows. A text that is not a number counts
    // as 0 in the total (Create refuses it).
    void setFreightText(const QString &text);
    void setDownPayText(const QString &text);

    // An invoice loaded for editing: its stored amounts as plain text, the
    // running sums rebuilt from its lines.
    void load(Money tax, Money frt, Money downPay, Money total, Money linesSum);

private:
    void showTotal();

    Texts m_texts;
    Money m_runningTotal;
    Money m_runningTax;
    std::optional<Money> m_freight = Money();
    std::optional<Money> m_downPay = Money();
    std::optional<Money> m_total = Money();
};
