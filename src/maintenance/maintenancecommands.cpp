#include "maintenance/maintenancecommands.h"

#include "data/database.h"
#include "data/maintenancestore.h"
#include "forms_common/formutils.h"
#include "forms_common/longwork.h"
#include "forms_common/messageservice.h"

namespace MaintenanceCommands {

namespace {

// Delete One's state: the number typed and how many unpaid invoices carry it.
struct DeleteOne
{
    qint32 DelInvNum = 0;
    int OpenInvCount = 0;

    void CountOpenInvoice() { OpenInvCount = MaintenanceStore::countOpenInvoices(DelInvNum); }
    void run();
};

void DeleteOne::run()
{
    const auto number = invoiceNumber(
        Messages::input(QStringLiteral("Please enter the invoice number you want to delete")));
    if (!number) {
        Messages::show(QStringLiteral("Delete Cancelled"));
        return;
    }
    DelInvNum = *number;
    const QString shown = QString::number(DelInvNum);
    try {
        CountOpenInvoice();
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
        const MaintenanceStore::Deleted deleted = MaintenanceStore::deleteInvoice(DelInvNum);
        if (deleted.total() == 0) {
            Messages::show(
                QStringLiteral("There is no invoice number %1. Nothing was deleted.").arg(shown));
            return;
        }
        Messages::show(QStringLiteral("Invoice Number: ") + shown +
                       QStringLiteral(" have been deleted"));
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("Invoice number %1 could not be deleted; nothing was changed.")
                .arg(shown),
            e);
    }
}

} // namespace

std::optional<qint32> invoiceNumber(const QString &text)
{
    // The same conversion as a typed invoice number stored in the file.
    const auto value =
        convertTextForField(QStringLiteral("ARINVOICE"), QStringLiteral("CustInv"), text);
    if (!value)
        return std::nullopt;
    if (const auto *n = std::get_if<qint64>(&value->get()))
        return qint32(*n);
    return std::nullopt;
}

void mnuDelall_Click()
{
    if (Messages::ask(QStringLiteral("Are you sure you want to delete all paid invoices?"),
                      MessageService::Icon::None,
                      QStringLiteral("Delete All Invoices")) == MessageService::Answer::No) {
        Messages::show(QStringLiteral("Delete has been canceled"));
        return;
    }
    try {
        MaintenanceStore::deleteAllPaid();
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("The paid invoices could not be deleted; nothing was changed."), e);
        return;
    }
    Messages::show(QStringLiteral("All paid invoices have been deleted.\n"
                                  "It is recommend that you compact the database."));
}

void mnuDelOne_Click()
{
    DeleteOne command;
    command.run();
}

void mnuCompt_Click()
{
    try {
        WaitCursor wait;
        MaintenanceStore::compact();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The database could not be compacted; the database file "
                                           "has not been changed."),
                            e);
        return;
    }
    Messages::show(QStringLiteral("Database has been compacted!"));
}

void mnuCheck_Click(QWidget *parent)
{
    MaintenanceStore::CheckResult result;
    try {
        WaitCursor wait;
        LongWork work(parent, QStringLiteral("Checking the database file..."));
        result = MaintenanceStore::checkDatabase(work.callback());
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Cancelled) {
            Messages::show(QStringLiteral("The check was cancelled before it was done; nothing "
                                          "was found wrong so far."));
            return;
        }
        Messages::showError(QStringLiteral("The database could not be checked."), e);
        return;
    }
    if (result.ok) {
        Messages::show(QStringLiteral("The database has been checked: no damage was found."));
        return;
    }
    // The engine's own words, a few of them: enough for whoever repairs it.
    const QStringList shown = result.problems.mid(0, 8);
    QString text =
        QStringLiteral("The database file is damaged. The check found:\n") + shown.join(u'\n');
    if (result.problems.size() > shown.size())
        text += QStringLiteral("\n(and %1 more)").arg(result.problems.size() - shown.size());
    text += QStringLiteral("\n\nReports and lists may leave records out until it is repaired. "
                           "Restore it from your latest backup, or ask for help to repair it.");
    Messages::show(text, MessageService::Icon::Critical);
}

} // namespace MaintenanceCommands
