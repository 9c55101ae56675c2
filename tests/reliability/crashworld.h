#pragma once

#include <QString>
#include <QStringList>

class Session;

// The invoices and customers the reliability tests write, and the checks
// that a file holding them is whole. Invoices carry their own shape in
// Comm ("lines=N"), so a check can tell a whole invoice from a cut one.
namespace CrashWorld {

QString customerId(qint64 number);

// Stores an invoice of `lines` lines for the customer the way the invoice
// window does; returns its number.
qint64 createInvoice(Session &session, const QString &custId, int lines, quint32 seed);
// Replaces the invoice's lines and header amounts the way the invoice
// window's Edit does.
void editInvoice(Session &session, qint64 number, int lines, quint32 seed);
// An unpaid invoice with no payment on it, or 0.
qint64 anyUnpaidWithoutPayments();

// What is wrong with the program's file: empty when it is whole.
// Checks the engine's own integrity check and that every invoice agrees
// with its lines, payments and the counters.
QStringList problems();

} // namespace CrashWorld
