#include "maintenance/maintenancecommands.h"

#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/session.h"
#include "forms_common/formutils.h"
#include "forms_common/messageservice.h"

namespace MaintenanceCommands {

namespace {

// Delete One's state: the number typed and how many unpaid invoices carry it.
struct DeleteOne
{
    Session &m_session;
    qint32 DelInvNum = 0;
    int OpenInvCount = 0;

    void CountOpenInvoice()
    {
        OpenInvCount = MaintenanceStore(m_session).countOpenInvoices(DelInvNum);
    }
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
        const MaintenanceStore::Deleted deleted =
            MaintenanceStore(m_session).deleteInvoice(DelInvNum);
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

void mnuDelall_Click(Session &session)
{
    if (Messages::ask(QStringLiteral("Are you sure you want to delete all paid invoices?"),
                      MessageService::Icon::None,
                      QStringLiteral("Delete All Invoices")) == MessageService::Answer::No) {
        Messages::show(QStringLiteral("Delete has been canceled"));
        return;
    }
    try {
        MaintenanceStore(session).deleteAllPaid();
    } catch (const DbError &e) {
        Messages::showError(
            QStringLiteral("The paid invoices could not be deleted; nothing was changed."), e);
        return;
    }
    Messages::show(QStringLiteral("All paid invoices have been deleted.\n"
                                  "It is recommend that you compact the database."));
}

void mnuDelOne_Click(Session &session)
{
    DeleteOne command{session};
    command.run();
}

void mnuCompt_Click(Session &session)
{
    try {
        WaitCursor wait;
        MaintenanceStore(session).compact();
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The database could not be compacted; the database file "
                                           "has not been changed."),
                            e);
        return;
    }
    Messages::show(QStringLiteral("Database has been compacted!"));
}

} // namespace MaintenanceCommands
