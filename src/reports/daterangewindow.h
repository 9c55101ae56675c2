#pragma once

#include "reports/daterange.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class ReportControl;

// The window behind SalesReport and SaleTax, which differ only in caption,
// report file and report title: a start and an end date, and Get Report
// running the report over the invoices dated in that range. The window
// stays open for another range.
class DateRangeWindow : public QWidget
{
    Q_OBJECT
public:
    struct Settings
    {
        QString caption;
        QString reportFile; // in the Reports folder
        QString reportTitle;
    };

    ~DateRangeWindow() override;

protected:
    DateRangeWindow(ReportControl *report1, Settings settings, QWidget *parent);
    // Called by the window once its form is set up; runs Form_Load.
    void attach(QLineEdit *txtSDate, QLineEdit *txtEDate, QPushButton *Command1);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void txtSDate_LostFocus();
    void txtEDate_LostFocus();
    bool txtEDate_KeyPress(QKeyEvent *event);
    void Command1_Click();
    void checkDateBox(QLineEdit *box);
    // The date a box holds; warns and puts the focus there when it holds none.
    std::optional<QDate> dateOf(QLineEdit *box);
    void centre();

    ReportControl *m_report1 = nullptr;
    Settings m_settings;
    QLineEdit *m_txtSDate = nullptr;
    QLineEdit *m_txtEDate = nullptr;
    QPushButton *m_Command1 = nullptr;
    bool m_centred = false;
};
