/*
 * Marks invoices as printed: a list in one transaction, in batches of bound numbers, or a single
 * invoice on its own.
 */
#include "data/reportcmdstore.h"

#include "data/database.h"
#include "data/session.h"

int ReportCmdStore::markInvoicesPrinted(const std::vector<InvoiceNumber> &numbers)
{
    // A few hundred numbers a statement; the last one shorter.
    constexpr size_t Batch = 500;
    Database &db = m_session.db();
    Transaction tx(db);
    int marked = 0;
    // For example, 1200 numbers run as batches of 500, 500 and 200; Printed=FALSE keeps invoices
    // already printed out of the count.
    for (size_t from = 0; from < numbers.size(); from += Batch) {
        const size_t n = std::min(Batch, numbers.size() - from);
        const Params params(numbers.begin() + qsizetype(from),
                            numbers.begin() + qsizetype(from + n));
        marked += db.execute(
            QStringLiteral(
                "UPDATE ARINVOICE SET Printed=TRUE WHERE Printed=FALSE AND CustInv IN (") +
                valueMarks(n) + u')',
            params);
    }
    tx.commit();
    return marked;
}

int ReportCmdStore::markInvoicePrinted(InvoiceNumber number)
{
    Database &db = m_session.db();
    // No Printed=FALSE test here, so an invoice already printed still counts as 1.
    return db.execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE CustInv=?"),
                      {number});
}
