#include "data/reportcmdstore.h"

#include "data/database.h"

namespace ReportCmdStore {

int markInvoicesPrinted()
{
    Database db = Database::open();
    Transaction tx(db);
    const int marked =
        db.execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE Printed=FALSE"));
    tx.commit();
    return marked;
}

int markInvoicePrinted(InvoiceNumber number)
{
    Database db = Database::open();
    return db.execute(QStringLiteral("UPDATE ARINVOICE SET Printed=TRUE WHERE CustInv=?"),
                      {number});
}

} // namespace ReportCmdStore
