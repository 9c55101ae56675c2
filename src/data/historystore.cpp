#include "data/historystore.h"

#include "data/session.h"

#include "data/database.h"

using HistoryLine = HistoryStore::HistoryLine;

std::vector<HistoryLine> HistoryStore::history(const QString &custId)
{
    Database &db = m_session.db();
    // The payment sums come with the invoices in one statement.
    Query q = db.query(
        QStringLiteral("Select ARInvoice.CustInv, InvDate, CustPO, Total, DownPrePay, "
                       "(Select Sum(AmtPaid) From AmountPaid "
                       "Where AmountPaid.CustInv=ARInvoice.CustInv) As sAmt, CheckNo, PayDate "
                       "From ARInvoice Where ARInvoice.CustID=? Order By ARInvoice.CustInv"),
        {custId});
    std::vector<HistoryLine> out;
    while (q.next()) {
        HistoryLine line;
        line.custInv = q.integer(0);
        line.invDate = q.date(1);
        line.custPO = q.text(2);
        line.total = q.money(3);
        line.downPrePay = q.money(4);
        if (!q.isNull(5))
            line.amountPaid = q.money(5);
        if (!q.isNull(6))
            line.checkNo = q.integer(6);
        line.payDate = q.date(7);
        out.push_back(line);
    }
    return out;
}
