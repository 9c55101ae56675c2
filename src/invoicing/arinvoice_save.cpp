// Creating, loading and saving invoices from the invoice window.
#include "invoicing/arinvoice.h"

#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/invoicestore.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"

#include <QSignalBlocker>

namespace {

// Built once on first use and returned by reference. CreateInvoice and SaveEditedInvoice show the
// same wording.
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

} // namespace

// Create passes withDate true and Edit passes false. With false, an unreadable date is not refused
// and goes into the draft as an invalid QDate.
std::optional<InvoiceStore::Draft> ARInvoice::makeDraft(bool withDate)
{
    InvoiceStore::Draft d;
    d.custId = m_currentCustID;
    // A date or amount the file cannot hold is refused here rather than
    // stored as nothing.
    const auto date = Dates::parse(ui.txtInvDate->text());
    if (withDate && !date) {
        Messages::show(QStringLiteral("The invoice date is not a valid date. Please type it as "
                                      "mm/dd/yy."));
        ui.txtInvDate->setFocus();
        return std::nullopt;
    }
    d.invDate = date.value_or(QDate());
    // Each amount box is read in turn. On the first that is not a number, the user is told and the
    // focus moves to that box. Freight is therefore checked before down payment.
    const auto amount = [](QLineEdit *box, const QString &what) -> std::optional<Money> {
        const auto m = InvoiceMath::number(box->text());
        if (!m) {
            Messages::show(QStringLiteral("The %1 is not an amount. Please type it as a number, "
                                          "for example 12.50.")
                               .arg(what));
            box->setFocus();
        }
        return m;
    };
    const auto frt = amount(ui.txtFrt, QStringLiteral("freight"));
    if (!frt)
        return std::nullopt;
    const auto down = amount(ui.txtDownPay, QStringLiteral("down payment"));
    if (!down)
        return std::nullopt;
    d.frt = *frt;
    d.downPay = *down;
    // Sales tax is never refused. A tax box that cannot be read is stored as zero.
    d.salesTax = InvoiceMath::number(ui.txtTax->text()).value_or(Money());
    // An empty total box means the sums overflowed, so the invoice is refused instead of storing a
    // total of zero.
    const auto total = InvoiceMath::number(ui.txtTotal->text());
    if (!total) {
        Messages::show(QStringLiteral("The invoice total cannot be worked out: the amounts are too "
                                      "large. Please check the quantities, prices, freight and "
                                      "down payment."));
        return std::nullopt;
    }
    d.total = *total;
    d.custPO = ui.txtCustPO->text();
    d.terms = ui.cmdTerms->currentText();
    d.comm = ui.txtComm->toPlainText();
    d.postDate = m_openDate;
    // Each line's price is read back from its shown text. The amount is kept as it was worked out
    // when the line was added.
    for (const LineData &line : m_lines)
        d.lines.push_back({line.itemNo, line.descp, line.qty,
                           InvoiceMath::number(line.price).value_or(Money()), line.amount});
    return d;
}

// The checks run in this order: customer, then lines, then the typed values in makeDraft. Only
// then is the store called.
void ARInvoice::CreateInvoice()
{
    if (m_currentCustID.isEmpty()) {
        Messages::show(noCustomerText());
        return;
    }
    if (m_lines.empty()) {
        Messages::show(noLineText());
        return;
    }
    const auto draft = makeDraft(true);
    if (!draft)
        return;
    // Read before the store call so it can be compared with the number actually used. A box that
    // is not a number reads as 0.
    const qint64 shown = ui.txtInvoice->text().toLongLong();
    InvoiceStore::CreateResult result;
    try {
        result = InvoiceStore(m_session).createInvoice(*draft);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be created; nothing was stored "
                                           "and the window keeps what you typed."),
                            e);
        return;
    }
    // Each refusal returns with the form untouched, so the user can change the customer or the
    // amounts and try again. Only a created invoice clears the form.
    switch (result.status) {
    case InvoiceStore::CreateStatus::NoCustomer:
        Messages::show(QStringLiteral("This customer could not be found. Please choose the "
                                      "customer again."));
        return;
    case InvoiceStore::CreateStatus::OverCreditLimit:
        Messages::show(QStringLiteral("This will put this customer over their credit limit\r\n"
                                      " You need to increase the customers credit limit."));
        return;
    case InvoiceStore::CreateStatus::OnCreditHold:
        Messages::show(QStringLiteral("This customer is on credit hold!"));
        return;
    case InvoiceStore::CreateStatus::Created:
        break;
    }
    // Example: the window showed 1041, but another invoice took that number first. The store
    // reports 1042, and the user is told both numbers.
    if (result.number != shown) {
        Messages::show(QStringLiteral("Invoice number %1 was taken in the meantime, so this "
                                      "invoice was stored as number %2.")
                           .arg(shown)
                           .arg(result.number));
    }
    ClearInvoiceForm();
}

// Checks customer, then the chosen invoice, then lines, in that order. makeDraft(false) leaves the
// date box unchecked.
void ARInvoice::SaveEditedInvoice()
{
    if (m_currentCustID.isEmpty()) {
        Messages::show(noCustomerText());
        return;
    }
    if (!m_editInvNum) {
        Messages::show(QStringLiteral("Please select an invoice to edit."));
        return;
    }
    if (m_lines.empty()) {
        Messages::show(noLineText());
        return;
    }
    const auto draft = makeDraft(false);
    if (!draft)
        return;
    try {
        // NotOpen means the invoice changed state after it was loaded. The form keeps the user's
        // edits.
        if (InvoiceStore(m_session).saveInvoiceEdit(*m_editInvNum, *draft) ==
            InvoiceStore::EditStatus::NotOpen) {
            Messages::show(QStringLiteral("Invoice %1 has been paid or deleted since it was "
                                          "opened, so it was not changed.")
                               .arg(*m_editInvNum));
            return;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be saved; it was left as it "
                                           "was and the window keeps your changes."),
                            e);
        return;
    }
    ClearInvoiceForm();
}

// Store errors are not caught here. LoadInvoice calls this inside a try and ignores a failure.
void ARInvoice::FillOpenInvoices()
{
    std::vector<KeyedLine> lines;
    for (const auto &inv : InvoiceStore(m_session).openInvoices()) {
        const QString number = QString::number(inv.number);
        // Each entry's key is the invoice number. The shown text is the number, two spaces, then
        // the customer id.
        lines.push_back({number, number + QStringLiteral("  ") + inv.custId});
    }
    if (lines.empty())
        lines.push_back({QString(), QStringLiteral("No open invoices to edit")});
    m_customerListVersion.reset(); // the drop-down no longer holds customers
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

void ARInvoice::LoadInvoice(qint64 number)
{
    std::optional<InvoiceStore::StoredInvoice> inv;
    std::optional<CustomerStore::CustomerAddress> address;
    // The address is read only for an invoice that is still unpaid, since a paid or missing one is
    // refused just below.
    try {
        inv = InvoiceStore(m_session).loadInvoice(number);
        if (inv && !inv->paid)
            address = CustomerStore(m_session).address(inv->custId);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be read."), e);
        return;
    }
    // The drop-down is refilled so the stale invoice disappears. A failure during that refill is
    // ignored, since the message has already been shown.
    if (!inv || inv->paid) {
        Messages::show(QStringLiteral("Invoice %1 is no longer open for editing.").arg(number));
        try {
            FillOpenInvoices();
        } catch (const DbError &) {
        }
        return;
    }
    // From here on the window is in edit mode for this number. SaveEditedInvoice requires
    // m_editInvNum to be set.
    m_editInvNum = number;
    m_currentCustID = inv->custId;
    ui.lstCust->clear();
    if (address)
        ui.lstCust->addItems(address->lines());

    ui.txtInvoice->setText(QString::number(inv->number));
    ui.txtInvDate->setText(inv->invDate.isValid() ? Dates::toText(inv->invDate) : QString());
    ui.txtCustPO->setText(inv->custPO);
    // A terms row that was added for an earlier loaded invoice is removed first. This way the
    // combo holds at most one such extra row.
    if (m_loadedTermsRow >= 0) {
        ui.cmdTerms->removeItem(m_loadedTermsRow);
        m_loadedTermsRow = -1;
    }
    int termsRow = ui.cmdTerms->findText(inv->terms, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (termsRow < 0 && !inv->terms.isEmpty()) {
        // Terms no longer in the list stay on the invoice rather than being
        // dropped by the next save.
        ui.cmdTerms->addItem(inv->terms);
        termsRow = m_loadedTermsRow = ui.cmdTerms->count() - 1;
    }
    // Empty terms that match no row give index -1, which leaves the terms box blank.
    ui.cmdTerms->setCurrentIndex(termsRow);
    ui.txtComm->setPlainText(inv->comm);

    clearEntryRow();
    clearLines();
    Money linesSum;
    for (const auto &l : inv->lines) {
        // Loaded lines get no tax of their own. When one is removed, lstInvItems_Click estimates
        // its tax from the part's present rate.
        const LineData line{l.itemNo,   l.descp,     l.qty, l.price.toPlainText(),
                            l.subTotal, std::nullopt};
        appendLine(line, l.subTotal.toPlainText());
        linesSum += l.subTotal;
    }
    // The running sum is rebuilt from the stored line totals plus the stored tax. Freight, down
    // payment and total come from the stored invoice.
    m_totals.load(inv->salesTax, inv->frt, inv->downPay, inv->total, linesSum);
    showTotals();
}
