/*
 * Carries out the menu's maintenance commands on the session through MaintenanceStore: deleting
 * all paid invoices, deleting one invoice by number, compacting the database file and checking it.
 * Each command asks the user through Messages, runs the store call under a wait cursor (the long
 * ones with a WorkProgressDialog fed by a callback), then reports success or the DbError it
 * caught. Delete One keeps the typed number and its open-invoice count in a small struct, so its
 * confirmation steps can share them.
 */
#include "maintenance/maintenancecommands.h"

#include "data/database.h"
#include "data/keys.h"
#include "data/maintenancestore.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/messageservice.h"
#include "forms_common/workprogress.h"

namespace MaintenanceCommands {

namespace {

// Delete One's state: the number typed and how many unpaid invoices carry it.
struct DeleteOne
{
    // A reference to the caller's session; the struct lives only within mnuDelOne_Click, so the
    // session outlives it.
    Session &m_session;
    // Empty until run() parses the user's answer; stays empty when no number came out of it.
    std::optional<InvoiceNumber> DelInvNum;
    int OpenInvCount = 0;

    // Needs DelInvNum set, since it is dereferenced; run() calls it only after the empty case
    // returned.
    void CountOpenInvoice()
    {
        OpenInvCount = MaintenanceStore(m_session).countOpenInvoices(*DelInvNum);
    }
    void run();
};

void DeleteOne::run()
{
    // When parse yields no number, the command stops at once with a cancel message and nothing is
    // read or deleted.
    DelInvNum = InvoiceNumber::parse(
        Messages::input(QStringLiteral("Please enter the invoice number you want to delete")));
    if (!DelInvNum) {
        Messages::show(QStringLiteral("Delete Cancelled"));
        return;
    }
    const QString shown = DelInvNum->toString();
    try {
        CountOpenInvoice();
        // An open invoice gets an extra question before the general confirmation, so the user
        // confirms twice; with a count of 0 only the general one is asked.
        if (OpenInvCount > 0 &&
            Messages::ask(
                QStringLiteral("This is invoice is still open, do you still want to delete it?")) ==
                MessageService::Answer::No) {
            Messages::show(QStringLiteral("Delete has been cancelled"));
            return;
        }
        if (Messages::ask(QStringLiteral("Are you sure you want to delete invoice # ") + shown +
                          QLatin1Char('?')) == MessageService::Answer::No) {
            Messages::show(QStringLiteral("Delete has been cancelled"));
            return;
        }
        const MaintenanceStore::Deleted deleted =
            MaintenanceStore(m_session).deleteInvoice(*DelInvNum);
        // A total of 0 means the number matched nothing, and this is reported instead of a
        // success.
        if (deleted.total() == 0) {
            Messages::show(
                QStringLiteral("There is no invoice number %1. Nothing was deleted.").arg(shown));
            return;
        }
        Messages::show(QStringLiteral("Invoice Number: ") + shown +
                       QStringLiteral(" have been deleted"));
    } catch (const DbError &e) {
        // A DbError from the count or from the delete lands here, naming the invoice in the text
        // toString gave.
        Messages::showError(
            QStringLiteral("Invoice number %1 could not be deleted; nothing was changed.")
                .arg(shown),
            e);
    }
}

} // namespace

void mnuDelall_Click(Session &session)
{
    // Enter must not delete every paid invoice: No is the default.
    if (Messages::askDefaultNo(QStringLiteral("Are you sure you want to delete all paid invoices?"),
                               MessageService::Icon::None, QStringLiteral("Delete All Invoices")) ==
        MessageService::Answer::No) {
        Messages::show(QStringLiteral("Delete has been canceled"));
        return;
    }
    // The wait cursor and progress dialog are scoped to the try, so both are gone before any
    // message is shown.
    try {
        WaitCursor wait;
        WorkProgressDialog progress(QStringLiteral("Deleting the paid invoices..."), false);
        // Passes each progress step to the dialog and returns its update() result to the store.
        MaintenanceStore(session).deleteAllPaid(
            [&](qint64 done, qint64 total) { return progress.update(done, total); });
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("The paid invoices could not be deleted; nothing was changed."), e);
        return;
    }
    // Reached only when deleteAllPaid threw nothing.
    Messages::show(QStringLiteral("All paid invoices have been deleted.\n"
                                  "It is recommend that you compact the database."));
}

void mnuDelOne_Click(Session &session)
{
    // Aggregate start: the session, no number yet, a count of 0.
    DeleteOne command{session, std::nullopt, 0};
    command.run();
}

void mnuCompt_Click(Session &session)
{
    try {
        WaitCursor wait;
        WorkProgressDialog progress(QStringLiteral("Compacting the database..."), true);
        MaintenanceStore(session).compact(
            [&](qint64 done, qint64 total) { return progress.update(done, total); });
    } catch (const DbError &e) {
        // A cancel gets a plain notice instead of an error report.
        if (e.kind() == DbError::Kind::Cancelled) {
            Messages::show(QStringLiteral(
                "Compacting was cancelled; the database file has not been changed."));
            return;
        }
        Messages::showError(QStringLiteral("The database could not be compacted; the database file "
                                           "has not been changed."),
                            e);
        return;
    }
    Messages::show(QStringLiteral("Database has been compacted!"));
}

void mnuCheck_Click(Session &session, QWidget *parent)
{
    MaintenanceStore::CheckResult result;
    try {
        WaitCursor wait;
        WorkProgressDialog progress(QStringLiteral("Checking the database file..."), true, parent);
        // The dialog's keep-going callback lets the check stop early; stopping arrives as a
        // DbError of kind Cancelled.
        result = MaintenanceStore(session).checkDatabase(progress.keepGoingCallback());
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Cancelled) {
            Messages::show(QStringLiteral("The check was cancelled before it was done; nothing "
                                          "was found wrong so far."));
            return;
        }
        Messages::showError(QStringLiteral("The database could not be checked."), e);
        return;
    }
    // A clean check ends with a short notice and no list.
    if (result.ok) {
        Messages::show(QStringLiteral("The database has been checked: no damage was found."));
        return;
    }
    // The engine's own words, a few of them: enough for whoever repairs it.
    const QStringList shown = result.problems.mid(0, 8);
    // With 12 findings, 8 are listed followed by "(and 4 more)"; with 100 findings it reads "(and
    // at least 92 more)".
    QString text =
        QStringLiteral("The database file is damaged. The check found:\n") + shown.join(u'\n');
    // The check stops listing at 100 findings.
    if (result.problems.size() > shown.size())
        text += QStringLiteral("\n(and %1%2 more)")
                    .arg(result.problems.size() >= 100 ? QStringLiteral("at least ") : QString())
                    .arg(result.problems.size() - shown.size());
    text += QStringLiteral("\n\nReports and lists may leave records out until it is repaired. "
                           "Restore it from your latest backup, or ask for help to repair it.");
    // Damage is shown with the critical icon.
    Messages::show(text, MessageService::Icon::Critical);
}

} // namespace MaintenanceCommands
