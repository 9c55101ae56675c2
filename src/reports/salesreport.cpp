/*
 * Sales-by-date report window: gives DateRangeWindow its texts and the report file Sales
 * Report.rpt, then hands it the form's two date boxes and button.
 */
#include "reports/salesreport.h"

#include "forms_common/helppage.h"

SalesReport::SalesReport(ReportControl *report1, QWidget *parent)
    : DateRangeWindow(report1,
                      {QStringLiteral("Enter Report Dates"), QStringLiteral("Sales Report.rpt"),
                       QStringLiteral("Sales Report By Date")},
                      parent)
{
    ui.setupUi(this);
    attach(ui.txtSDate, ui.txtEDate, ui.Command1);
    setHelpPage(this, QStringLiteral("salesreport.html"));
}

SalesReport::~SalesReport() = default;
