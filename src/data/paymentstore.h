#pragma once

#include "data/keys.h"
#include "data/money.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class Session;

// The queries and writes of the payment window, through the program's
// session; engine failures come out as DbError.
class PaymentStore
{
public:
    explicit PaymentStore(Session &session) : m_session(session) {}

    // An unpaid invoice with what has been paid on it so far.
    struct OpenInvoice
    {
        InvoiceNumber custInv;
        QDate invDate;
        QString custPO;
        Money total;
        Money amountPaid; // 0 when no payment row exists
        Money downPrePay;
        Money balanceDue() const { return total - amountPaid; }
    };

    struct InvoiceBalance
    {
        InvoiceNumber custInv;
        Money total;
        Money amountPaid;
        int paymentCount = 0;
        Money balanceDue() const { return total - amountPaid; }
    };

    // The customer's unpaid invoices in number order, with their paid sums
    // computed in the same query.
    std::vector<OpenInvoice> openInvoices(const QString &custId);
    std::optional<InvoiceBalance> invoiceBalance(InvoiceNumber custInv);

    struct PaymentPost
    {
        QString custId;
        Money amount;
        QDate payDate;
        bool creditMemo = false;
        qint32 checkNo = 0;   // written for a check; 0: none
        QString creditMemoNo; // written over CustPO for a credit memo
    };

    struct PostResult
    {
        enum class Outcome {
            Posted,
            InvoiceNotFound, // not this customer's, or deleted meanwhile
            AboveBalance,    // more than is still due (nothing written)
        };
        Outcome outcome = Outcome::Posted;
        bool paidInFull = false;
        Money balanceDue; // before this payment
    };

    // Records one payment in one transaction: the invoice's date, check or
    // memo number and paid flag, a new payment row and the lines' paid flag.
    // The balance is read inside the same transaction, so the invoice is
    // marked paid exactly when this payment settles what is due now.
    PostResult postPayment(InvoiceNumber custInv, const PaymentPost &payment);

private:
    Session &m_session;
};
