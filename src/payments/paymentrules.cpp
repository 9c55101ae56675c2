#include "payments/paymentrules.h"

#include <QRegularExpression>

#include <limits>

namespace PaymentRules {

bool looksNumeric(const QString &text)
{
    if (Money::parse(text))
        return true;
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return digits.match(text).hasMatch();
}

std::optional<qint32> checkNumber(const QString &text)
{
    const auto value = Money::parse(text);
    if (!value || value->raw() % Money::Scale != 0)
        return std::nullopt;
    const qint64 whole = value->raw() / Money::Scale;
    if (whole < 0 || whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(whole);
}

Checked checkPayForm(const PayForm &form)
{
    Checked out;
    const auto refuse = [&](Refusal r) {
        out.refusal = r;
        return out;
    };
    if (form.invoiceNumber.trimmed().isEmpty())
        return refuse(Refusal::NoInvoice);
    if (!looksNumeric(form.checkNo))
        return refuse(Refusal::CheckNoNotNumber);
    if (form.custId.isEmpty())
        return refuse(Refusal::NoCustomer);
    if (form.amount.isEmpty() || form.amount == QLatin1String("0.00"))
        return refuse(Refusal::NoAmount);
    // Each kind of payment needs its own number; a hidden box does not count.
    if (form.creditMemo) {
        if (form.creditMemoNo.trimmed().isEmpty())
            return refuse(Refusal::NoPaymentNumber);
    } else {
        const auto n = Money::parse(form.checkNo);
        if (n && n->isZero())
            return refuse(Refusal::NoPaymentNumber);
        const auto checkNo = checkNumber(form.checkNo);
        if (!checkNo)
            return refuse(Refusal::CheckNoOutOfRange);
        out.checkNo = *checkNo;
    }
    if (!looksNumeric(form.amount))
        return refuse(Refusal::AmountNotNumber);
    const auto amount = Money::parse(form.amount);
    if (!amount) // digits beyond what money holds
        return refuse(form.amount.trimmed().startsWith(QLatin1Char('-'))
                          ? Refusal::AmountNotAboveZero
                          : Refusal::AmountAboveBalance);
    if (*amount <= Money())
        return refuse(Refusal::AmountNotAboveZero);
    out.amount = *amount;
    return out;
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
    case Refusal::AmountAboveBalance:
        return QStringLiteral("The amount is more than the balance due of %1 on invoice %2.")
            .arg(balanceDue.toFixed2())
            .arg(invoice);
    case Refusal::InvoiceNotFound:
        return QStringLiteral("Invoice %1 is no longer an open invoice of this customer. "
                              "Nothing was recorded.")
            .arg(invoice);
    }
    return QString();
}

} // namespace PaymentRules
