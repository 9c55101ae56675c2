#include "data/invoicelist.h"

#include "data/database.h"

namespace InvoiceList {

Query read(Database &db, const QString &custId, Which which, const QString &extraColumns)
{
    // The paid sums come from the AmountPaid index, not from a query per invoice.
    return db.query(QStringLiteral("Select ARINVOICE.CustInv, InvDate, CustPO, Total, DownPrePay, "
                                   "(Select Sum(AmtPaid) From AmountPaid "
                                   "Where AmountPaid.CustInv=ARINVOICE.CustInv) As sAmt") +
                        extraColumns + QStringLiteral(" From ARINVOICE Where CustID=?") +
                        (which == Which::Unpaid ? QStringLiteral(" And Paid=0") : QString()) +
                        QStringLiteral(" Order By ARINVOICE.CustInv"),
                    {custId});
}

} // namespace InvoiceList
