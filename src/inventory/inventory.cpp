/*
 * Maintains inventory items: a type-ahead combo lists the items, and choosing one loads it into
 * the boxes and switches the toolbar from Add to Edit. Add, Edit and Clear first pass through
 * ToolbarChecksPass. Add and Edit then write through InventoryStore, and ticking Remove deletes
 * the item after a question. CurrentItemNo is the shared state: a combo choice sets it,
 * ClearItemForm resets it, and Edit and Remove both refuse to run while it is empty. Most paths
 * that finish an action end in ClearItemForm, which also reloads the item list.
 */
#include "inventory/inventory.h"

#include "data/database.h"
#include "data/dates.h"
#include "data/inventorystore.h"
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
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>

namespace {

// Only a FocusOut counts; window activation and popups are excluded so that a message box does not
// trigger the tax-rate repair.
bool isLostFocus(QEvent *event)
{
    // A message box or menu taking over the screen is not the user
    // leaving the box.
    if (event->type() != QEvent::FocusOut)
        return false;
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// TypeAhead chooses a line with setCurrentIndex, so typing in the item combo reaches
// combItemID_Click through the currentIndexChanged connection below.
inventory::inventory(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);
    Text1 = {ui.Text1_0, ui.Text1_1, ui.Text1_2};
    makeToolbar();
    TypeAhead::install(ui.combItemID);
    TypeAhead::install(ui.combItemType);
    for (QLineEdit *box : Text1)
        box->installEventFilter(this);
    ui.txtTaxRate->installEventFilter(this);

    connect(ui.combItemID, &QComboBox::currentIndexChanged, this, &inventory::combItemID_Click);
    connect(ui.chkRemove, &QCheckBox::toggled, this, &inventory::chkRemove_Click);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &inventory::Toolbar1_ButtonClick);
    Form_Load();
}

inventory::~inventory()
{
    // The boxes outlive this class while QWidget deletes them, and a combo
    // being emptied still reports a change.
    ui.combItemID->disconnect(this);
    ui.chkRemove->disconnect(this);
}

void inventory::makeToolbar()
{
    // These keys are what toolbarKey looks up and what Toolbar1_ButtonClick compares; the button
    // texts are user-visible only.
    Toolbar1 = makeFormToolbar(
        this,
        {{QStringLiteral("Add"), QStringLiteral("Add inventory Itmes"),
          QStyle::SP_FileDialogNewFolder},
         {QStringLiteral("Clear"), QStringLiteral("Clear From"), QStyle::SP_DialogResetButton},
         {QStringLiteral("Edit"), QStringLiteral("Edit inventory record"),
          QStyle::SP_DialogSaveButton}});
    m_add = toolbarKey(Toolbar1, QStringLiteral("Add"));
    m_clear = toolbarKey(Toolbar1, QStringLiteral("Clear"));
    m_edit = toolbarKey(Toolbar1, QStringLiteral("Edit"));
    ui.mainLayout->insertWidget(0, Toolbar1);
}

void inventory::Form_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("inventory.html"));
    setWindowTitle(QStringLiteral("Inventory Items"));
    ui.txtPostDate->setText(Dates::toText(QDate::currentDate()));
    setAddMode(true);
    // If either list fails to load, the window still opens in add mode with whatever was filled.
    try {
        FillItemTypeList();
        FillItemList();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory items could not be read."), e);
    }
    SetDropDownWidth(this, ui.combItemID);
    SetDropDownWidth(this, ui.combItemType);
}

void inventory::FillItemTypeList()
{
    std::vector<KeyedLine> lines;
    // Each item type is both the shown text and the key.
    for (const QString &type : InventoryStore(m_session).itemTypes())
        lines.push_back({type, type});
    fillKeyedCombo(ui.combItemType, std::move(lines));
}

void inventory::FillItemList()
{
    fillKeyedCombo(ui.combItemID, InventoryStore(m_session).itemLines());
}

void inventory::combItemID_Click(int index)
{
    // An index of -1 (an emptied combo or a cleared choice) has no item to show.
    if (index < 0)
        return;
    // The line text and its key are read before FillItemList refills the combo; the text is put
    // back afterwards so the box still shows the chosen line.
    const QString line = ui.combItemID->itemText(index);
    setAddMode(false);
    // The key comes with the line, so part numbers with blanks work.
    CurrentItemNo = currentKey(ui.combItemID);
    try {
        FillItemList();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory items could not be read."), e);
    }
    ui.combItemID->setEditText(line);
    ShowItem();
}

void inventory::ShowItem()
{
    // With no item chosen there is nothing to load.
    if (!CurrentItemNo)
        return;
    std::optional<InventoryStore::Item> item;
    try {
        item = InventoryStore(m_session).findItem(*CurrentItemNo);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory item could not be read."), e);
        return;
    }
    if (!item) {
        // Clearing the form also resets CurrentItemNo and reloads the list, so the vanished item
        // can no longer be edited.
        Messages::show(
            QStringLiteral("Part number %1 is no longer in the Database.").arg(*CurrentItemNo));
        ClearItemForm();
        return;
    }
    Text1[0]->setText(item->itemNo);
    Text1[1]->setText(item->itemDescp);
    // A price or tax rate without a value shows as an empty box.
    Text1[2]->setText(item->itemPrice1 ? item->itemPrice1->toPlainText() : QString());
    // findText returns -1 for a type that is not in the list; setEditText then still shows the
    // stored type.
    ui.combItemType->setCurrentIndex(ui.combItemType->findText(item->itemType));
    ui.combItemType->setEditText(item->itemType);
    ui.chkTax->setChecked(item->taxable);
    ui.txtTaxRate->setText(item->taxRate ? item->taxRate->toPlainText() : QString());
    ui.chkInactive->setChecked(item->inactive);
}

bool inventory::eventFilter(QObject *watched, QEvent *event)
{
    // Focus entering any of the three boxes selects the text of all three; the tax rate box has
    // handlers of its own.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < int(Text1.size()); ++i) {
            if (watched == Text1[size_t(i)])
                Text1_GotFocus(i);
        }
        if (watched == ui.txtTaxRate)
            txtTaxRate_GotFocus();
    } else if (watched == ui.txtTaxRate && isLostFocus(event)) {
        txtTaxRate_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void inventory::Text1_GotFocus(int Index)
{
    Q_UNUSED(Index);
    for (QLineEdit *box : Text1)
        SelectAllText(box);
}

void inventory::txtTaxRate_GotFocus()
{
    SelectAllText(ui.txtTaxRate);
}

void inventory::txtTaxRate_LostFocus()
{
    // For example, "abc" is replaced by formatMoneyText("0"), so the box never keeps text that is
    // not a number.
    if (!isNumericText(ui.txtTaxRate->text()))
        ui.txtTaxRate->setText(formatMoneyText(QStringLiteral("0")));
}

ItemEntry inventory::currentEntry() const
{
    // The fields are given in this order: part number, description, price, item type and tax rate.
    return {Text1[0]->text(), Text1[1]->text(), Text1[2]->text(), ui.combItemType->currentText(),
            ui.txtTaxRate->text()};
}

void inventory::reportProblem(const ItemChecks::Problem &problem)
{
    using Box = ItemChecks::Box;
    Messages::show(problem.message);
    QWidget *target = nullptr;
    // Every ItemChecks::Box value named here is mapped to the widget that holds it, so the focus
    // lands where the message points.
    switch (problem.box) {
    case Box::PartNo:
        target = Text1[0];
        break;
    case Box::Description:
        target = Text1[1];
        break;
    case Box::SalePrice:
        target = Text1[2];
        break;
    case Box::TaxRate:
        target = ui.txtTaxRate;
        break;
    case Box::ItemType:
        target = ui.combItemType;
        break;
    case Box::PostDate:
        target = ui.txtPostDate;
        break;
    }
    target->setFocus();
}

bool inventory::ToolbarChecksPass(bool storing)
{
    // Example: the part number, description and price are filled in, but the type and tax rate are
    // empty. The problem is then ItemType, so the tax rate becomes "0" before the item-type
    // message is shown and false is returned.
    const auto problem = ItemChecks::missingEntry(currentEntry());
    // An empty tax rate means none; it is filled in once part number,
    // description and price are there, before the item type is asked for.
    const bool reachedTaxRate = !problem || problem->box == ItemChecks::Box::ItemType;
    if (reachedTaxRate && ui.txtTaxRate->text().isEmpty())
        ui.txtTaxRate->setText(QStringLiteral("0"));
    if (problem) {
        reportProblem(*problem);
        return false;
    }
    // Clear still goes through the missing-entry check; it only skips the number check.
    if (!storing)
        return true;
    if (const auto number = ItemChecks::notANumber(currentEntry())) {
        reportProblem(*number);
        return false;
    }
    return true;
}

void inventory::Toolbar1_ButtonClick(QAction *Button)
{
    const QString key = Button->objectName();
    // Both storing actions need valid numbers, because itemFromBoxes parses the price and the tax
    // rate as Money.
    const bool storing = key == QLatin1String("Add") || key == QLatin1String("Edit");
    if (!ToolbarChecksPass(storing))
        return;
    if (key == QLatin1String("Add"))
        AddItem();
    else if (key == QLatin1String("Edit"))
        EditItem();
    else if (key == QLatin1String("Clear"))
        ClearItemForm();
}

std::optional<InventoryStore::Item> inventory::itemFromBoxes() const
{
    InventoryStore::Item item;
    item.itemNo = Text1[0]->text();
    item.itemDescp = Text1[1]->text();
    item.itemPrice1 = Money::parse(Text1[2]->text());
    item.itemType = ui.combItemType->currentText();
    item.taxable = ui.chkTax->isChecked();
    item.taxRate = Money::parse(ui.txtTaxRate->text());
    item.inactive = ui.chkInactive->isChecked();
    // If either the price or the tax rate does not parse, there is no item to store.
    if (!item.itemPrice1 || !item.taxRate)
        return std::nullopt;
    return item;
}

void inventory::refusePartNumber()
{
    Messages::show(QStringLiteral("Part number %1 is already in the Database. Please enter another "
                                  "Part Number.")
                       .arg(Text1[0]->text()));
    Text1[0]->setFocus();
}

void inventory::AddItem()
{
    const auto postDate = Dates::parse(ui.txtPostDate->text());
    if (!postDate) {
        reportProblem(
            {ItemChecks::Box::PostDate, QStringLiteral("Please enter the Post Date as mm/dd/yy.")});
        return;
    }
    const auto item = itemFromBoxes();
    if (!item)
        return; // the checks have refused it already
    try {
        // On success the form is cleared, which also reloads the list so the new item appears in
        // it. Either failure result is treated as a taken part number.
        switch (InventoryStore(m_session).addItem(*item, *postDate)) {
        case InventoryStore::WriteResult::Done:
            ClearItemForm();
            break;
        case InventoryStore::WriteResult::DuplicateItemNo:
        case InventoryStore::WriteResult::NotFound:
            refusePartNumber();
            break;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory item could not be saved."), e);
    }
}

void inventory::EditItem()
{
    if (!CurrentItemNo) {
        Messages::show(QStringLiteral("Please choose an item under Edit Item first."));
        return;
    }
    const auto item = itemFromBoxes();
    if (!item)
        return;
    try {
        // CurrentItemNo identifies the record to change, and item.itemNo may be a new number;
        // DuplicateItemNo means that new number already belongs to another item.
        switch (InventoryStore(m_session).updateItem(*CurrentItemNo, *item)) {
        case InventoryStore::WriteResult::Done:
            ClearItemForm();
            break;
        case InventoryStore::WriteResult::DuplicateItemNo:
            refusePartNumber();
            break;
        case InventoryStore::WriteResult::NotFound:
            Messages::show(
                QStringLiteral("Part number %1 is no longer in the Database; nothing was "
                               "changed.")
                    .arg(*CurrentItemNo));
            // The list is refreshed but the boxes are kept. A read failure here is caught by the
            // same handler below.
            FillItemList();
            break;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory item could not be saved."), e);
    }
}

void inventory::chkRemove_Click(bool checked)
{
    // Unticking does nothing; only a tick starts a removal.
    if (checked)
        RemoveItem();
}

void inventory::untickRemove()
{
    // The blocker stops the toggled signal, so unticking from code does not reach chkRemove_Click
    // again.
    const QSignalBlocker blocker(ui.chkRemove);
    ui.chkRemove->setChecked(false);
}

void inventory::RemoveItem()
{
    if (!CurrentItemNo) {
        Messages::show(
            QStringLiteral("Please choose an item under Edit Item before ticking Remove; "
                           "nothing was deleted."));
        untickRemove();
        return;
    }
    if (Messages::ask(QStringLiteral("Are you sure you want to remove this part number from the "
                                     "Database?")) == MessageService::Answer::No) {
        Messages::show(QStringLiteral("Deletion has been cancelled"));
        return;
    }
    // removeItem returns how many rows were deleted; 0 means another session already removed the
    // item.
    int deleted = 0;
    try {
        deleted = InventoryStore(m_session).removeItem(*CurrentItemNo);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory item could not be removed."), e);
        untickRemove();
        return;
    }
    if (deleted == 0) {
        Messages::show(QStringLiteral("Part number %1 is no longer in the Database; nothing was "
                                      "deleted.")
                           .arg(*CurrentItemNo));
    } else {
        Messages::show(QStringLiteral("Inventory Item has beed deleted from database"));
    }
    // The form is cleared whether or not a row was deleted, because either way the item is no
    // longer in the database.
    ClearItemForm();
    untickRemove();
}

void inventory::setAddMode(bool add)
{
    // Clear stays visible in both modes; only Add and Edit swap places.
    m_add->setVisible(add);
    m_edit->setVisible(!add);
}

void inventory::ClearItemForm()
{
    for (QLineEdit *box : Text1)
        box->clear();
    ui.chkTax->setChecked(false);
    // The tax rate resets to "0" rather than empty, matching what ToolbarChecksPass would fill in.
    ui.txtTaxRate->setText(QStringLiteral("0"));
    ui.chkInactive->setChecked(false);
    untickRemove();
    // The index is cleared first and then the edit text, so the item-type combo is left with
    // neither a chosen line nor typed text.
    ui.combItemType->setCurrentIndex(-1);
    ui.combItemType->setEditText(QString());
    ui.combItemID->setEditText(QString());
    setAddMode(true);
    // From here on, Edit and Remove refuse until another item is chosen in the combo.
    CurrentItemNo.reset();
    try {
        FillItemList();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The inventory items could not be read."), e);
    }
}
