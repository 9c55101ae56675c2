/*
 * Drives the invoice window. The constructor builds the toolbar and wires each box's signal to a
 * handler; Form_Load then fills the lists. Every figure and line lives in m_editor, and the window
 * only mirrors it. Leaving the price box adds a line through the editor, after which the list and
 * the totals are redrawn from it. Toolbar buttons dispatch by action name to create, save, clear
 * or print; create and save have the editor check the invoice and build a draft, then hand it to
 * InvoiceStore. Ticking Edit swaps the customer drop-down for open invoices, and choosing one
 * loads it.
 */
#include "invoicing/arinvoice.h"

#include "data/activelists.h"
#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/invoicestore.h"
#include "data/session.h"
#include "forms_common/formtoolbar.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/linetable.h"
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

#include <variant>

namespace {
// The most characters the comment box keeps; txtComm_Change cuts longer text back to this many.
constexpr int CommentLimit = 150;
} // namespace

ARInvoice::ARInvoice(Session &session, ReportCommands::InvoicePrinter print, QWidget *parent)
    : QWidget(parent), m_session(session), m_print(std::move(print))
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
    // A click removes the line clicked, as it always has; Delete removes
    // the current line. Moving with the keys only moves.
    connect(ui.lstInvItems, &LineTable::lineClicked, this, &ARInvoice::lstInvItems_Click);
    connect(ui.lstInvItems, &LineTable::deleteRequested, this, &ARInvoice::lstInvItems_Click);
    connect(ui.txtFrt, &QLineEdit::textChanged, this, &ARInvoice::txtFrt_Change);
    connect(ui.txtDownPay, &QLineEdit::textChanged, this, &ARInvoice::txtDownPay_Change);
    connect(ui.txtComm, &QPlainTextEdit::textChanged, this, &ARInvoice::txtComm_Change);
    // Quantity, price, freight and down payment are watched, so eventFilter can select their text
    // on entry and notice when the price box is left.
    for (QWidget *box :
         {static_cast<QWidget *>(ui.txtInvQty), static_cast<QWidget *>(ui.txtInvPrice),
          static_cast<QWidget *>(ui.txtFrt), static_cast<QWidget *>(ui.txtDownPay)})
        box->installEventFilter(this);

    // Runs after buildToolbar, since setMode inside it looks up the Create and Edit actions by
    // name.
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

QString ARInvoice::currentCustID() const
{
    // Empty when no customer is chosen, including after Clear has forgotten one.
    return m_editor.customer() ? m_editor.customer()->text() : QString();
}

void ARInvoice::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The object names double as keys: setMode finds Create and Edit by them, and
    // Toolbar1_ButtonClick dispatches on them, so renaming one here breaks both.
    for (const char *key : {"Create", "Edit", "Clear", "Print"}) {
        QAction *a = Toolbar1->addAction(QString::fromLatin1(key));
        a->setObjectName(QString::fromLatin1(key));
    }
    addToolbarShortcuts(this, Toolbar1);
    ui.topRow->insertWidget(0, Toolbar1);
    ui.topRow->insertSpacing(1, 24); // keeps the print box apart from the buttons
    connect(Toolbar1, &QToolBar::actionTriggered, this, &ARInvoice::Toolbar1_ButtonClick);
}

void ARInvoice::Form_Load()
{
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("arinvoice.html"));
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
    // The window frees itself once closed.
    setAttribute(Qt::WA_DeleteOnClose);
    WaitCursor wait;

    // Today's date becomes both the posting date and the default invoice date; Clear later resets
    // the invoice date from this same post date.
    m_editor.setPostDate(QDate::currentDate());
    ui.txtPostDate->setText(Dates::toText(m_editor.postDate()));
    ui.txtInvDate->setText(Dates::toText(m_editor.postDate()));
    // Starts in create mode: Create shown, Edit hidden.
    setMode(false);

    // The four readers share one try, so a DbError in one skips those after it, while the tab
    // stops and drop-down widths below are still set.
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
    // Compared with the version the list was last read at; both the reset below and
    // FillOpenInvoices clear that record, which forces a full reread.
    const quint64 version = m_session.version();
    if (version == m_customerListVersion) {
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        // Leaving the choice usually empties the box already; laying out an
        // empty text again is the costly part of a keystroke.
        if (!ui.combCustID->currentText().isEmpty())
            ui.combCustID->setEditText(QString());
        return;
    }
    // Forgotten before refilling, so if the read or the fill throws, the next call reads again
    // rather than trusting a half-filled list.
    m_customerListVersion.reset();
    std::vector<KeyedLine> lines;
    const auto &customers = m_session.lists().customers();
    lines.reserve(customers.size());
    for (const auto &c : customers)
        lines.push_back({c.key, listLine(c.key, c.text, 2)});
    fillKeyedCombo(ui.combCustID, std::move(lines));
    m_customerListVersion = version;
}

void ARInvoice::FillPartList()
{
    std::vector<KeyedLine> lines;
    const auto &parts = m_session.lists().parts();
    lines.reserve(parts.size());
    for (const auto &p : parts)
        lines.push_back({p.key, listLine(p.key, p.text, 3)});
    fillKeyedCombo(ui.combInvPartNo, std::move(lines));
}

void ARInvoice::FillTermsList()
{
    const QSignalBlocker blocker(ui.cmdTerms);
    ui.cmdTerms->clear();
    ui.cmdTerms->addItems(InvoiceStore(m_session).terms());
    ui.cmdTerms->setCurrentIndex(-1);
    // A freshly filled list has no added row for a loaded invoice's terms, so any record of one is
    // dropped.
    m_loadedTermsRow = -1;
}

void ARInvoice::ShowNextInvoiceNumber()
{
    // A counter that cannot be read leaves the number shown as it was.
    if (const auto next = InvoiceStore(m_session).nextInvoiceNumber()) {
        // The editor keeps the number shown; PrintTypedInvoice passes it to checkTypedInvoice
        // together with the typed number.
        m_editor.setShownNumber(next);
        ui.txtInvoice->setText(next->toString());
    }
}

void ARInvoice::SetLineTabStops()
{
    // The column headings come from the labels above the list, so renaming a label renames its
    // column.
    ui.lstInvItems->setColumns({ui.labPartNo->text(), ui.labPartDescp->text(), ui.labQty->text(),
                                ui.labPrice->text(), ui.labSubTotal->text()},
                               {3, 4}, {2});
    SetTabStops(ui.lstInvItems, {60, 175, 225, 275, 300});
}

void ARInvoice::ShowCustomerAddress()
{
    ui.lstCust->clear();
    const auto customer = m_editor.customer();
    if (!customer)
        return;
    // A customer with no stored address leaves the list empty, because it was cleared first.
    if (const auto address = CustomerStore(m_session).address(customer->text()))
        ui.lstCust->addItems(address->lines());
}

void ARInvoice::setMode(bool edit)
{
    // Exactly one of Create and Edit shows, matching the mode.
    Toolbar1->findChild<QAction *>(QStringLiteral("Create"))->setVisible(!edit);
    Toolbar1->findChild<QAction *>(QStringLiteral("Edit"))->setVisible(edit);
    ui.Label1->setText(edit ? QStringLiteral("Edit Invoice") : QStringLiteral("Customer ID"));
    // Lay the buttons out now, so the one just shown can be pressed at once.
    Toolbar1->layout()->invalidate();
    Toolbar1->layout()->activate();
}

void ARInvoice::combCustID_Click(int index)
{
    // An index of -1 means nothing is chosen, so there is nothing to act on.
    if (index < 0)
        return;
    // In edit mode the drop-down holds open invoices keyed by number, not customers.
    if (ui.chkEdit->isChecked()) {
        // The "no open invoices" line carries no number.
        if (const auto number = InvoiceNumber::parse(currentKey(ui.combCustID)))
            LoadInvoice(*number);
        // Choosing the same invoice again reloads it as stored.
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        return;
    }
    // The chosen line's key becomes the editor's customer, which currentCustID and the address
    // list read back.
    m_editor.setCustomer(CustomerId::parse(currentKey(ui.combCustID)));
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
    // The window's mode and the editor's mode change together; setMode only changes the toolbar
    // and the label.
    m_editor.setMode(edit ? InvoiceEditor::Mode::Edit : InvoiceEditor::Mode::Create);
    try {
        if (edit) {
            // A half-written invoice stays on screen until an invoice is chosen.
            FillOpenInvoices();
        } else {
            // Back in create mode the customer list returns; since FillOpenInvoices reset the
            // version, this rereads it in full.
            FillActiveCustomers();
            ClearInvoiceForm();
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The list of invoices could not be read."), e);
    }
}

void ARInvoice::PrintTypedInvoice()
{
    // Gets both the typed text and the number on screen, and returns either a number to print or a
    // refusal message.
    const auto typed =
        ReportCommands::checkTypedInvoice(ui.txtPrintInv->text(), m_editor.shownNumber());
    if (!typed.number) {
        Messages::show(typed.refusal);
        ui.txtPrintInv->setFocus();
        return;
    }
    // Without a printer, the check above is all Print does.
    if (m_print)
        m_print(*typed.number);
}

void ARInvoice::Toolbar1_ButtonClick(QAction *button)
{
    // Dispatch is on the object names set in buildToolbar; an unknown name does nothing.
    const QString key = button->objectName();
    if (key == u"Create")
        CreateInvoice();
    else if (key == u"Edit")
        SaveEditedInvoice();
    else if (key == u"Clear")
        ClearInvoiceForm();
    else if (key == u"Print")
        PrintTypedInvoice();
}

void ARInvoice::ClearInvoiceForm()
{
    ui.txtPrintInv->clear();
    {
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
        // Blocked so that emptying the choice does not reach combCustID_Click.
        ui.combCustID->setEditText(QString());
    }
    ui.lstCust->clear();
    ui.chkOverTax->setChecked(false);
    // The invoice date returns to the posting date set when the window loaded.
    ui.txtInvDate->setText(Dates::toText(m_editor.postDate()));
    ui.txtCustPO->clear();
    // The terms list stays; only the choice goes (and a loaded invoice's
    // own terms that the list does not hold).
    if (m_loadedTermsRow >= 0) {
        // Example: a loaded invoice's terms appended as row 5 are removed here, leaving the list
        // as FillTermsList read it.
        ui.cmdTerms->removeItem(m_loadedTermsRow);
        m_loadedTermsRow = -1;
    }
    ui.cmdTerms->setCurrentIndex(-1);
    // Forget the customer and the invoice, so the next Create or Edit
    // cannot act on a record the window no longer shows.
    m_editor.clear();
    // Follows the editor clear, so the entry row, the line list and the totals all show the
    // emptied invoice.
    clearEntryRow();
    showLines();
    showTotals();
    ui.txtComm->clear();
    setMode(false);
    // Edit mode is left with chkEdit's signals blocked, so chkEdit_Click does not run and call
    // this method again; the customer list is refilled here by hand instead.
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
        // Run after the clear, so the next number shows whichever mode was active.
        ShowNextInvoiceNumber();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The next invoice number could not be read."), e);
    }
    ui.combCustID->setFocus();
}

void ARInvoice::txtComm_Change()
{
    const QString text = ui.txtComm->toPlainText();
    // Example: pasting 200 characters keeps the first 150 and puts the caret at the end; at 150 or
    // fewer nothing changes.
    if (text.size() <= CommentLimit)
        return;
    // Blocked so that setting the cut text does not call this handler again.
    const QSignalBlocker blocker(ui.txtComm);
    ui.txtComm->setPlainText(text.left(CommentLimit));
    ui.txtComm->moveCursor(QTextCursor::End);
}

bool ARInvoice::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Any watched line edit has its text selected on entry, so typing replaces the old figure.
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
    // Events are passed on, never consumed here.
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ lines and totals

void ARInvoice::combInvPartNo_Click(int index)
{
    if (index < 0)
        return;
    // The part is stored in the editor before the lookup; txtInvPrice_LostFocus reads it back to
    // decide the tax case.
    m_editor.setEntryPart(ItemNo::parse(currentKey(ui.combInvPartNo)));
    if (!m_editor.entryPart())
        return;
    try {
        // A part that is gone leaves description and price as they were.
        if (const auto part = InvoiceStore(m_session).findPart(m_editor.entryPart()->text())) {
            ui.txtInvPartDescp->setText(part->descp);
            // Setting the price fires txtInvPrice_Change, which redraws the line subtotal.
            ui.txtInvPrice->setText(part->price.toPlainText());
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The part could not be read."), e);
    }
}

void ARInvoice::txtInvQty_Change()
{
    // The quantity and price handlers compute the same subtotal text from both boxes, so a change
    // to either keeps it current.
    ui.txtInvSubTotal->setText(
        InvoiceMath::lineTotalText(ui.txtInvQty->text(), ui.txtInvPrice->text()));
}

void ARInvoice::txtInvPrice_Change()
{
    ui.txtInvSubTotal->setText(
        InvoiceMath::lineTotalText(ui.txtInvQty->text(), ui.txtInvPrice->text()));
}

void ARInvoice::txtInvPrice_LostFocus()
{
    // Nothing is added without a part and a line total.
    const QString descp = ui.txtInvPartDescp->text();
    const QString qty = ui.txtInvQty->text();
    const QString price = ui.txtInvPrice->text();
    // The editor decides whether these three texts make a line; if they do not, leaving the price
    // box does nothing.
    if (!m_editor.canAddLine(descp, qty, price))
        return;
    // With Override ticked the line is OverrideTax with an empty rate; otherwise the stored part
    // decides: Taxable with its rate, or NotTaxable when the part is missing or not taxable.
    LineTaxCase taxCase = LineTaxCase::OverrideTax;
    Money rate;
    if (!ui.chkOverTax->isChecked()) {
        taxCase = LineTaxCase::NotTaxable;
        try {
            const auto part = InvoiceStore(m_session).findPart(m_editor.entryPart()->text());
            if (part && part->taxable) {
                taxCase = LineTaxCase::Taxable;
                rate = part->rate;
            }
        } catch (const DbError &e) {
            // A read error adds nothing and keeps the entry row as typed.
            Messages::showError(QStringLiteral("The line could not be added."), e);
            return;
        }
    }
    // A refusal from addLine leaves the row filled, so it can be corrected.
    if (const auto refused = m_editor.addLine(descp, qty, price, taxCase, rate)) {
        Messages::show(*refused);
        return;
    }
    // Only the new line is appended, rather than the whole list being redrawn with showLines.
    ui.lstInvItems->addLine(m_editor.lines().back().listText);
    showTotals();
    // Clearing the row also clears the editor's entry part.
    clearEntryRow();
    // The focus is on its way to the next box; send it on afterwards.
    QTimer::singleShot(0, ui.combInvPartNo, qOverload<>(&QWidget::setFocus));
}

void ARInvoice::showLines()
{
    // Redraws the whole list from the editor; called after Clear and after an invoice is loaded.
    ui.lstInvItems->clear();
    for (const InvoiceEditor::Line &line : m_editor.lines())
        ui.lstInvItems->addLine(line.listText);
}

void ARInvoice::clearEntryRow()
{
    {
        const QSignalBlocker blocker(ui.combInvPartNo);
        // Blocked so that the emptied choice does not reach combInvPartNo_Click.
        ui.combInvPartNo->setCurrentIndex(-1);
        ui.combInvPartNo->setEditText(QString());
    }
    m_editor.setEntryPart(std::nullopt);
    ui.txtInvPartDescp->clear();
    ui.txtInvQty->clear();
    ui.txtInvPrice->clear();
    ui.txtInvSubTotal->clear();
}

void ARInvoice::lstInvItems_Click(int row)
{
    // Rows outside the editor's lines, such as -1 when no line is current, are ignored.
    if (row < 0 || size_t(row) >= m_editor.lines().size())
        return;
    std::optional<Money> taxableRate;
    // The part is read only when the editor says the line needs its rate; a missing or non-taxable
    // part passes an empty rate.
    if (m_editor.needsPartRate(size_t(row))) {
        const auto &itemNo = m_editor.lines()[size_t(row)].itemNo;
        try {
            const auto part =
                itemNo ? InvoiceStore(m_session).findPart(itemNo->text()) : std::nullopt;
            if (part && part->taxable)
                taxableRate = part->rate;
        } catch (const DbError &e) {
            // On a read error nothing is removed, so the list and the editor stay in step.
            Messages::showError(QStringLiteral("The line could not be removed."), e);
            return;
        }
    }
    // The editor first, then the list, at the same row index, which keeps both in the same order.
    m_editor.removeLine(size_t(row), taxableRate);
    ui.lstInvItems->removeLine(row);
    showTotals();
}

void ARInvoice::txtFrt_Change()
{
    // Freight and down payment are held as text in the editor; showTotals then writes back its
    // formatted figures.
    m_editor.setFreightText(ui.txtFrt->text());
    showTotals();
}

void ARInvoice::txtDownPay_Change()
{
    m_editor.setDownPayText(ui.txtDownPay->text());
    showTotals();
}

void ARInvoice::showTotals()
{
    // Tax, freight, down payment and total all come as texts from the editor's totals.
    const InvoiceTotals::Texts &t = m_editor.totals().texts();
    const auto put = [](QLineEdit *box, const QString &text) {
        // Only a changed text is set, so the caret stays where the user types.
        if (box->text() != text) {
            const QSignalBlocker blocker(box);
            // Blocked so that writing freight or down payment back does not re-enter txtFrt_Change
            // or txtDownPay_Change.
            box->setText(text);
        }
    };
    put(ui.txtTax, t.tax);
    put(ui.txtFrt, t.frt);
    put(ui.txtDownPay, t.downPay);
    put(ui.txtTotal, t.total);
}

// ------------------------------------------------------------ create and edit

void ARInvoice::showRefusal(const InvoiceEditor::Refusal &refusal)
{
    Messages::show(refusal.message);
    // The focus goes to the box the refusal names; None leaves it where it is.
    switch (refusal.focus) {
    case InvoiceEditor::Focus::InvDate:
        ui.txtInvDate->setFocus();
        break;
    case InvoiceEditor::Focus::Freight:
        ui.txtFrt->setFocus();
        break;
    case InvoiceEditor::Focus::DownPay:
        ui.txtDownPay->setFocus();
        break;
    case InvoiceEditor::Focus::None:
        break;
    }
}

std::optional<InvoiceStore::Draft> ARInvoice::makeDraft()
{
    // The editor combines its own lines and totals with the four header boxes read here into
    // either a Draft or a Refusal.
    auto draft = m_editor.draft({ui.txtInvDate->text(), ui.txtCustPO->text(),
                                 ui.cmdTerms->currentText(), ui.txtComm->toPlainText()});
    if (const auto *refusal = std::get_if<InvoiceEditor::Refusal>(&draft)) {
        showRefusal(*refusal);
        return std::nullopt;
    }
    return std::get<InvoiceStore::Draft>(std::move(draft));
}

void ARInvoice::CreateInvoice()
{
    // Steps run in order: the editor's own checks, then the draft, then the store; each failing
    // step returns before the next.
    if (const auto refusal = m_editor.checkCreate()) {
        showRefusal(*refusal);
        return;
    }
    const auto draft = makeDraft();
    if (!draft)
        return;
    InvoiceStore::CreateResult result;
    try {
        result = InvoiceStore(m_session).createInvoice(*draft);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be created; nothing was stored "
                                           "and the window keeps what you typed."),
                            e);
        return;
    }
    // Any message is shown whatever the status, but only Created clears the form, so other
    // outcomes keep what was typed.
    if (const auto message = m_editor.createdMessage(result))
        Messages::show(*message);
    if (result.status == InvoiceStore::CreateStatus::Created)
        ClearInvoiceForm();
}

void ARInvoice::SaveEditedInvoice()
{
    if (const auto refusal = m_editor.checkEdit()) {
        showRefusal(*refusal);
        return;
    }
    const auto draft = makeDraft();
    if (!draft)
        return;
    try {
        // NotOpen keeps the window as it is and tells the user the invoice is no longer open for
        // change.
        if (InvoiceStore(m_session).saveInvoiceEdit(*m_editor.editedNumber(), *draft) ==
            InvoiceStore::EditStatus::NotOpen) {
            Messages::show(m_editor.notOpenMessage());
            return;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be saved; it was left as it "
                                           "was and the window keeps your changes."),
                            e);
        return;
    }
    // Only a successful save clears the form, which also leaves edit mode.
    ClearInvoiceForm();
}

void ARInvoice::FillOpenInvoices()
{
    std::vector<KeyedLine> lines;
    for (const auto &inv : InvoiceStore(m_session).openInvoices()) {
        const QString number = inv.number.toString();
        lines.push_back({number, number + QStringLiteral("  ") + inv.custId});
    }
    // An empty store still yields one line, with an empty key that combCustID_Click cannot parse,
    // so choosing it loads nothing.
    if (lines.empty())
        lines.push_back({QString(), QStringLiteral("No open invoices to edit")});
    m_customerListVersion.reset(); // the drop-down no longer holds customers
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

void ARInvoice::LoadInvoice(InvoiceNumber number)
{
    std::optional<InvoiceStore::StoredInvoice> inv;
    std::optional<CustomerStore::CustomerAddress> address;
    try {
        // The address is read only for an unpaid invoice, inside the same try, so a failure of
        // either read leaves the window unchanged.
        inv = InvoiceStore(m_session).loadInvoice(number);
        if (inv && !inv->paid)
            address = CustomerStore(m_session).address(inv->custId);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be read."), e);
        return;
    }
    // A missing or paid invoice is reported and the open list is refreshed; a read error during
    // that refresh is ignored, since the message was already shown.
    if (!inv || inv->paid) {
        Messages::show(InvoiceEditor::noLongerOpenMessage(number));
        try {
            FillOpenInvoices();
        } catch (const DbError &) {
        }
        return;
    }
    // The editor takes the invoice first; the boxes below are filled from the same stored record.
    m_editor.load(*inv);
    ui.lstCust->clear();
    if (address)
        ui.lstCust->addItems(address->lines());

    ui.txtInvoice->setText(inv->number.toString());
    // An invalid stored date leaves the date box empty.
    ui.txtInvDate->setText(inv->invDate.isValid() ? Dates::toText(inv->invDate) : QString());
    ui.txtCustPO->setText(inv->custPO);
    // A terms row added for an earlier invoice is removed before this invoice's terms are looked
    // up.
    if (m_loadedTermsRow >= 0) {
        ui.cmdTerms->removeItem(m_loadedTermsRow);
        m_loadedTermsRow = -1;
    }
    // Only an exact, case-sensitive match selects a row; empty terms give -1, which leaves no
    // choice.
    int termsRow = ui.cmdTerms->findText(inv->terms, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (termsRow < 0 && !inv->terms.isEmpty()) {
        // Terms no longer in the list stay on the invoice rather than being
        // dropped by the next save.
        ui.cmdTerms->addItem(inv->terms);
        termsRow = m_loadedTermsRow = ui.cmdTerms->count() - 1;
    }
    ui.cmdTerms->setCurrentIndex(termsRow);
    ui.txtComm->setPlainText(inv->comm);

    // The entry row is emptied, and the list and totals are redrawn from the loaded lines.
    clearEntryRow();
    showLines();
    showTotals();
}
