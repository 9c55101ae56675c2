/*
 * Keeps the invoice being created or edited, with no widgets involved. Lines go in through addLine
 * and out through removeLine, and both keep the InvoiceTotals member in step with the line list.
 * clear or load sets the mode, customer and numbers. checkCreate or checkEdit then runs before
 * draft, which turns the held state and the header texts into a store Draft or a Refusal. The
 * message functions word the store's answers for the window to show.
 */
#include "invoicing/invoiceeditor.h"

#include "data/dates.h"

#include <stdexcept>

namespace {

const QString &noCustomerText()
{
    static const QString text = QStringLiteral("Please Select a customer to invoice.");
    return text;
}

const QString &noLineText()
{
    static const QString text = QStringLiteral("Please select a part number to invoice.");
    return text;
}

// Joins the pieces with tabs to make one row of the item list.
QString listLine(const QStringList &pieces)
{
    return pieces.join(u'\t');
}

} // namespace

void InvoiceEditor::setShownNumber(std::optional<InvoiceNumber> number)
{
    m_shownNumber = number;
}

// lineTotalText is empty when the quantity is empty, when either text is not a number, or when the
// product overflows. Any of these prevents a line.
bool InvoiceEditor::canAddLine(const QString &descp, const QString &qtyText,
                               const QString &priceText) const
{
    return m_entryPart && !descp.isEmpty() &&
           !InvoiceMath::lineTotalText(qtyText, priceText).isEmpty();
}

std::optional<QString> InvoiceEditor::addLine(const QString &descp, const QString &qtyText,
                                              const QString &priceText, LineTaxCase taxCase,
                                              Money rate)
{
    Q_ASSERT(canAddLine(descp, qtyText, priceText));
    const auto qty = Quantity::parse(qtyText);
    const auto price = Money::parse(priceText);
    // Checked again here because Q_ASSERT does nothing in release builds.
    if (!m_entryPart || !qty || !price)
        return std::nullopt;
    InvoiceTotals::Added added;
    try {
        // InvoiceTotals::addLine throws before it changes any sum. A line that is too large
        // therefore leaves both the totals and m_lines as they were.
        added = m_totals.addLine(*qty, *price, taxCase, rate);
    } catch (const std::overflow_error &) {
        return QStringLiteral("This line's amount is too large to add. Please check the "
                              "quantity and the price.");
    }
    // taxed is true only for the Taxable case. The list text keeps the quantity and price exactly
    // as typed.
    m_lines.push_back({m_entryPart, descp, qty, *price, added.amount, added.tax,
                       taxCase == LineTaxCase::Taxable,
                       listLine({m_entryPart->lineText(), descp, qtyText, priceText,
                                 InvoiceMath::lineTotalText(qtyText, priceText)})});
    return std::nullopt;
}

bool InvoiceEditor::needsPartRate(size_t row) const
{
    Q_ASSERT(row < m_lines.size());
    // Only lines made by load have no tax of their own. addLine always records one.
    return !m_lines[row].tax.has_value();
}

void InvoiceEditor::removeLine(size_t row, std::optional<Money> taxableRate)
{
    Q_ASSERT(row < m_lines.size());
    const Line line = m_lines[row];
    Money estimate;
    // With no rate, the part is taxed no more and the estimate stays zero. An overflowing estimate
    // also falls back to zero.
    if (!line.tax && taxableRate) {
        // A line of a loaded invoice: its tax was not kept apart, so take
        // the part's present rate on the line's own quantity and price.
        try {
            estimate =
                InvoiceMath::lineTax(line.qty.value_or(Quantity()), line.price, *taxableRate);
        } catch (const std::overflow_error &) {
            estimate = Money();
        }
    }
    // Erasing before the totals call lets m_lines.empty() report whether the last line went. In
    // that case the totals reset completely.
    m_lines.erase(m_lines.begin() + qsizetype(row));
    // Example: a loaded line estimated at 1.30 while the invoice carries 1.00 of tax takes off
    // 1.00, so the tax never goes below zero.
    m_totals.removeLine(line.amount, m_totals.taxToRemove(line.tax, estimate), m_lines.empty());
}

void InvoiceEditor::clear()
{
    // The shown number and the post date are left as they are. The window sets the next number
    // itself.
    m_mode = Mode::Create;
    m_customer.reset();
    m_editedNumber.reset();
    m_entryPart.reset();
    m_lines.clear();
    m_totals.clear();
}

void InvoiceEditor::load(const InvoiceStore::StoredInvoice &invoice)
{
    m_mode = Mode::Edit;
    m_editedNumber = invoice.number;
    m_shownNumber = invoice.number;
    // CustomerId::parse may give no customer. In that case checkEdit refuses with the no-customer
    // message.
    m_customer = CustomerId::parse(invoice.custId);
    m_entryPart.reset();
    m_lines.clear();
    Money linesSum;
    // Each stored line keeps its taxed flag but has no tax of its own. This is what needsPartRate
    // reports.
    for (const auto &l : invoice.lines) {
        m_lines.push_back({l.itemNo, l.descp, l.qty, l.price, l.subTotal, std::nullopt, l.taxed,
                           listLine({l.itemNo ? l.itemNo->lineText() : QString(), l.descp,
                                     l.qty ? l.qty->toText() : QString(), l.price.toPlainText(),
                                     l.subTotal.toPlainText()})});
        linesSum += l.subTotal;
    }
    // The running sum is the stored line totals plus the stored tax. The total shown is the stored
    // one until an amount changes.
    m_totals.load(invoice.salesTax, invoice.frt, invoice.downPay, invoice.total, linesSum);
}

std::optional<InvoiceEditor::Refusal> InvoiceEditor::checkCreate() const
{
    // Customer comes first, then lines, to match the order in which the user is asked.
    if (!m_customer)
        return Refusal{noCustomerText()};
    if (m_lines.empty())
        return Refusal{noLineText()};
    return std::nullopt;
}

std::optional<InvoiceEditor::Refusal> InvoiceEditor::checkEdit() const
{
    if (!m_customer)
        return Refusal{noCustomerText()};
    // The edited number is checked between customer and lines. Create never needs one.
    if (!m_editedNumber)
        return Refusal{QStringLiteral("Please select an invoice to edit.")};
    if (m_lines.empty())
        return Refusal{noLineText()};
    return std::nullopt;
}

std::variant<InvoiceStore::Draft, InvoiceEditor::Refusal>
InvoiceEditor::draft(const HeaderTexts &header) const
{
    Q_ASSERT(m_customer);
    InvoiceStore::Draft d;
    d.custId = m_customer ? m_customer->text() : QString();
    const auto date = Dates::parse(header.invDate);
    // Only Create refuses an unreadable date. In Edit mode it becomes an invalid QDate.
    if (m_mode == Mode::Create && !date)
        return Refusal{QStringLiteral("The invoice date is not a valid date. Please type it as "
                                      "mm/dd/yy."),
                       Focus::InvDate};
    d.invDate = date.value_or(QDate());
    const auto notAnAmount = [](const QString &what, Focus focus) {
        return Refusal{QStringLiteral("The %1 is not an amount. Please type it as a number, "
                                      "for example 12.50.")
                           .arg(what),
                       focus};
    };
    // Freight is checked before down payment. Each refusal carries the box that should take the
    // focus.
    if (!m_totals.freight())
        return notAnAmount(QStringLiteral("freight"), Focus::Freight);
    if (!m_totals.downPay())
        return notAnAmount(QStringLiteral("down payment"), Focus::DownPay);
    d.frt = *m_totals.freight();
    d.downPay = *m_totals.downPay();
    d.salesTax = m_totals.tax();
    // A total that is not set means the sums overflowed. The refusal names no box to focus.
    if (!m_totals.total())
        return Refusal{QStringLiteral("The invoice total cannot be worked out: the amounts are "
                                      "too large. Please check the quantities, prices, freight "
                                      "and down payment.")};
    d.total = *m_totals.total();
    d.custPO = header.custPO;
    d.terms = header.terms;
    d.comm = header.comm;
    d.postDate = m_postDate;
    for (const Line &line : m_lines)
        d.lines.push_back({line.itemNo, line.descp, line.qty, line.price, line.amount, line.taxed});
    return d;
}

// The three refusals are worded first. A created invoice gives a message only when the number
// shown and the number stored are both known and differ.
std::optional<QString> InvoiceEditor::createdMessage(const InvoiceStore::CreateResult &result) const
{
    using Status = InvoiceStore::CreateStatus;
    switch (result.status) {
    case Status::NoCustomer:
        return QStringLiteral("This customer could not be found. Please choose the customer "
                              "again.");
    case Status::OverCreditLimit:
        return QStringLiteral("This will put this customer over their credit limit\r\n"
                              " You need to increase the customers credit limit.");
    case Status::OnCreditHold:
        return QStringLiteral("This customer is on credit hold!");
    case Status::Created:
        break;
    }
    Q_ASSERT(result.number);
    if (m_shownNumber && result.number && *result.number != *m_shownNumber)
        return QStringLiteral("Invoice number %1 was taken in the meantime, so this invoice was "
                              "stored as number %2.")
            .arg(m_shownNumber->toString(), result.number->toString());
    return std::nullopt;
}

QString InvoiceEditor::notOpenMessage() const
{
    // With no invoice being edited, the number is left empty in the message.
    return QStringLiteral("Invoice %1 has been paid or deleted since it was opened, so it was "
                          "not changed.")
        .arg(m_editedNumber ? m_editedNumber->toString() : QString());
}

QString InvoiceEditor::noLongerOpenMessage(InvoiceNumber number)
{
    return QStringLiteral("Invoice %1 is no longer open for editing.").arg(number.toString());
}
