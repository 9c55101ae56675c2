#pragma once

#include "reports/daterangewindow.h"
#include "ui_salesreport.h"

// "Sales Report", "By Date": the sales report over the invoices dated
// from a start to an end date.
class SalesReport : public DateRangeWindow
{
    Q_OBJECT
public:
    explicit SalesReport(ReportControl *report1, QWidget *parent = nullptr);
    ~SalesReport() override;

private:
    Ui::SalesReport ui;
};
