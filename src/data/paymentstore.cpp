#include "data/paymentstore.h"

#include "data/session.h"

#include "data/database.h"

using OpenInvoice = PaymentStore::OpenInvoice;
using InvoiceBalance = PaymentStore::InvoiceBalance;
using PaymentPost = PaymentStore::PaymentPost;
using PostResult = PaymentStore::PostResult;

std::vector<OpenInvoice> PaymentStore::openInvoices(const QString &custId)
{
    Database &db = m_session.db();
    // One statement for the whole list: the paid sum of each invoice comes
    // from the AmountPaid index, not from a query per invoice.
    Query q = db.query(
        QStringLiteral("Select ARINVOICE.CustInv, InvDate, CustPO, Total, DownPrePay, "
                       "(Select Sum(AmtPaid) From AmountPaid "
                       "Where AmountPaid.CustInv=ARINVOICE.CustInv) As sAmt "
                       "From ARINVOICE Where CustID=? And Paid=0 Order By ARINVOICE.CustInv"),
        {custId});
    std::vector<OpenInvoice> out;
    while (q.next()) {
        OpenInvoice inv;
        inv.custInv = q.integer(0);
        inv.invDate = q.date(1);
        inv.custPO = q.text(2);
        inv.total = q.money(3);
        inv.downPrePay = q.money(4);
        inv.amountPaid = q.money(5); // no payment row: 0
        out.push_back(inv);
    }
    return out;
}

namespace {

std::optional<InvoiceBalance> readBalance(Database &db, qint64 custInv, const QString *custId)
{
    QString sql = QStringLiteral(
        "Select CustInv, Total, "
        "(Select Sum(AmtPaid) From AmountPaid Where AmountPaid.CustInv=ARINVOICE.CustInv), "
        "(Select Count(CustInv) From AmountPaid Where AmountPaid.CustInv=ARINVOICE.CustInv) "
        "From ARINVOICE Where CustInv=?");
    Params params{custInv};
    if (custId) {
        sql += QStringLiteral(" And CustID=?");
        params.push_back(*custId);
    }
    Query q = db.query(sql, params);
    if (!q.next())
        return std::nullopt;
    return InvoiceBalance{q.integer(0), q.money(1), q.money(2), int(q.integer(3))};
}

} // namespace

std::optional<InvoiceBalance> PaymentStore::invoiceBalance(qint64 custInv)
{
    Database &db = m_session.db();
    return readBalance(db, custInv, nullptr);
}

PostResult PaymentStore::postPayment(const PaymentPost &payment)
{
    Database &db = m_session.db();
    Transaction tx(db);

    PostResult result;
    const auto balance = readBalance(db, payment.custInv, &payment.custId);
    if (!balance) {
        result.outcome = PostResult::Outcome::InvoiceNotFound;
        return result;
    }
    result.balanceDue = balance->balanceDue();
    if (payment.amount > result.balanceDue) {
        result.outcome = PostResult::Outcome::AboveBalance;
        return result;
    }
    result.paidInFull = payment.amount == result.balanceDue;

    Fields invoice{{QStringLiteral("Paid"), result.paidInFull},
                   {QStringLiteral("PayDate"), payment.payDate}};
    if (payment.creditMemo)
        invoice.emplace_back(QStringLiteral("CustPO"), payment.creditMemoNo);
    else
        invoice.emplace_back(QStringLiteral("CheckNo"), qint64(payment.checkNo));
    db.updateRecord(QStringLiteral("ARINVOICE"), invoice, QStringLiteral("CustID=? And CustInv=?"),
                    {payment.custId, payment.custInv});

    db.insertRecord(QStringLiteral("AmountPaid"), {{QStringLiteral("CustInv"), payment.custInv},
                                                   {QStringLiteral("CustID"), payment.custId},
                                                   {QStringLiteral("AmtPaid"), payment.amount},
                                                   {QStringLiteral("PayDate"), payment.payDate},
                                                   {QStringLiteral("Paid"), result.paidInFull}});

    db.updateRecord(QStringLiteral("ARINVDETAIL"), {{QStringLiteral("Paid"), result.paidInFull}},
                    QStringLiteral("CustInv=?"), {payment.custInv});

    tx.commit();
    return result;
}
