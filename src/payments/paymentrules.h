#pragma once

#include "data/money.h"

#include <QString>

#include <optional>

// The checks the Pay button makes before it writes anything. They hold no
// widgets, so tests call them directly.
namespace PaymentRules {

enum class Refusal {
    None,
    NoInvoice, // nothing double-clicked
    CheckNoNotNumber,
    NoCustomer,
    NoAmount,
    NoPaymentNumber,   // no check number, or no credit memo number
    CheckNoOutOfRange, // not a whole number that fits the 32-bit field
    AmountNotNumber,
    AmountNotAboveZero,
    AmountAboveBalance,
    InvoiceNotFound, // no longer this customer's open invoice
};

// What the window holds when Pay is pressed.
struct PayForm
{
    QString invoiceNumber; // labInvNum
    QString checkNo;       // txtCheckNo, after an empty box became "0"
    QString custId;        // the chosen customer's key, empty when none
    QString amount;        // Text1
    bool creditMemo = false;
    QString creditMemoNo; // txtCreditMemo
};

struct Checked
{
    Refusal refusal = Refusal::None;
    Money amount;
    qint32 checkNo = 0;
};

// The checks in the order the user meets them; the first that fails wins.
// An amount that is a number too large to hold is reported as above the
// balance due, which the caller looks up for the message.
Checked checkPayForm(const PayForm &form);

// Plain digits with an optional sign and decimals, whatever their size.
bool looksNumeric(const QString &text);
// A check number as the 32-bit field stores it: a whole number from 0 to
// 2147483647.
std::optional<qint32> checkNumber(const QString &text);

QString message(Refusal refusal, qint64 invoice = 0, Money balanceDue = Money());

} // namespace PaymentRules
