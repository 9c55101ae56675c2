#pragma once

#include "data/money.h"

#include <QString>

// The refusals of the Pay button and their messages (PaymentEditor makes
// the checks).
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

// Plain digits with an optional sign and decimals, whatever their size.
bool looksNumeric(const QString &text);
QString message(Refusal refusal, qint64 invoice = 0, Money balanceDue = Money());

} // namespace PaymentRules
