#pragma once

#include "data/customerstore.h"
#include "ui_customer.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Session;

class QAction;
class QComboBox;
class QToolBar;

// Customer maintenance: type a new customer and press Create, or choose
// one from the list, change it and press Edit; ticking Remove deletes the
// shown customer unless it has unpaid invoices. IDs are never typed: they
// are made from the name and the running customer number.
class Customer : public QWidget
{
    Q_OBJECT
public:
    explicit Customer(Session &session, QWidget *parent = nullptr);
    ~Customer() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void makeToolbar();

    void combCustID_Click(int index);
    void Text1_LostFocus();
    void Text4_LostFocus();
    void Toolbar1_ButtonClick(QAction *button);
    void chkRemove_Click(int value);

    void FillCustomerList();
    void ShowCustomer();
    void ClearCustomerForm();
    void SetListWidth(QWidget *frmHwnd, QComboBox *Combo);

    void CreateCustomer();
    void EditCustomer();
    void RemoveCustomer();

    void setCreateMode(bool create);
    bool editMode() const;
    // The boxes as a record; nullopt (after saying why) when the credit
    // limit is not a number.
    std::optional<CustomerStore::CustomerRecord> recordFromBoxes();
    // Stores the boxes as a record through write, which tells whether it
    // stored it; an empty credit limit is stored, and shown, as 0. False when
    // nothing was stored (the credit limit is no number, write refused or
    // the write failed), each after its message; the boxes keep what was typed.
    bool storeBoxes(const std::function<bool(const CustomerStore::CustomerRecord &)> &write);

    Ui::Customer ui;
    Session &m_session;
    QToolBar *m_toolbar = nullptr;
    QAction *m_create = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_edit = nullptr;
    // The customer chosen in the list; empty when none is (after a Clear,
    // Create, Edit or removal too, so nothing acts on a customer no longer shown).
    QString CurrentCustID;
    QDate m_openDate;
};
