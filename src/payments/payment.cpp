#include "payments/payment.h"

#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/paymentstore.h"
#include "data/session.h"
#include "forms_common/columnlabels.h"
#include "forms_common/formtoolbar.h"
#include "forms_common/formutils.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"
#include "forms_common/typeahead.h"
#include "payments/paymentrules.h"

#include <QAction>
#include <QEvent>
#include <QSignalBlocker>
#include <QToolBar>

namespace {
const QString NoOpenInvoices = QStringLiteral("No open invoices for this customer");

QString tabbed(const QStringList &pieces)
{
    return pieces.join(QLatin1Char('\t'));
}
} // namespace

Payment::Payment(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);

    m_toolbar = makeFormToolbar(
        this,
        {{QStringLiteral("Pay"), QStringLiteral("Pay Invoice"), QStyle::SP_DialogApplyButton},
         {QStringLiteral("Clear"), QStringLiteral("Clear Form"), QStyle::SP_DialogResetButton}});
    ui.mainLayout->insertWidget(0, m_toolbar);

    TypeAhead::install(ui.combCustID);
    ui.txtCreditMemo->hide();
    for (QLineEdit *box : {ui.Text1, ui.txtCheckNo, ui.txtCreditMemo})
        box->installEventFilter(this);

    connect(m_toolbar, &QToolBar::actionTriggered, this, &Payment::Toolbar1_ButtonClick);
    connect(ui.combCustID, &QComboBox::currentIndexChanged, this, &Payment::combCustID_Click);
    connect(ui.List2, &QListWidget::itemActivated, this, &Payment::List2_DblClick);
    connect(ui.chkCredit, &QCheckBox::stateChanged, this, &Payment::chkCredit_Click);

    Form_Load();
}

void Payment::Form_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    setWindowTitle(QStringLiteral("Pay Invoice"));
    SetPaymentTabStops();
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
    ui.txtPostDate->setText(Dates::toText(QDate::currentDate()));
    FillActiveCustomers();
    SetDropDownWidth(this, ui.combCustID);
}

void Payment::SetPaymentTabStops()
{
    SetTabStops(ui.List2, {50, 100, 160, 220, 280, 335});
    // The lines share one layout; measuring each of hundreds of them made
    // choosing a customer several times slower.
    ui.List2->setUniformItemSizes(true);
    SetTabStops(ui.List1, {}); // the city line's tab before the zip
    ColumnLabels::install(ui.List2, ui.List2Header,
                          {ui.labColInvoice, ui.labColDate, ui.labColPO, ui.labColTotal,
                           ui.labColPaid, ui.labColDown, ui.labColBalance});
}

void Payment::FillActiveCustomers()
{
    std::vector<KeyedLine> lines;
    try {
        for (const auto &c : CustomerStore(m_session).activeCustomers())
            lines.push_back({c.custId, listLine(c.custId, c.custName, 3)});
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customers could not be read."), e);
    }
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

void Payment::forgetInvoice()
{
    // A payment is always for an invoice of the customer on show.
    m_selectedInvoice = 0;
    m_payInFull = false;
    ui.labInvNum->clear();
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
}

void Payment::combCustID_Click(int index)
{
    if (index < 0)
        return;
    ui.List1->clear();
    ui.List2->clear();
    forgetInvoice();
    const QString custId = currentKey(ui.combCustID);
    try {
        if (const auto a = CustomerStore(m_session).address(custId)) {
            ui.List1->addItems(
                {a->name, a->street,
                 a->city + QStringLiteral(", ") + a->state + QLatin1Char('\t') + a->zip});
        }
        const auto invoices = PaymentStore(m_session).openInvoices(custId);
        for (const auto &inv : invoices) {
            auto *item = new QListWidgetItem(
                tabbed({QString::number(inv.custInv), Dates::toText(inv.invDate), inv.custPO,
                        inv.total.toPlainText(), inv.amountPaid.toPlainText(),
                        inv.downPrePay.toPlainText(), inv.balanceDue().toPlainText()}));
            item->setData(KeyedListModel::KeyRole, inv.custInv);
            ui.List2->addItem(item);
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer's invoices could not be read."), e);
        return;
    }
    if (ui.List2->count() == 0)
        ui.List2->addItem(NoOpenInvoices);
}

void Payment::List2_DblClick(QListWidgetItem *item)
{
    // The "no open invoices" line carries no invoice.
    if (!item || !item->data(KeyedListModel::KeyRole).isValid())
        return;
    const qint64 custInv = item->data(KeyedListModel::KeyRole).toLongLong();
    std::optional<PaymentStore::InvoiceBalance> balance;
    try {
        balance = PaymentStore(m_session).invoiceBalance(custInv);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be read."), e);
        return;
    }
    if (!balance)
        return;
    m_selectedInvoice = custInv;
    ui.labInvNum->setText(QString::number(balance->custInv));
    ui.Text1->setText(balance->balanceDue().toFixed2());
    ui.Text1->setFocus(Qt::OtherFocusReason);
    SelectAllText(ui.Text1);
}

void Payment::Text1_LostFocus()
{
    if (m_selectedInvoice == 0)
        return;
    const auto amount = Money::parse(ui.Text1->text());
    if (!amount || *amount <= Money())
        return;
    try {
        if (const auto balance = PaymentStore(m_session).invoiceBalance(m_selectedInvoice))
            m_payInFull = *amount == balance->balanceDue();
    } catch (const DbError &) {
        // Pay reads the balance again and reports a failure there.
    }
}

void Payment::chkCredit_Click(int state)
{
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
    using namespace PaymentRules;
    // Leaving the amount box runs its check first.
    ui.combCustID->setFocus(Qt::OtherFocusReason);

    if (ui.labInvNum->text().isEmpty()) {
        Messages::show(message(Refusal::NoInvoice));
        return;
    }
    if (ui.txtCheckNo->text().isEmpty())
        ui.txtCheckNo->setText(QStringLiteral("0"));

    PayForm form;
    form.invoiceNumber = ui.labInvNum->text();
    form.checkNo = ui.txtCheckNo->text();
    form.custId = ui.combCustID->currentText().isEmpty() ? QString() : currentKey(ui.combCustID);
    form.amount = ui.Text1->text();
    form.creditMemo = ui.chkCredit->checkState() == Qt::Checked;
    form.creditMemoNo = ui.txtCreditMemo->text();
    const Checked checked = checkPayForm(form);

    try {
        if (checked.refusal == Refusal::AmountAboveBalance) {
            const auto balance = PaymentStore(m_session).invoiceBalance(m_selectedInvoice);
            Messages::show(message(checked.refusal, m_selectedInvoice,
                                   balance ? balance->balanceDue() : Money()));
            return;
        }
        if (checked.refusal != Refusal::None) {
            Messages::show(message(checked.refusal));
            return;
        }

        PaymentStore::PaymentPost post;
        post.custInv = m_selectedInvoice;
        post.custId = form.custId;
        post.amount = checked.amount;
        post.payDate = Dates::parse(ui.txtPostDate->text()).value_or(QDate::currentDate());
        post.creditMemo = form.creditMemo;
        post.checkNo = checked.checkNo;
        post.creditMemoNo = form.creditMemoNo;
        const auto result = PaymentStore(m_session).postPayment(post);
        using Outcome = PaymentStore::PostResult::Outcome;
        if (result.outcome == Outcome::InvoiceNotFound) {
            Messages::show(message(Refusal::InvoiceNotFound, m_selectedInvoice));
            return;
        }
        if (result.outcome == Outcome::AboveBalance) {
            Messages::show(
                message(Refusal::AmountAboveBalance, m_selectedInvoice, result.balanceDue));
            return;
        }
        m_payInFull = result.paidInFull;
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The payment could not be recorded."), e);
        return;
    }
    ClearPaymentForm();
}

void Payment::ClearPaymentForm()
{
    ui.List1->clear();
    ui.List2->clear();
    {
        // Choosing the same customer again must show the lists again.
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        ui.combCustID->setEditText(QString());
    }
    ui.chkCredit->setCheckState(Qt::Unchecked);
    chkCredit_Click(Qt::Unchecked);
    ui.labInvNum->clear();
    ui.txtCheckNo->clear();
    ui.txtCreditMemo->clear();
    ui.Text1->setText(formatMoneyText(QStringLiteral("0")));
}

bool Payment::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        SelectAllText(qobject_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusOut && watched == ui.Text1) {
        Text1_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}
