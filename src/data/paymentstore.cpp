/*
 * Lists a customer's unpaid invoices, reads one invoice's total and payments, and posts a payment
 * against an invoice, all through the session's database. readBalance serves both the plain
 * balance lookup and postPayment, which calls it inside its own transaction and restricts it to
 * the payment's customer. postPayment checks the amount against the balance before any write, then
 * updates the invoice, adds a payment row and flags the invoice's lines, committing the three
 * together.
 */
#include "data/paymentstore.h"

#include "data/database.h"
#include "data/invoicelist.h"
#include "data/session.h"

using OpenInvoice = PaymentStore::OpenInvoice;
using InvoiceBalance = PaymentStore::InvoiceBalance;
using PaymentPost = PaymentStore::PaymentPost;
using PostResult = PaymentStore::PostResult;

std::vector<OpenInvoice> PaymentStore::openInvoices(const QString &custId)
{
    Query q = InvoiceList::read(m_session.db(), custId, InvoiceList::Which::Unpaid);
    std::vector<OpenInvoice> out;
    while (q.next()) {
        // A number no window can type cannot be paid either.
        const auto number = InvoiceNumber::fromValue(q.integer(0));
        if (!number)
            continue;
        // The struct takes the paid sum from column 5 and the down payment from column 4, so
        // fields and columns are not in the same order.
        out.push_back({*number, q.date(1), q.text(2), q.money(3),
                       q.money(5), // no payment row: 0
                       q.money(4)});
    }
    return out;
}

namespace {

std::optional<InvoiceBalance> readBalance(Database &db, InvoiceNumber custInv,
                                          const QString *custId)
{
    // With no payment rows for the invoice the Sum subquery yields NULL and the Count subquery 0.
    QString sql = QStringLiteral(
        "Select CustInv, Total, "
        "(Select Sum(AmtPaid) From AmountPaid Where AmountPaid.CustInv=ARINVOICE.CustInv), "
        "(Select Count(CustInv) From AmountPaid Where AmountPaid.CustInv=ARINVOICE.CustInv) "
        "From ARINVOICE Where CustInv=?");
    Params params{custInv};
    // With a customer given, an invoice of another customer reads as not found, which postPayment
    // reports as InvoiceNotFound.
    if (custId) {
        sql += QStringLiteral(" And CustID=?");
        params.push_back(*custId);
    }
    Query q = db.query(sql, params);
    if (!q.next())
        return std::nullopt;
    return InvoiceBalance{custInv, q.money(1), q.money(2), int(q.integer(3))};
}

} // namespace

std::optional<InvoiceBalance> PaymentStore::invoiceBalance(InvoiceNumber custInv)
{
    Database &db = m_session.db();
    return readBalance(db, custInv, nullptr);
}

PostResult PaymentStore::postPayment(InvoiceNumber custInv, const PaymentPost &payment)
{
    Database &db = m_session.db();
    // The balance is read and all three writes are made inside this one transaction; each early
    // return below leaves before commit.
    Transaction tx(db);

    PostResult result;
    const auto balance = readBalance(db, custInv, &payment.custId);
    if (!balance) {
        result.outcome = PostResult::Outcome::InvoiceNotFound;
        return result;
    }
    result.balanceDue = balance->balanceDue();
    // Example: total 100.00, paid 40.00, due 60.00; paying 70.00 gives AboveBalance and nothing is
    // written, 60.00 posts with paidInFull true, 25.00 posts with Paid left false.
    if (payment.amount > result.balanceDue) {
        result.outcome = PostResult::Outcome::AboveBalance;
        return result;
    }
    result.paidInFull = payment.amount == result.balanceDue;

    Fields invoice{{QStringLiteral("Paid"), result.paidInFull},
                   {QStringLiteral("PayDate"), payment.payDate}};
    // A credit memo's number goes into CustPO and a check's into CheckNo; the other column is not
    // touched.
    if (payment.creditMemo)
        invoice.emplace_back(QStringLiteral("CustPO"), payment.creditMemoNo);
    else
        invoice.emplace_back(QStringLiteral("CheckNo"), qint64(payment.checkNo));
    db.updateRecord(QStringLiteral("ARINVOICE"), invoice, QStringLiteral("CustID=? And CustInv=?"),
                    {payment.custId, custInv});

    db.insertRecord(QStringLiteral("AmountPaid"), {{QStringLiteral("CustInv"), custInv},
                                                   {QStringLiteral("CustID"), payment.custId},
                                                   {QStringLiteral("AmtPaid"), payment.amount},
                                                   {QStringLiteral("PayDate"), payment.payDate},
                                                   {QStringLiteral("Paid"), result.paidInFull}});

    // Every line of the invoice gets the same Paid flag as the invoice, matched by invoice number
    // alone.
    db.updateRecord(QStringLiteral("ARINVDETAIL"), {{QStringLiteral("Paid"), result.paidInFull}},
                    QStringLiteral("CustInv=?"), {custInv});

    tx.commit();
    return result;
}
