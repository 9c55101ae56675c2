#pragma once

#include <QString>

#include <optional>

class Session;

// The File menu's housekeeping commands that need no window of their own:
// deleting paid invoices or one invoice, and compacting the database file.
namespace MaintenanceCommands {

// "Delete All": every paid invoice with its paid lines and payments.
void mnuDelall_Click(Session &session);
// "Delete One": one invoice by the number the user types, paid or not.
void mnuDelOne_Click(Session &session);
// "Compact Database".
void mnuCompt_Click(Session &session);

// The invoice number typed into an input box as a 32-bit whole number;
// nothing when the text is empty, not a number or too large.
std::optional<qint32> invoiceNumber(const QString &text);

} // namespace MaintenanceCommands
