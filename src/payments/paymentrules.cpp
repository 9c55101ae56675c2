/*
 * Words each refusal of Pay for the user, and tells whether text looks like a number apart from
 * whether Money can hold it.
 */
#include "payments/paymentrules.h"

#include <QRegularExpression>

namespace PaymentRules {

bool looksNumeric(const QString &text)
{
    if (Money::parse(text))
        return true;
    // Optional spaces and sign around digits with an optional point, or a point then digits: "12",
    // "-3." and " .5 " match, while "1e3" and "1,000" do not.
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return digits.match(text).hasMatch();
}

QString message(Refusal refusal, qint64 invoice, Money balanceDue)
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::NoInvoice:
        return QStringLiteral("Please double click the list box for the invoice you wish to pay!");
    case Refusal::CheckNoNotNumber:
        return QStringLiteral("Only numbers are allowed in the Check # box");
    case Refusal::NoCustomer:
        return QStringLiteral("Please select a Customer!");
    case Refusal::NoAmount:
        return QStringLiteral("Please select an invoice to pay!");
    case Refusal::NoPaymentNumber:
        return QStringLiteral("Please enter a Check Or Credit Memo number!");
    case Refusal::CheckNoOutOfRange:
        return QStringLiteral("The Check # must be a whole number from 0 to 2147483647.");
    case Refusal::AmountNotNumber:
        return QStringLiteral("Please enter the amount as a number, for example 40.00.");
    case Refusal::AmountNotAboveZero:
        return QStringLiteral("The amount must be more than 0.00.");
    // The balance with two decimals, then the invoice: 40 due on invoice 1002 reads "balance due
    // of 40.00 on invoice 1002".
    case Refusal::AmountAboveBalance:
        return QStringLiteral("The amount is more than the balance due of %1 on invoice %2.")
            .arg(balanceDue.toFixed2())
            .arg(invoice);
    case Refusal::InvoiceNotFound:
        return QStringLiteral("Invoice %1 is no longer an open invoice of this customer. "
                              "Nothing was recorded.")
            .arg(invoice);
    }
    // Reached only by a value outside the listed refusals.
    return QString();
}

} // namespace PaymentRules
