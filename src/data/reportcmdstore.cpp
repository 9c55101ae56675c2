#include "data/reportcmdstore.h"

#include "data/database.h"
#include "data/session.h"

int ReportCmdStore::markInvoicesPrinted()
{
    Database &db = m_session.db();
    Transaction tx(db);
    const int marked =
        db.execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE Printed=FALSE"));
    tx.commit();
    return marked;
}

int ReportCmdStore::markInvoicePrinted(InvoiceNumber number)
{
    Database &db = m_session.db();
    return db.execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE CustInv=?"),
                      {number});
}
