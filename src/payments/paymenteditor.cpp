/*
 * Holds the payment being written and judges it. choose and forgetInvoice set or clear the invoice
 * together with the balance read with it, and setAmountText parses the amount box on each change.
 * check applies the Pay rules in a fixed order, and the first failure decides the refusal. Once
 * nothing is refused, post builds the store record, and message words a refusal from PaymentRules.
 */
#include "payments/paymenteditor.h"

void PaymentEditor::choose(const PaymentStore::InvoiceBalance &balance)
{
    m_invoice = balance.custInv;
    m_balanceDue = balance.balanceDue();
}

void PaymentEditor::forgetInvoice()
{
    m_invoice.reset();
    m_balanceDue.reset();
}

void PaymentEditor::setAmountText(const QString &text)
{
    m_amountText = text;
    m_amount = Money::parse(text);
    // Text that looks numeric but that Money cannot hold, such as too many digits, is kept apart
    // from text that is no number at all.
    m_amountLooksNumeric = m_amount || PaymentRules::looksNumeric(text);
}

bool PaymentEditor::paysInFull() const
{
    // A balance of 40.00 and an amount of 40.00 give true; a zero amount is never in full, even on
    // a zero balance.
    return m_invoice && m_balanceDue && m_amount && *m_amount > Money() &&
           *m_amount == *m_balanceDue;
}

PaymentEditor::Refusal PaymentEditor::check(const Form &form) const
{
    if (!m_invoice)
        return Refusal::NoInvoice;
    if (!PaymentRules::looksNumeric(form.checkNo))
        return Refusal::CheckNoNotNumber;
    if (!form.customer)
        return Refusal::NoCustomer;
    // Compared as text: an empty box or exactly "0.00" means no amount, while other spellings of
    // zero reach AmountNotAboveZero later.
    if (m_amountText.isEmpty() || m_amountText == QLatin1String("0.00"))
        return Refusal::NoAmount;
    // Each kind of payment needs its own number; a hidden box does not count.
    if (form.creditMemo) {
        if (form.creditMemoNo.trimmed().isEmpty())
            return Refusal::NoPaymentNumber;
    } else {
        const auto checkNo = CheckNumber::parse(form.checkNo);
        if (!checkNo)
            return Refusal::CheckNoOutOfRange;
        if (checkNo->isNone())
            return Refusal::NoPaymentNumber;
    }
    if (!m_amountLooksNumeric)
        return Refusal::AmountNotNumber;
    // A numeric-looking amount that Money cannot hold is refused by its sign:
    // "-99999999999999999999" gives AmountNotAboveZero, and the same digits without the sign give
    // AmountAboveBalance.
    if (!m_amount) // digits beyond what money holds
        return m_amountText.trimmed().startsWith(QLatin1Char('-')) ? Refusal::AmountNotAboveZero
                                                                   : Refusal::AmountAboveBalance;
    if (*m_amount <= Money())
        return Refusal::AmountNotAboveZero;
    return Refusal::None;
}

PaymentStore::PaymentPost PaymentEditor::post(const Form &form, QDate payDate) const
{
    // Callers must run check() first; post() itself still fills in defaults for anything missing.
    Q_ASSERT(check(form) == Refusal::None);
    PaymentStore::PaymentPost p;
    p.custId = form.customer ? form.customer->text() : QString();
    p.amount = m_amount.value_or(Money());
    p.payDate = payDate;
    p.creditMemo = form.creditMemo;
    if (!form.creditMemo) {
        if (const auto checkNo = CheckNumber::parse(form.checkNo))
            p.checkNo = checkNo->value();
    }
    p.creditMemoNo = form.creditMemoNo;
    return p;
}

QString PaymentEditor::message(Refusal refusal, std::optional<Money> balanceDue) const
{
    // A balance given by the store wins over the one read at choose; with neither, the text uses
    // zero.
    return PaymentRules::message(refusal, m_invoice ? m_invoice->value() : 0,
                                 balanceDue.value_or(m_balanceDue.value_or(Money())));
}
