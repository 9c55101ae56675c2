#pragma once

class QWidget;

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
// "Check Database": the full check of the file, with progress, and what it found.
void mnuCheck_Click(Session &session, QWidget *parent);

} // namespace MaintenanceCommands
