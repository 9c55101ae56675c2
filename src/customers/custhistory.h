#pragma once

#include "ui_custhistory.h"

#include <QWidget>

class Session;

// Every invoice of one customer, paid or not, with what was paid on it and
// the last payment's check number and date. Reads only.
class CustHistory : public QWidget
{
    Q_OBJECT
public:
    explicit CustHistory(Session &session, QWidget *parent = nullptr);

private:
    void Form_Load();
    void FillActiveCustomers();
    void SetHistoryTabStops();
    void combCustID_Click(int index);
    void cmdClear_Click();

    Ui::CustHistory ui;
    Session &m_session;
};
