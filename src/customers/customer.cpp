/*
 * Form to create, edit and remove one customer through CustomerStore. The toolbar's Create and
 * Edit buttons are never shown together; which one is shown is the form's mode, and editMode reads
 * it back. Choosing a customer in the drop-down loads it into the boxes and switches to edit mode;
 * Clear and successful saves return to create mode. A new customer's ID is made when the Name box
 * loses focus in create mode, from the name and the store's next customer number. Create refuses
 * until that has happened. Store errors are shown and leave the typed values in place.
 */
#include "customers/customer.h"

#include "data/customerstore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/keys.h"
#include "data/money.h"
#include "data/session.h"
#include "forms_common/formtoolbar.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"
#include "forms_common/typeahead.h"

#include <QAction>
#include <QFocusEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>

namespace {

const QString RequiredMessage =
    QStringLiteral("The Customer Name, Address, City, State, Zip and Phone must be filled in!");
const QString OpenInvoicesMessage =
    QStringLiteral("There are open invoices for this customer, they can not be removed.");
const QString RemoveQuestion =
    QStringLiteral("Are you sure you want to remove this customer from the Database?");
const QString RemoveCancelled = QStringLiteral("Deletion has been cancelled");
const QString RemoveDone = QStringLiteral("Customer has beed deleted from database");

const QString NoIdMessage = QStringLiteral(
    "The customer has no Customer ID yet. Leave the Name box (press Tab) to have one made, "
    "then press Create again.");
const QString CreditLimitMessage =
    QStringLiteral("The Credit Limit must be a number, for example 1500 or 250.50.");
const QString CounterFullMessage = QStringLiteral(
    "No new Customer ID can be made: the customer counter has reached its highest number, %1.");
const QString NoneChosenRemove = QStringLiteral(
    "No customer is chosen. Choose one in the Customer ID list first; nothing was deleted.");
const QString NoneChosenEdit = QStringLiteral(
    "No customer is chosen. Choose one in the Customer ID list first; nothing was changed.");

// Whitespace alone counts as blank, so a name of spaces fails the required check.
bool blank(const QLineEdit *box)
{
    return box->text().trimmed().isEmpty();
}

} // namespace

Customer::Customer(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);
    makeToolbar();
    TypeAhead::install(ui.combCustID);

    connect(ui.combCustID, &QComboBox::currentIndexChanged, this, &Customer::combCustID_Click);
    connect(ui.chkRemove, &QCheckBox::stateChanged, this, &Customer::chkRemove_Click);
    // The ID and post date are shown, not typed: keep them as readable as the
    // boxes around them rather than greyed out.
    for (QLineEdit *box : {ui.txtID, ui.txtPostDate}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         palette.color(QPalette::Active, QPalette::Text));
        box->setPalette(palette);
    }
    // Resale No. is the one box that keeps the caret where it lands.
    for (QLineEdit *box : {ui.Text1, ui.Text2, ui.Text3, ui.Text4, ui.Text5, ui.Text6, ui.Text7,
                           ui.Text8, ui.Text12})
        box->installEventFilter(this);

    Form_Load();
    // Focus starts in Name; leaving it later makes the new ID.
    ui.Text1->setFocus();
}

Customer::~Customer()
{
    // The boxes lose focus and the list empties while Qt takes the children
    // down; by then this window is half gone, so no handler may run.
    const auto children = findChildren<QObject *>();
    for (QObject *child : children) {
        child->removeEventFilter(this);
        child->disconnect(this);
    }
}

void Customer::makeToolbar()
{
    m_toolbar = makeFormToolbar(
        this,
        {{QStringLiteral("Create"), QStringLiteral("Create Customer in Database"),
          QStyle::SP_DialogSaveButton},
         {QStringLiteral("Clear"), QStringLiteral("Clear From"), QStyle::SP_DialogResetButton},
         {QStringLiteral("Edit"), QStringLiteral("Edit Customer"), QStyle::SP_DialogApplyButton}});
    // Create and Edit are kept because their visibility is the form's mode; Clear is looked up
    // with them.
    m_create = toolbarKey(m_toolbar, QStringLiteral("Create"));
    m_clear = toolbarKey(m_toolbar, QStringLiteral("Clear"));
    m_edit = toolbarKey(m_toolbar, QStringLiteral("Edit"));
    ui.mainLayout->insertWidget(0, m_toolbar);
    connect(m_toolbar, &QToolBar::actionTriggered, this, &Customer::Toolbar1_ButtonClick);
    // The form starts in create mode: Create shown, Edit hidden.
    setCreateMode(true);
}

void Customer::Form_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("customer.html"));
    setWindowTitle(QStringLiteral("Create Customer"));
    // The opening date is fixed when the window opens. CreateCustomer stores it with every new
    // customer made in this window, even if the window stays open past midnight.
    m_openDate = QDate::currentDate();
    ui.txtPostDate->setText(Dates::toText(m_openDate));
    FillCustomerList();
    SetListWidth(this, ui.combCustID);
}

bool Customer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Each watched box selects all its text when entered, so typing replaces the value.
        SelectAllText(qobject_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusOut) {
        // Only the focus moving on inside this window counts as leaving a
        // box: not a message box or another window coming to the front,
        // nor the window closing.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool leaving =
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible();
        // Only Name and State act on being left: Name makes the ID, and State is upper-cased.
        if (leaving && watched == ui.Text1)
            Text1_LostFocus();
        else if (leaving && watched == ui.Text4)
            Text4_LostFocus();
    }
    // The base filter is returned, so the focus event still reaches the box.
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------- the list

void Customer::FillCustomerList()
{
    // A DbError keeps the lines read so far, so the list may be partial or empty.
    std::vector<KeyedLine> lines;
    try {
        for (const auto &c : CustomerStore(m_session).customerLines())
            lines.push_back({c.key, listLine(c.key, c.text, 3)});
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer list could not be read."), e);
    }
    fillKeyedCombo(ui.combCustID, std::move(lines));
}

void Customer::SetListWidth(QWidget *frmHwnd, QComboBox *Combo)
{
    SetDropDownWidth(frmHwnd, Combo);
}

void Customer::combCustID_Click(int index)
{
    // -1 means no choice, so nothing is loaded.
    if (index < 0)
        return;
    // Edit mode is set before loading, so leaving the Name box afterwards does not replace the
    // stored ID.
    setCreateMode(false);
    CurrentCustID = currentKey(ui.combCustID);
    ShowCustomer();
    FillCustomerList();
}

void Customer::ShowCustomer()
{
    std::optional<CustomerStore::CustomerRecord> c;
    try {
        c = CustomerStore(m_session).load(CurrentCustID);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer could not be read."), e);
        return;
    }
    // The customer was removed since the list was filled. The ID is forgotten and the form returns
    // to create mode, but the boxes keep what they showed.
    if (!c) {
        Messages::show(
            QStringLiteral("Customer %1 is not in the database any more.").arg(CurrentCustID));
        CurrentCustID.clear();
        setCreateMode(true);
        return;
    }
    ui.Text1->setText(c->name);
    ui.txtID->setText(c->custId);
    ui.Text2->setText(c->address);
    ui.Text3->setText(c->city);
    ui.Text4->setText(c->state);
    ui.Text5->setText(c->zip);
    ui.Text6->setText(c->phone);
    ui.Text7->setText(c->fax);
    ui.Text8->setText(c->email);
    ui.Text10->setText(c->resale);
    ui.chkCreditHold->setChecked(c->creditHold);
    ui.chkInactive->setChecked(c->inactive);
    // A zero limit shows as an empty box; storeBoxes turns an empty box back into 0 when saving.
    ui.Text12->setText(c->creditLimit.isZero() ? QString() : c->creditLimit.toPlainText());
}

// ------------------------------------------------------------ the boxes

void Customer::Text1_LostFocus()
{
    const QString name = ui.Text1->text();
    // An empty name also clears any ID made for an earlier name.
    if (name.trimmed().isEmpty()) {
        ui.txtID->clear();
        return;
    }
    if (editMode())
        return; // an existing customer keeps its ID
    try {
        // No number comes back once the counter is at LastCustomerNumber. The ID box is then
        // cleared, so Create refuses with NoIdMessage.
        const auto number = CustomerStore(m_session).nextCustomerNumber();
        if (!number) {
            ui.txtID->clear();
            Messages::show(CounterFullMessage.arg(CustomerStore::LastCustomerNumber));
            return;
        }
        // The ID is built from the name as typed. Leaving the box again after changing the name
        // asks for a number again and makes a new ID.
        ui.txtID->setText(CustomerId::make(name, *number));
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("No new Customer ID could be made."), e);
    }
}

void Customer::Text4_LostFocus()
{
    ui.Text4->setText(ui.Text4->text().toUpper());
}

std::optional<CustomerStore::CustomerRecord> Customer::recordFromBoxes()
{
    // An empty box has already been set to "0" by storeBoxes, so only text that does not parse as
    // money stops the save.
    const auto limit = Money::parse(ui.Text12->text());
    if (!limit) {
        Messages::show(CreditLimitMessage);
        return std::nullopt;
    }
    CustomerStore::CustomerRecord c;
    c.custId = ui.txtID->text();
    c.name = ui.Text1->text();
    c.address = ui.Text2->text();
    c.city = ui.Text3->text();
    // Stored upper-cased even when Create is pressed with the focus still in the box.
    c.state = ui.Text4->text().toUpper();
    c.zip = ui.Text5->text();
    c.phone = ui.Text6->text();
    c.fax = ui.Text7->text();
    c.email = ui.Text8->text();
    c.resale = ui.Text10->text();
    c.creditLimit = *limit;
    c.creditHold = ui.chkCreditHold->isChecked();
    c.inactive = ui.chkInactive->isChecked();
    return c;
}

// -------------------------------------------------------------- toolbar

void Customer::Toolbar1_ButtonClick(QAction *button)
{
    // Dispatch is by the action's object name, so these strings must stay the same as the first
    // texts given to makeFormToolbar.
    const QString key = button->objectName();
    if (key == QLatin1String("Create"))
        CreateCustomer();
    else if (key == QLatin1String("Clear"))
        ClearCustomerForm();
    else if (key == QLatin1String("Edit"))
        EditCustomer();
}

void Customer::CreateCustomer()
{
    // Text1 to Text6 are Name, Address, City, State, Zip and Phone, the required fields. Fax,
    // e-mail, resale and limit may be empty.
    for (const QLineEdit *box : {ui.Text1, ui.Text2, ui.Text3, ui.Text4, ui.Text5, ui.Text6}) {
        if (blank(box)) {
            Messages::show(RequiredMessage);
            return;
        }
    }
    // The ID exists only once the Name box has been left in create mode.
    if (blank(ui.txtID)) {
        Messages::show(NoIdMessage);
        return;
    }
    // create has no failure result of its own. Only a DbError, caught in storeBoxes, stops the
    // list refresh and the clearing.
    const bool stored = storeBoxes([this](const CustomerStore::CustomerRecord &customer) {
        CustomerStore(m_session).create(customer, m_openDate);
        return true;
    });
    if (!stored)
        return;
    FillCustomerList();
    ClearCustomerForm();
}

void Customer::EditCustomer()
{
    if (CurrentCustID.isEmpty()) {
        Messages::show(NoneChosenEdit);
        return;
    }
    const bool stored = storeBoxes([this](const CustomerStore::CustomerRecord &customer) {
        // update returns false when no row has that ID. The boxes then keep the typed values,
        // since the form is cleared only on success.
        if (CustomerStore(m_session).update(CurrentCustID, customer))
            return true;
        Messages::show(
            QStringLiteral("Customer %1 is not in the database any more; nothing was changed.")
                .arg(CurrentCustID));
        return false;
    });
    if (stored)
        ClearCustomerForm();
}

bool Customer::storeBoxes(const std::function<bool(const CustomerStore::CustomerRecord &)> &write)
{
    // An empty limit is written back into the box as 0 before parsing, so it is saved as zero and
    // the box shows it.
    if (ui.Text12->text().isEmpty())
        ui.Text12->setText(QStringLiteral("0"));
    const auto customer = recordFromBoxes();
    if (!customer)
        return false;
    try {
        return write(*customer);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer could not be saved."), e);
        return false; // the boxes keep what was typed
    }
}

// -------------------------------------------------------------- removal

void Customer::chkRemove_Click(int value)
{
    // Only ticking the box removes. The unticking done below and in ClearCustomerForm also fires
    // this handler and is ignored.
    if (value != 0)
        RemoveCustomer();
}

void Customer::RemoveCustomer()
{
    if (CurrentCustID.isEmpty()) {
        Messages::show(NoneChosenRemove);
        ui.chkRemove->setChecked(false);
        return;
    }
    try {
        // This is checked before asking so the user is not asked about a customer that cannot go.
        // remove() checks again and may still answer OpenInvoices if one was added in between.
        if (CustomerStore(m_session).openInvoiceCount(CurrentCustID) >= 1) {
            Messages::show(OpenInvoicesMessage);
            return;
        }
        if (Messages::ask(RemoveQuestion) == MessageService::Answer::No) {
            Messages::show(RemoveCancelled);
            return;
        }
        switch (CustomerStore(m_session).remove(CurrentCustID)) {
        case CustomerStore::RemoveResult::OpenInvoices:
            Messages::show(OpenInvoicesMessage);
            return;
        case CustomerStore::RemoveResult::NotFound:
            Messages::show(
                QStringLiteral("Customer %1 is not in the database; nothing was deleted.")
                    .arg(CurrentCustID));
            // NotFound still clears the form and refreshes the list, because the customer is gone
            // either way.
            break;
        case CustomerStore::RemoveResult::Removed:
            Messages::show(RemoveDone);
            break;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The customer could not be removed."), e);
        return;
    }
    ClearCustomerForm();
    ui.chkRemove->setChecked(false);
    FillCustomerList();
}

// ---------------------------------------------------------------- clear

void Customer::ClearCustomerForm()
{
    {
        // Signals are blocked so the reset to no choice reaches no slot.
        const QSignalBlocker blocker(ui.combCustID);
        ui.combCustID->setCurrentIndex(-1);
    }
    // The combo's text is cleared apart from its index.
    ui.combCustID->setEditText(QString());
    for (QLineEdit *box : {ui.txtID, ui.Text1, ui.Text2, ui.Text3, ui.Text4, ui.Text5, ui.Text6,
                           ui.Text7, ui.Text8, ui.Text10})
        box->clear();
    ui.chkInactive->setChecked(false);
    ui.chkRemove->setChecked(false);
    ui.chkCreditHold->setChecked(false);
    // The limit box is not in the list above. It gets 0 passed through formatMoneyText, so it
    // shows zero in money form.
    ui.Text12->setText(QStringLiteral("0"));
    ui.Text12->setText(formatMoneyText(ui.Text12->text()));
    ui.Text1->setFocus();
    setCreateMode(true);
    // CurrentCustID is emptied, so Edit and Remove refuse until a customer is chosen again.
    CurrentCustID.clear();
}

void Customer::setCreateMode(bool create)
{
    m_create->setVisible(create);
    m_edit->setVisible(!create);
}

bool Customer::editMode() const
{
    // The mode has no field of its own: it is whatever setCreateMode last set on the Edit button.
    return m_edit->isVisible();
}
