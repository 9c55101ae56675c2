#pragma once

#include "reports/daterangewindow.h"
#include "ui_saletax.h"

// "Sales Tax", "By Date": the sales tax report over the invoices dated
// from a start to an end date.
class SaleTax : public DateRangeWindow
{
    Q_OBJECT
public:
    explicit SaleTax(ReportControl *report1, QWidget *parent = nullptr);
    ~SaleTax() override;

private:
    Ui::SaleTax ui;
};
