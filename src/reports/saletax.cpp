/*
 * Sales-tax-by-date report window: passes DateRangeWindow its texts and the report file Sales
 * Tax.rpt, then the form's start and end date boxes and button.
 */
#include "reports/saletax.h"

#include "forms_common/helppage.h"

SaleTax::SaleTax(ReportControl *report1, QWidget *parent)
    : DateRangeWindow(report1,
                      {QStringLiteral("Enter Report Date "), QStringLiteral("Sales Tax.rpt"),
                       QStringLiteral("Sales Tax Report By Date")},
                      parent)
{
    ui.setupUi(this);
    attach(ui.txtSDate, ui.txtEDate, ui.Command1);
    setHelpPage(this, QStringLiteral("saletax.html"));
}

SaleTax::~SaleTax() = default;
