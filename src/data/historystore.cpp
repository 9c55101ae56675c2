/*
 * Builds the customer history window's lines from an invoice list read for all of a customer's
 * invoices, reading each row's columns by position.
 */
#include "data/historystore.h"

#include "data/database.h"
#include "data/invoicelist.h"
#include "data/session.h"

using HistoryLine = HistoryStore::HistoryLine;

std::vector<HistoryLine> HistoryStore::history(const QString &custId)
{
    // CheckNo and PayDate are requested as extra selections. The positions read below, including 6
    // and 7, rely on the column order InvoiceList::read produces.
    Query q = InvoiceList::read(m_session.db(), custId, InvoiceList::Which::All,
                                QStringLiteral(", CheckNo, PayDate"));
    std::vector<HistoryLine> out;
    while (q.next()) {
        HistoryLine line;
        line.custInv = q.integer(0);
        line.invDate = q.date(1);
        line.custPO = q.text(2);
        line.total = q.money(3);
        line.downPrePay = q.money(4);
        // A null payment or check leaves the optional empty, so it is not shown as zero.
        if (!q.isNull(5))
            line.amountPaid = q.money(5);
        if (!q.isNull(6))
            line.checkNo = q.integer(6);
        line.payDate = q.date(7);
        out.push_back(line);
    }
    return out;
}
