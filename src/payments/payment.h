#pragma once

#include "payments/paymenteditor.h"
#include "ui_payment.h"

#include <QWidget>

class Session;

class QAction;
class QToolBar;

// Posts money received against one unpaid invoice at a time, by check or
// by credit memo, in full or in parts. The payment itself (invoice chosen,
// its balance, the amount) is held by its PaymentEditor.
class Payment : public QWidget
{
    Q_OBJECT
public:
    explicit Payment(Session &session, QWidget *parent = nullptr);

    // The invoice last double-clicked (0: none since the customer was chosen).
    qint64 selectedInvoice() const;
    // Whether the amount typed settles the chosen invoice.
    bool payInFull() const { return m_editor.paysInFull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void FillActiveCustomers();
    void SetPaymentTabStops();
    void combCustID_Click(int index);
    void List2_DblClick(int row);
    void Text1_Change();
    void chkCredit_Click(int state);
    void Toolbar1_ButtonClick(QAction *button);
    void PayInvoice();
    void ClearPaymentForm();
    void forgetInvoice();

    Ui::Payment ui;
    Session &m_session;
    QToolBar *m_toolbar = nullptr;
    PaymentEditor m_editor;
};
