/*
 * Builds the reports menu commands, the as-of aging and statement runs, and single-invoice
 * printing on top of one ReportControl. Each command picks a report file, title and selection
 * formula, and passes them to runReport. runReport sets every property of the control afresh, then
 * sets Action = 1, which runs the report at once. The control's lastRunShown says whether the
 * report appeared. The print commands write "printed" marks through ReportCmdStore on the
 * control's session, and only after a report was shown; a DbError there becomes a message, not a
 * failure of the print. checkTypedInvoice screens the invoice window's typed text before
 * printInvoice is called.
 */
#include "reports/reportcommands.h"

#include "data/database.h"
#include "data/dates.h"
#include "data/programdir.h"
#include "data/reportcmdstore.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/messageservice.h"
#include "reports/reportcontrol.h"

#include <QLineEdit>

namespace ReportCommands {

bool runReport(ReportControl *report1, const QString &file, const QString &title,
               const QString &formula, const ReportControl::Options &options)
{
    WaitCursor wait;
    // Both wholeSelection and the options must be in place before Action = 1, because the run
    // reads them when it starts.
    report1->setWholeSelection(options.wholeSelection);
    report1->setOptions(options);
    // The file is joined to the reports folder with '/'; for example "ar.rpt" becomes the reports
    // path followed by "/ar.rpt".
    report1->setReportFileName(ProgramDir::reportsPath() + u'/' + file);
    // Builds the ";PWD=...;" form that ReportControl::passwordOf takes apart again when the report
    // runs.
    report1->setConnect(QStringLiteral(";PWD=") + DatabaseFile::password() + u';');
    // The run reads only slot 0 of the data files.
    report1->setDataFiles(0, ProgramDir::databasePath());
    report1->setWindowTitle(title);
    report1->setSelectionFormula(formula);
    // 2 is maximized in ReportControl's WindowState numbering.
    report1->setWindowState(2);
    // setAction(1) calls run() directly, so the report has been produced or has failed by the next
    // line.
    report1->setAction(1);
    // Read from the control because setAction returns nothing.
    return report1->lastRunShown();
}

QString formulaText(const QString &text)
{
    // Example: O'Brien becomes 'O''Brien', and an empty text becomes ''.
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

void mnuAR_Click(ReportControl *report1)
{
    // Only unpaid invoices are selected, so this runs against today, not an as-of day.
    runReport(report1, QStringLiteral("ar.rpt"), QStringLiteral("Accounts Receivable Aging Report"),
              QStringLiteral("{ARINVOICE.Paid} = No"));
}

QString agingHeading(QDate day, bool byDueDate)
{
    // The day is shown through Dates::toText, so its layout follows that helper rather than the
    // date format used in the formula.
    return QStringLiteral("As of %1, by %2")
        .arg(Dates::toText(day),
             byDueDate ? QStringLiteral("due date") : QStringLiteral("invoice date"));
}

namespace {
ReportControl::Options asOfOptions(const AgingAsOf &asOf)
{
    // A fresh Options, so a subtitle, empty text or wholeSelection from an earlier command does
    // not carry over.
    ReportControl::Options o;
    o.asOf = asOf.day;
    o.byDueDate = asOf.byDueDate;
    o.agingEdges = asOf.edges;
    return o;
}
// Invoices written by the day; the report itself keeps those still open
// then (unpaid now, or with a balance on that day).
QString writtenBy(QDate day)
{
    // The day is written as year,month,day separated by commas, the argument order of the
    // formula's Date().
    return QStringLiteral("{ARINVOICE.InvDate} <= Date(%1)")
        .arg(day.toString(QStringLiteral("yyyy,MM,dd")));
}
} // namespace

void runAgingAsOf(ReportControl *report1, const AgingAsOf &asOf)
{
    runReport(report1, QStringLiteral("ar.rpt"), QStringLiteral("Accounts Receivable Aging Report"),
              writtenBy(asOf.day), asOfOptions(asOf));
}

void runStatementsAsOf(ReportControl *report1, const AgingAsOf &asOf)
{
    runReport(report1, QStringLiteral("Customer Statement.rpt"),
              QStringLiteral("Customer Statement"), writtenBy(asOf.day), asOfOptions(asOf));
}

void mnucustlist_Click(ReportControl *report1)
{
    // An empty formula selects every record in the report.
    runReport(report1, QStringLiteral("custlist.rpt"), QStringLiteral("Customer List"), QString());
}

void mnucusthistcust_Click(ReportControl *report1)
{
    const QString id =
        Messages::input(QStringLiteral("Please enter the customer's ID for this report"));
    // Cancel gives the empty ID: the report then selects no customer.
    runReport(report1, QStringLiteral("Customer History.rpt"),
              QStringLiteral("Customer Payment History"),
              QStringLiteral("{Customer.CustID}=") + formulaText(id));
}

void mnucusthistfull_Click(ReportControl *report1)
{
    // Default options, except for the text shown when nothing is selected.
    ReportControl::Options options;
    options.emptyText = QStringLiteral("There are no customers.");
    runReport(report1, QStringLiteral("Customer History.rpt"),
              QStringLiteral("Customer Payment History"), QString(), options);
}

void mnuCuststmt_Click(ReportControl *report1)
{
    runReport(report1, QStringLiteral("Customer Statement.rpt"),
              QStringLiteral("Customer Statement"), QStringLiteral("{ARInvoice.Paid} = No"));
}

void mnuinvlist_Click(ReportControl *report1)
{
    runReport(report1, QStringLiteral("invlist.rpt"), QStringLiteral("Inventory List"), QString());
}

void mnuMailLab_Click(ReportControl *report1)
{
    runReport(report1, QStringLiteral("maillist.rpt"), QStringLiteral("Mailing Labels"), QString());
}

void mnuprtinv_Click(ReportControl *report1)
{
    // A report that could not be produced printed nothing, so nothing is marked.
    // The invoices are marked printed right after the run, so the report
    // takes its whole selection first, and exactly those invoices are
    // marked: not one another clerk wrote meanwhile.
    ReportControl::Options options;
    options.wholeSelection = true;
    if (runReport(report1, QStringLiteral("invoice.rpt"), QStringLiteral("Print Invoice"),
                  QStringLiteral("{ARINVOICE.Printed}= No"), options)) {
        // Marking writes through the session, so the control must have been built with one.
        Q_ASSERT(report1->session());
        std::vector<InvoiceNumber> numbers;
        // The reserved size is only an upper bound: keys that are not qint64, or that give no
        // invoice number, are skipped.
        numbers.reserve(report1->selectedKeys().size());
        for (const ReportData::Value &key : report1->selectedKeys()) {
            // get_if gives null when the key holds some other type.
            const auto *value = std::get_if<qint64>(&key);
            if (const auto number = value ? InvoiceNumber::fromValue(*value) : std::nullopt)
                numbers.push_back(*number);
        }
        // Called even when no key gave a number.
        MarkInvoicesPrinted(*report1->session(), numbers);
    }
}

void mnuSalesRep_Click(ReportControl *report1)
{
    ReportControl::Options options;
    // The subtitle names the period, here all invoices, since the formula selects everything.
    options.subtitle = QStringLiteral("All invoices");
    options.emptyText = QStringLiteral("There are no invoices.");
    runReport(report1, QStringLiteral("Sales Report.rpt"), QStringLiteral("Sales Report"),
              QString(), options);
}

void mnusaltaxfull_Click(ReportControl *report1)
{
    ReportControl::Options options;
    options.subtitle = QStringLiteral("All invoices");
    options.emptyText = QStringLiteral("There are no invoices.");
    runReport(report1, QStringLiteral("Sales Tax.rpt"), QStringLiteral("Sales Tax Report"),
              QString(), options);
}

void MarkInvoicesPrinted(Session &session, const std::vector<InvoiceNumber> &numbers)
{
    try {
        // A temporary store on the caller's session; a DbError thrown anywhere in the mark is
        // caught below.
        ReportCmdStore(session).markInvoicesPrinted(numbers);
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("The invoices could not be marked as printed; they will be listed "
                           "again next time."),
            e);
    }
}

QString invalidInvoiceNumberMessage()
{
    return QStringLiteral("Please enter a invoice number from 1 to 2147483647 in the text box");
}

bool printInvoice(ReportControl *report1, InvoiceNumber number)
{
    // The number goes into the formula unquoted, as a number; the default options leave
    // wholeSelection off, since the one invoice is already known.
    if (!runReport(report1, QStringLiteral("invoice2.rpt"), QStringLiteral("Print Invoice"),
                   QStringLiteral("{ARINVOICE.CustInv}=") + number.toString()))
        return false;
    // A failed mark still returns true, because the report was shown; the user is told that the
    // invoice was not marked.
    try {
        Q_ASSERT(report1->session());
        ReportCmdStore(*report1->session()).markInvoicePrinted(number);
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("Invoice %1 could not be marked as printed.").arg(number.toString()), e);
    }
    return true;
}

TypedInvoice checkTypedInvoice(const QString &typed, std::optional<InvoiceNumber> shownInvoice)
{
    // Checked before parsing, so an empty box gets its own message.
    if (typed.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a invoice number in the text box")};
    // Compared as numbers: "0042" names invoice 42 as much as "42" does.
    const auto number = InvoiceNumber::parse(typed);
    // The number check matters: with unparsable text and no shown invoice, both sides are empty
    // and would compare equal.
    if (number && number == shownInvoice) {
        return {std::nullopt, QStringLiteral("That invoice number has not been created yet, please "
                                             "select a different invoice number!")};
    }
    // Anything else would run the report with the previous report's selection.
    if (!number)
        return {std::nullopt, invalidInvoiceNumberMessage()};
    // An empty refusal goes with an accepted number.
    return {number, QString()};
}

} // namespace ReportCommands
