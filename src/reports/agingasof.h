#pragma once

#include "reports/reportcommands.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QLineEdit;
class QRadioButton;
class ReportControl;

// "Aging As Of...": the day, the date the age counts from (invoice or due
// date) and the last day of the first three columns; then the aging report
// or the customer statements as they stood on that day.
class AgingAsOfWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AgingAsOfWindow(ReportControl *report1, QWidget *parent = nullptr,
                             QDate today = QDate::currentDate());
    ~AgingAsOfWindow() override;

    // What the boxes hold; nullopt (after telling the user) when a box is wrong.
    std::optional<ReportCommands::AgingAsOf> choice();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdAging_Click();
    void cmdStatements_Click();

    ReportControl *m_report1 = nullptr;
    QLineEdit *m_day = nullptr;
    QRadioButton *m_byInvoice = nullptr;
    QRadioButton *m_byDue = nullptr;
    QLineEdit *m_edges[3] = {};
    bool m_centred = false;
};
