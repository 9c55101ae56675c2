#include "reports/salesreport.h"

SalesReport::SalesReport(ReportControl *report1, QWidget *parent)
    : DateRangeWindow(report1,
                      {QStringLiteral("Enter Report Dates"), QStringLiteral("Sales Report.rpt"),
                       QStringLiteral("Sales Report By Date")},
                      parent)
{
    ui.setupUi(this);
    attach(ui.txtSDate, ui.txtEDate, ui.Command1);
}

SalesReport::~SalesReport() = default;
