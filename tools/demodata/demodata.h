#pragma once

#include <QDate>
#include <QString>

class Database;

// Demonstration data: customers, parts, invoices with their lines and
// payments over several years, written the way the program's windows
// write them. The same seed gives the same file.
namespace DemoData {

struct Options
{
    int customers = 200;
    int parts = 100;
    int invoices = 1000;
    quint64 seed = 1;
    QDate today = QDate::currentDate();
    int years = 4;
};

struct Summary
{
    qint64 customers = 0;
    qint64 parts = 0;
    qint64 invoices = 0;
    qint64 lines = 0;
    qint64 payments = 0;
    qint64 creditMemos = 0;
    qint64 paidInvoices = 0;
};

// Adds the data to an open program file; customer and invoice numbers
// continue from its counters.
Summary fill(Database &db, const Options &options);

// Gives the file the demo business's own record (the name and address
// every invoice and report heading shows) when it has none; true when it
// added one.
bool addCompany(Database &db);

// Makes a new program file at path, with the demo business's record, and
// fills it. An existing file is
// never touched: DbError (ReadOnly kind) says so.
Summary createFile(const QString &path, const Options &options);

} // namespace DemoData
