#include "invoicing/arinvoice.h"

#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/invoicestore.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"
#include "forms_common/typeahead.h"
#include "reports/reportcommands.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
constexpr int CommentLimit = 150;
} // namespace

ARInvoice::ARInvoice(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);
    buildToolbar();
    m_typeAhead = TypeAhead::install(ui.combCustID);

    connect(ui.combCustID, &QComboBox::currentIndexChanged, this, &ARInvoice::combCustID_Click);
    connect(ui.chkEdit, &QCheckBox::toggled, this, &ARInvoice::chkEdit_Click);
    connect(ui.combInvPartNo, &QComboBox::currentIndexChanged, this,
            &ARInvoice::combInvPartNo_Click);
    connect(ui.txtInvQty, &QLineEdit::textChanged, this, &ARInvoice::txtInvQty_Change);
    connect(ui.txtInvPrice, &QLineEdit::textChanged, this, &ARInvoice::txtInvPrice_Change);
    connect(ui.lstInvItems, &QListWidget::itemSelectionChanged, this,
            &ARInvoice::lstInvItems_Click);
    connect(ui.txtFrt, &QLineEdit::textChanged, this, &ARInvoice::txtFrt_Change);
    connect(ui.txtDownPay, &QLineEdit::textChanged, this, &ARInvoice::txtDownPay_Change);
    connect(ui.txtComm, &QPlainTextEdit::textChanged, this, &ARInvoice::txtComm_Change);
    for (QWidget *box :
         {static_cast<QWidget *>(ui.txtInvQty), static_cast<QWidget *>(ui.txtInvPrice),
          static_cast<QWidget *>(ui.txtFrt), static_cast<QWidget *>(ui.txtDownPay)})
        box->installEventFilter(this);

    Form_Load();
}

ARInvoice::~ARInvoice()
{
    // The boxes outlive this object's members while QWidget tears them
    // down; keep their signals and focus events from reaching us then.
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->removeEventFilter(this);
        child->blockSignals(true);
    }
}

void ARInvoice::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char *key : {"Create", "Edit", "Clear", "Print"}) {
        QAction *a = Toolbar1->addAction(QString::fromLatin1(key));
        a->setObjectName(QString::fromLatin1(key));
        // These buttons have no tool tips.
        if (QWidget *button = Toolbar1->widgetForAction(a))
            button->installEventFilter(this);
    }
    ui.topRow->insertWidget(0, Toolbar1);
    ui.topRow->insertSpacing(1, 24); // keeps the print box apart from the buttons
    connect(Toolbar1, &QToolBar::actionTriggered, this, &ARInvoice::Toolbar1_ButtonClick);
}

void ARInvoice::Form_Load()
{
    applyStandardWindow(this);
    setWindowTitle(QStringLiteral("Create Invoice"));
    // Display-only boxes take no typing, but their figures (the invoice
    // number, the total) must stay easy to read.
    for (QLineEdit *box : {ui.txtInvoice, ui.txtInvPartDescp, ui.txtInvSubTotal, ui.txtTax,
                           ui.txtTotal, ui.txtPostDate}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         palette.color(QPalette::Active, QPalette::Text));
        box->setPalette(palette);
    }
    ui.lstInvItems->setAccessibleName(QStringLiteral("Invoice lines"));
    // Sized by a typical line, not by measuring thousands of them.
    for (QComboBox *combo : {ui.combCustID, ui.combInvPartNo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
    }
    setAttribute(Qt::WA_DeleteOnClose);
    WaitCursor wait;

    m_openDate = QDate::currentDate();
    ui.txtPostDate->setText(Dates::toText(m_openDate));
    ui.txtInvDate->setText(Dates::toText(m_openDate));
    setMode(false);

    try {
        FillActiveCustomers();
        FillPartList();
        ShowNextInvoiceNumber();
        FillTermsList();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice window could not read its lists."), e);
    }
    SetLineTabStops();
    SetDropDownWidth(this, ui.combCustID);
    SetDropDownWidth(this, ui.combInvPartNo);
}

void ARInvoice::FillActiveCustomers()
{
    // Re-reading thousands of customers at every keystroke of the
    // type-ahead is only needed when the file has changed since.
    m_session.poll();
    const quint64 version = m_session.version();
    if (version == m_customerListVersion) {
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        ui.combCustID->setEditText(QString());
        return;
    }
    m_customerListVersion.reset();
    std::vector<KeyedLine> lines;
    const auto customers = InvoiceStore(m_session).activeCustomers();
    lines.reserve(customers.size());
    for (const auto &c : customers)
        lines.push_back({c.key, c.text});
    fillKeyedCombo(ui.combCustID, std::move(lines));
    m_customerListVersion = version;
}

void ARInvoice::FillPartList()
{
    std::vector<KeyedLine> lines;
    const auto parts = InvoiceStore(m_session).activeParts();
    lines.reserve(parts.size());
    for (const auto &p : parts)
        lines.push_back({p.key, p.text});
    fillKeyedCombo(ui.combInvPartNo, std::move(lines));
}

void ARInvoice::FillTermsList()
{
    const QSignalBlocker blocker(ui.cmdTerms);
    ui.cmdTerms->clear();
    ui.cmdTerms->addItems(InvoiceStore(m_session).terms());
    ui.cmdTerms->setCurrentIndex(-1);
    m_loadedTermsRow = -1;
}

void ARInvoice::ShowNextInvoiceNumber()
{
    if (const auto next = InvoiceStore(m_session).nextInvoiceNumber())
        ui.txtInvoice->setText(QString::number(*next));
}

void ARInvoice::SetLineTabStops()
{
    SetTabStops(ui.lstInvItems, {60, 175, 225, 275, 300});
}

void ARInvoice::ShowCustomerAddress()
{
    ui.lstCust->clear();
    if (const auto address = CustomerStore(m_session).address(m_currentCustID))
        ui.lstCust->addItems(address->lines());
}

void ARInvoice::setMode(bool edit)
{
    Toolbar1->findChild<QAction *>(QStringLiteral("Create"))->setVisible(!edit);
    Toolbar1->findChild<QAction *>(QStringLiteral("Edit"))->setVisible(edit);
    ui.Label1->setText(edit ? QStringLiteral("Edit Invoice") : QStringLiteral("Customer ID"));
    // Lay the buttons out now, so the one just shown can be pressed at once.
    Toolbar1->layout()->invalidate();
    Toolbar1->layout()->activate();
}

void ARInvoice::combCustID_Click(int index)
{
    if (index < 0)
        return;
    if (ui.chkEdit->isChecked()) {
        const QString key = currentKey(ui.combCustID);
        if (!key.isEmpty())
            LoadInvoice(key.toLongLong());
        // Choosing the same invoice again reloads it as stored.
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        return;
    }
    m_currentCustID = currentKey(ui.combCustID);
    try {
        ShowCustomerAddress();
        // The list is refilled so it shows what the file holds now; the
        // chosen customer stays visible in the name list.
        FillActiveCustomers();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer could not be shown."), e);
    }
}

void ARInvoice::chkEdit_Click()
{
    const bool edit = ui.chkEdit->isChecked();
    setMode(edit);
    try {
        if (edit) {
            // A half-written invoice stays on screen until an invoice is chosen.
            FillOpenInvoices();
        } else {
            FillActiveCustomers();
            ClearInvoiceForm();
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The list of invoices could not be read."), e);
    }
}

void ARInvoice::Toolbar1_ButtonClick(QAction *button)
{
    const QString key = button->objectName();
    if (key == u"Create")
        CreateInvoice();
    else if (key == u"Edit")
        SaveEditedInvoice();
    else if (key == u"Clear")
        ClearInvoiceForm();
    else if (key == u"Print")
        ReportCommands::printTypedInvoice(ui.txtPrintInv, ui.txtInvoice->text());
}

void ARInvoice::ClearInvoiceForm()
{
    ui.txtPrintInv->clear();
    {
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        ui.combCustID->setEditText(QString());
    }
    ui.lstCust->clear();
    ui.chkOverTax->setChecked(false);
    ui.txtInvDate->setText(Dates::toText(m_openDate));
    ui.txtCustPO->clear();
    // The terms list stays; only the choice goes (and a loaded invoice's
    // own terms that the list does not hold).
    if (m_loadedTermsRow >= 0) {
        ui.cmdTerms->removeItem(m_loadedTermsRow);
        m_loadedTermsRow = -1;
    }
    ui.cmdTerms->setCurrentIndex(-1);
    clearEntryRow();
    clearLines();
    m_totals.clear();
    showTotals();
    ui.txtComm->clear();
    // Forget the customer and the invoice, so the next Create or Edit
    // cannot act on a record the window no longer shows.
    m_currentCustID.clear();
    m_editInvNum.reset();
    setMode(false);
    if (ui.chkEdit->isChecked()) {
        const QSignalBlocker blocker(ui.chkEdit);
        ui.chkEdit->setChecked(false);
        try {
            FillActiveCustomers();
        } catch (const DbError &e) {
            Messages::showError(QStringLiteral("The list of customers could not be read."), e);
        }
    }
    try {
        ShowNextInvoiceNumber();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The next invoice number could not be read."), e);
    }
    ui.combCustID->setFocus();
}

void ARInvoice::txtComm_Change()
{
    const QString text = ui.txtComm->toPlainText();
    if (text.size() <= CommentLimit)
        return;
    const QSignalBlocker blocker(ui.txtComm);
    ui.txtComm->setPlainText(text.left(CommentLimit));
    ui.txtComm->moveCursor(QTextCursor::End);
}

bool ARInvoice::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return qobject_cast<QToolButton *>(watched) != nullptr;
    case QEvent::FocusIn:
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            SelectAllText(box);
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching to another window or opening a pop-up is not leaving the box.
        if (watched == ui.txtInvPrice && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            txtInvPrice_LostFocus();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
