#pragma once

#include "data/keys.h"
#include "data/money.h"
#include "data/paymentstore.h"
#include "payments/paymentrules.h"

#include <QDate>
#include <QString>

#include <optional>

// The payment being written, without widgets: the invoice chosen, its
// balance due as read when it was chosen, and the amount typed, read once
// each time the box changes. It makes the checks of Pay in the order the
// user meets them, builds what the store writes and words the messages;
// the payment window binds its boxes to it and shows those messages.
class PaymentEditor
{
public:
    // The invoice double-clicked, with what was due on it then.
    void choose(const PaymentStore::InvoiceBalance &balance);
    // Another customer was chosen, or the window was cleared.
    void forgetInvoice();

    std::optional<InvoiceNumber> invoice() const { return m_invoice; }
    std::optional<Money> balanceDue() const { return m_balanceDue; }

    // The amount box now holds text.
    void setAmountText(const QString &text);
    const QString &amountText() const { return m_amountText; }
    // The typed amount, when it is one.
    std::optional<Money> amount() const { return m_amount; }
    // Whether the amount typed settles the chosen invoice as read.
    bool paysInFull() const;

    // What the window holds when Pay is pressed, besides the amount.
    struct Form
    {
        QString checkNo; // txtCheckNo, after an empty box became "0"
        std::optional<CustomerId> customer;
        bool creditMemo = false;
        QString creditMemoNo; // txtCreditMemo
    };
    using Refusal = PaymentRules::Refusal;

    // The checks of Pay, the first that fails wins; Refusal::None when the
    // payment can be written.
    Refusal check(const Form &form) const;
    // The payment for the store, once check() found nothing to refuse.
    PaymentStore::PaymentPost post(const Form &form, QDate payDate) const;
    // The message for a refusal of check(), or of the store (which reads
    // the balance again as it writes and gives the balance it found).
    QString message(Refusal refusal, std::optional<Money> balanceDue = std::nullopt) const;

private:
    std::optional<InvoiceNumber> m_invoice;
    std::optional<Money> m_balanceDue;
    QString m_amountText;
    std::optional<Money> m_amount;
    bool m_amountLooksNumeric = false;
};
