#pragma once

#include "data/inventorystore.h"
#include "inventory/itemchecks.h"
#include "ui_inventory.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class Session;

class QAction;
class QLineEdit;
class QToolBar;

// Inventory item maintenance: add an item, choose one to change or
// renumber it, or tick Remove to delete it.
class inventory : public QWidget
{
    Q_OBJECT
public:
    explicit inventory(Session &session, QWidget *parent = nullptr);
    ~inventory() override;

    // The number of the item chosen in the Edit Item list, if any.
    const std::optional<QString> &currentItemNo() const { return CurrentItemNo; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void makeToolbar();
    void FillItemTypeList();
    void FillItemList();
    void combItemID_Click(int index);
    void ShowItem();
    void Text1_GotFocus(int Index);
    void txtTaxRate_GotFocus();
    void txtTaxRate_LostFocus();
    void Toolbar1_ButtonClick(QAction *Button);
    void chkRemove_Click(bool checked);
    void RemoveItem();
    void ClearItemForm();

    bool ToolbarChecksPass(bool storing);
    void reportProblem(const ItemChecks::Problem &problem);
    void AddItem();
    void EditItem();
    void refusePartNumber();
    std::optional<InventoryStore::Item> itemFromBoxes() const;
    ItemEntry currentEntry() const;
    void setAddMode(bool add);
    void untickRemove();

    Ui::inventory ui;
    Session &m_session;
    QToolBar *Toolbar1 = nullptr;
    QAction *m_add = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_edit = nullptr;
    std::array<QLineEdit *, 3> Text1{};
    // The record key of the item chosen last; forgotten by Clear, so
    // nothing acts on an item that is no longer shown.
    std::optional<QString> CurrentItemNo;
};
