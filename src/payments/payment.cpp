/*
 * Runs the pay-invoice window. Choosing a customer fills the address list and the list of that
 * customer's open invoices, and double-clicking an invoice hands its balance to the PaymentEditor
 * and puts that balance in the amount box. Pay gathers the boxes into a PaymentEditor::Form, lets
 * the editor check it, then posts it through PaymentStore. Each change of the amount box, typed or
 * set by code, goes to the editor through Text1_Change. Refusals from the editor or the store are
 * shown in the editor's words, and a successful post clears the form for the next payment.
 */
#include "payments/payment.h"

#include "data/activelists.h"
#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/paymentstore.h"
#include "data/session.h"
#include "forms_common/formtoolbar.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/linetable.h"
#include "forms_common/messageservice.h"
#include "forms_common/typeahead.h"

#include <QAction>
#include <QEvent>
#include <QSignalBlocker>
#include <QToolBar>

namespace {
// Note line shown when the customer has no open invoices; it carries no key, so double-clicking it
// does nothing.
const QString NoOpenInvoices = QStringLiteral("No open invoices for this customer");
} // namespace

Payment::Payment(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);

    // The first strings, Pay and Clear, are the keys Toolbar1_ButtonClick compares with each
    // action's objectName.
    m_toolbar = makeFormToolbar(
        this,
        {{QStringLiteral("Pay"), QStringLiteral("Pay Invoice"), QStyle::SP_DialogApplyButton},
         {QStringLiteral("Clear"), QStringLiteral("Clear Form"), QStyle::SP_DialogResetButton}});
    ui.mainLayout->insertWidget(0, m_toolbar);

    TypeAhead::install(ui.combCustID);
    // Starts hidden; chkCredit_Click swaps it with the check number box.
    ui.txtCreditMemo->hide();
    // These boxes select all their text when they gain focus (see eventFilter).
    for (QLineEdit *box : {ui.Text1, ui.txtCheckNo, ui.txtCreditMemo})
        box->installEventFilter(this);

    connect(m_toolbar, &QToolBar::actionTriggered, this, &Payment::Toolbar1_ButtonClick);
    connect(ui.combCustID, &QComboBox::currentIndexChanged, this, &Payment::combCustID_Click);
    connect(ui.List2, &LineTable::lineActivated, this, &Payment::List2_DblClick);
    connect(ui.chkCredit, &QCheckBox::stateChanged, this, &Payment::chkCredit_Click);
    // textChanged also fires on setText, so values the form itself puts in the box, such as a
    // balance, reach the editor.
    connect(ui.Text1, &QLineEdit::textChanged, this, &Payment::Text1_Change);

    // Runs after the connections, so its setText on Text1 already reaches the editor.
    Form_Load();
}

void Payment::Form_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("payment.html"));
    setWindowTitle(QStringLiteral("Pay Invoice"));
    SetPaymentTabStops();
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
    ui.txtPostDate->setText(Dates::toText(QDate::currentDate()));
    FillActiveCustomers();
    SetDropDownWidth(this, ui.combCustID);
}

void Payment::SetPaymentTabStops()
{
    ui.List2->setColumns({QStringLiteral("Invoice #"), QStringLiteral("Invoice Date"),
                          QStringLiteral("PO #"), QStringLiteral("Invoice Total"),
                          QStringLiteral("Amount    Paid"), QStringLiteral("Down/ Prepay"),
                          QStringLiteral("Balance Due")},
                         {3, 4, 5, 6}, {0});
    SetTabStops(ui.List2, {50, 100, 160, 220, 280, 335});
    SetTabStops(ui.List1, {}); // the city line's tab before the zip
}

void Payment::FillActiveCustomers()
{
    std::vector<KeyedLine> lines;
    try {
        // If a DbError stops the read, the combo is still filled with the customers read before
        // it.
        for (const auto &c : m_session.lists().customers())
            lines.push_back({c.key, listLine(c.key, c.text, 3)});
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be read."), e);
    }
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

qint64 Payment::selectedInvoice() const
{
    // 0 when no invoice is chosen.
    return m_editor.invoice() ? m_editor.invoice()->value() : 0;
}

void Payment::forgetInvoice()
{
    // A payment is always for an invoice of the customer on show.
    m_editor.forgetInvoice();
    ui.labInvNum->clear();
    // Through Text1_Change, the editor's amount is reset as well.
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
}

void Payment::combCustID_Click(int index)
{
    // A negative index means no customer is selected, so there is nothing to load.
    if (index < 0)
        return;
    ui.List1->clear();
    ui.List2->clear();
    // The previous invoice is dropped before another customer's lists are loaded, so Pay cannot
    // post against it.
    forgetInvoice();
    const QString custId = currentKey(ui.combCustID);
    try {
        if (const auto a = CustomerStore(m_session).address(custId)) {
            // Three lines: name, street, and "City, ST" with a tab before the zip, matching
            // List1's tab stop.
            ui.List1->addItems(
                {a->name, a->street,
                 a->city + QStringLiteral(", ") + a->state + QLatin1Char('\t') + a->zip});
        }
        const auto invoices = PaymentStore(m_session).openInvoices(custId);
        for (const auto &inv : invoices) {
            // Each row is keyed by the invoice's value, which List2_DblClick reads back.
            ui.List2->addLine({inv.custInv.toString(), Dates::toText(inv.invDate), inv.custPO,
                               inv.total.toPlainText(), inv.amountPaid.toPlainText(),
                               inv.downPrePay.toPlainText(), inv.balanceDue().toPlainText()},
                              inv.custInv.value());
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer's invoices could not be read."), e);
        return;
    }
    // The note appears only when no invoice row was added.
    if (ui.List2->count() == 0)
        ui.List2->addNote(NoOpenInvoices);
}

void Payment::List2_DblClick(int row)
{
    // The "no open invoices" line carries no invoice.
    if (row < 0 || row >= ui.List2->count() || !ui.List2->key(row).isValid())
        return;
    // A key that fromValue rejects is ignored.
    const auto custInv = InvoiceNumber::fromValue(ui.List2->key(row).toLongLong());
    if (!custInv)
        return;
    std::optional<PaymentStore::InvoiceBalance> balance;
    try {
        balance = PaymentStore(m_session).invoiceBalance(*custInv);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be read."), e);
        return;
    }
    // No balance came back, so the choice and the amount box are left as they were.
    if (!balance)
        return;
    // The balance is read here once; Pay's store call reads it again as it writes.
    m_editor.choose(*balance);
    ui.labInvNum->setText(balance->custInv.toString());
    // The amount box gets the balance with two decimals (125.5 due shows 125.50), so paysInFull
    // holds until the amount is edited.
    ui.Text1->setText(balance->balanceDue().toFixed2());
    ui.Text1->setFocus(Qt::OtherFocusReason);
    SelectAllText(ui.Text1);
}

void Payment::Text1_Change()
{
    m_editor.setAmountText(ui.Text1->text());
}

void Payment::chkCredit_Click(int state)
{
    // The label's buddy follows the visible box, so its shortcut focuses the box on show.
    if (state == Qt::Checked) {
        ui.Label9->setText(QStringLiteral("Credit Memo"));
        ui.Label9->setBuddy(ui.txtCreditMemo);
        ui.txtCheckNo->hide();
        ui.txtCreditMemo->show();
        return;
    }
    if (state != Qt::Unchecked)
        ui.chkCredit->setCheckState(Qt::Unchecked); // a grayed box counts as unticked
    ui.Label9->setText(QStringLiteral("Check #"));
    ui.Label9->setBuddy(ui.txtCheckNo);
    ui.txtCreditMemo->hide();
    ui.txtCheckNo->show();
}

void Payment::Toolbar1_ButtonClick(QAction *button)
{
    const QString key = button->objectName();
    if (key == QLatin1String("Pay"))
        PayInvoice();
    else if (key == QLatin1String("Clear"))
        ClearPaymentForm();
}

void Payment::PayInvoice()
{
    using Refusal = PaymentEditor::Refusal;
    // Leaving the amount box runs its check first.
    ui.combCustID->setFocus(Qt::OtherFocusReason);

    if (!m_editor.invoice()) {
        Messages::show(m_editor.message(Refusal::NoInvoice));
        return;
    }
    // An empty check number becomes "0", so check() judges a number and not empty text.
    if (ui.txtCheckNo->text().isEmpty())
        ui.txtCheckNo->setText(QStringLiteral("0"));

    PaymentEditor::Form form;
    form.checkNo = ui.txtCheckNo->text();
    // The customer is left unset when the combo shows no text, which check() refuses as
    // NoCustomer.
    if (!ui.combCustID->currentText().isEmpty())
        form.customer = CustomerId::parse(currentKey(ui.combCustID));
    // Only a fully ticked box means a credit memo.
    form.creditMemo = ui.chkCredit->checkState() == Qt::Checked;
    form.creditMemoNo = ui.txtCreditMemo->text();
    if (const Refusal refusal = m_editor.check(form); refusal != Refusal::None) {
        Messages::show(m_editor.message(refusal));
        return;
    }

    try {
        // If the post date box does not parse, today's date is used.
        const auto post = m_editor.post(
            form, Dates::parse(ui.txtPostDate->text()).value_or(QDate::currentDate()));
        // The store reads the balance again as it writes; AboveBalance brings back the balance it
        // found, and that balance is put in the message.
        const auto result = PaymentStore(m_session).postPayment(*m_editor.invoice(), post);
        using Outcome = PaymentStore::PostResult::Outcome;
        if (result.outcome == Outcome::InvoiceNotFound) {
            Messages::show(m_editor.message(Refusal::InvoiceNotFound));
            return;
        }
        if (result.outcome == Outcome::AboveBalance) {
            Messages::show(m_editor.message(Refusal::AmountAboveBalance, result.balanceDue));
            return;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The payment could not be recorded."), e);
        return;
    }
    // Cleared only after a successful post; refusals and errors keep what the user entered.
    ClearPaymentForm();
}

void Payment::ClearPaymentForm()
{
    ui.List1->clear();
    ui.List2->clear();
    {
        // Choosing the same customer again must show the lists again.
        const QSignalBlocker blocker(ui.combCustID);
        // With signals blocked, no combCustID_Click runs here; index -1 makes any later pick, even
        // the same customer, a change.
        ui.combCustID->setCurrentIndex(-1);
        ui.combCustID->setEditText(QString());
    }
    ui.chkCredit->setCheckState(Qt::Unchecked);
    // setCheckState emits nothing when the box is already unticked, so the direct call makes sure
    // the labels and boxes are reset.
    chkCredit_Click(Qt::Unchecked);
    m_editor.forgetInvoice();
    ui.labInvNum->clear();
    ui.txtCheckNo->clear();
    ui.txtCreditMemo->clear();
    // Through Text1_Change, this also resets the editor's amount.
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
}

bool Payment::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Each watched object is one of the three line edits; the event still goes on so the box
        // gets its focus.
        SelectAllText(qobject_cast<QLineEdit *>(watched));
    }
    return QWidget::eventFilter(watched, event);
}
