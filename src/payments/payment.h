#pragma once

#include "ui_payment.h"

#include <QWidget>

class Session;

class QAction;
class QListWidgetItem;
class QToolBar;

// Posts money received against one unpaid invoice at a time, by check or
// by credit memo, in full or in parts.
class Payment : public QWidget
{
    Q_OBJECT
public:
    explicit Payment(Session &session, QWidget *parent = nullptr);

    QToolBar *toolbar() const { return m_toolbar; }
    // The invoice last double-clicked (0: none since the customer was chosen).
    qint64 selectedInvoice() const { return m_selectedInvoice; }
    // Whether the amount typed settles the chosen invoice, as last checked.
    bool payInFull() const { return m_payInFull; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void FillActiveCustomers();
    void SetPaymentTabStops();
    void combCustID_Click(int index);
    void List2_DblClick(QListWidgetItem *item);
    void Text1_LostFocus();
    void chkCredit_Click(int state);
    void Toolbar1_ButtonClick(QAction *button);
    void PayInvoice();
    void ClearPaymentForm();
    void forgetInvoice();

    Ui::Payment ui;
    Session &m_session;
    QToolBar *m_toolbar = nullptr;
    qint64 m_selectedInvoice = 0;
    bool m_payInFull = false;
};
