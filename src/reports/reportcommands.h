#pragma once

#include "data/keys.h"
#include "reports/reportcontrol.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ReportControl;
class Session;

// The commands of the "&Reports" menu and the single-invoice print. Each
// fills the main window's report control `Report1` with its report file,
// title and selection and produces the report. Every property a report
// relies on is set each time: the control keeps them between reports.
namespace ReportCommands {

// The report file (a name in the Reports folder beside the program), its
// title and selection (empty: every record), then Action = 1. True when the
// report was shown; a failure has been told to the user.
// `options` are what the command adds (the period in the heading, the
// as-of day, reading the whole selection at once for a caller that changes
// the selected records right after); they are set afresh for every report.
bool runReport(ReportControl *report1, const QString &file, const QString &title,
               const QString &formula, const ReportControl::Options &options = {});

// Aging report or statements as of a day: invoices dated after it are left
// out and payments dated after it not counted; aged by invoice or due date.
struct AgingAsOf
{
    QDate day;
    bool byDueDate = false;
    std::vector<int> edges{30, 60, 90}; // the last day of each bucket but "Over"
};
// The heading line: "As of 03/31/26, by due date".
QString agingHeading(QDate day, bool byDueDate);
void runAgingAsOf(ReportControl *report1, const AgingAsOf &asOf);
void runStatementsAsOf(ReportControl *report1, const AgingAsOf &asOf);

// A text as the selection formula writes it: in single quotes, each quote
// inside doubled, so a typed ID can never end the text early.
QString formulaText(const QString &text);

void mnuAR_Click(ReportControl *report1);
void mnucustlist_Click(ReportControl *report1);
// "By Customer": asks for the customer's ID first; Cancel or no ID runs nothing.
void mnucusthistcust_Click(ReportControl *report1);
void mnucusthistfull_Click(ReportControl *report1);
void mnuCuststmt_Click(ReportControl *report1);
void mnuinvlist_Click(ReportControl *report1);
void mnuMailLab_Click(ReportControl *report1);
// "Print All Invoices": every unprinted invoice, then marks them printed.
void mnuprtinv_Click(ReportControl *report1);
void mnuSalesRep_Click(ReportControl *report1);
void mnusaltaxfull_Click(ReportControl *report1);

// Marks those invoices printed in one transaction; a failure is told to the
// user and marks none.
void MarkInvoicesPrinted(Session &session, const std::vector<InvoiceNumber> &numbers);

// The message for a typed text that is no invoice number.
QString invalidInvoiceNumberMessage();

// Produces the report of one invoice and, once it is shown, marks that
// invoice printed. True when the report was shown.
bool printInvoice(ReportControl *report1, InvoiceNumber number);

// What the invoice window's Print box holds: the invoice to print, or
// (number empty) the message that says why there is none: the box is
// empty, holds the number the window shows (shownInvoice: not created yet,
// or the one being edited) or holds no invoice number.
struct TypedInvoice
{
    std::optional<InvoiceNumber> number;
    QString refusal;
};
TypedInvoice checkTypedInvoice(const QString &typed, std::optional<InvoiceNumber> shownInvoice);

// Prints one invoice: the service the main window hands to the invoice window.
using InvoicePrinter = std::function<void(InvoiceNumber)>;

} // namespace ReportCommands
