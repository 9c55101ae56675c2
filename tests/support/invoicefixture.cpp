/*
 * Collects an invoice's header, line and payment rows in memory as field lists and writes them
 * only when add is called. The constructor seeds the header with the invoice number and customer.
 * Each setter appends one more header field and returns the same object for chaining. line and
 * payment build whole rows that repeat the number, and payments also repeat the customer. add
 * writes header, then lines, then payments, either on a new handle in its own transaction or on a
 * handle the caller already holds.
 */
#include "support/invoicefixture.h"

#include <cmath>

namespace Fixtures {

Invoice::Invoice(qint64 number, QStringView custId) : m_number(number), m_custId(custId.toString())
{
    m_header = {{QStringLiteral("CustInv"), number}, {QStringLiteral("CustID"), m_custId}};
}

// Appends rather than replaces, so naming a field twice leaves both pairs in the header.
Invoice &Invoice::set(const QString &field, SqlValue value)
{
    m_header.emplace_back(field, std::move(value));
    return *this;
}

Invoice &Invoice::date(QDate invDate)
{
    return set(QStringLiteral("InvDate"), invDate);
}

Invoice &Invoice::custPO(const QString &po)
{
    return set(QStringLiteral("CustPO"), po);
}

Invoice &Invoice::terms(const QString &terms)
{
    return set(QStringLiteral("Terms"), terms);
}

Invoice &Invoice::tax(Money salesTax)
{
    return set(QStringLiteral("SalesTax"), salesTax);
}

Invoice &Invoice::freight(Money frt)
{
    return set(QStringLiteral("Frt"), frt);
}

Invoice &Invoice::downPay(Money downPrePay)
{
    return set(QStringLiteral("DownPrePay"), downPrePay);
}

Invoice &Invoice::total(Money total)
{
    return set(QStringLiteral("Total"), total);
}

Invoice &Invoice::paid(bool paid)
{
    return set(QStringLiteral("Paid"), paid);
}

Invoice &Invoice::postDate(QDate date)
{
    return set(QStringLiteral("PostDate"), date);
}

Invoice &Invoice::line(QStringView itemNo, QStringView descp, double qty, Money price)
{
    // The quantity must be one the stored form accepts, and the assert stops debug builds
    // otherwise. The line total is Money::product of the price and that parsed quantity, not of
    // the raw double.
    const auto q = Quantity::fromStored(qty);
    Q_ASSERT(q);
    return line(itemNo, descp, qty, price, Money::product(price, *q));
}

Invoice &Invoice::line(QStringView itemNo, QStringView descp, double qty, Money price,
                       Money subTotal, bool paid)
{
    m_lines.push_back({{QStringLiteral("CustInv"), m_number},
                       {QStringLiteral("ItemNo"), itemNo.toString() + u' '},
                       {QStringLiteral("Descp"), descp.toString()},
                       {QStringLiteral("Qty"), qty},
                       {QStringLiteral("Price"), price},
                       {QStringLiteral("subTotal"), subTotal},
                       {QStringLiteral("Paid"), paid}});
    return *this;
}

Invoice &Invoice::payment(Money amount, QDate payDate, bool paid)
{
    m_payments.push_back({{QStringLiteral("CustInv"), m_number},
                          {QStringLiteral("CustID"), m_custId},
                          {QStringLiteral("AmtPaid"), amount},
                          {QStringLiteral("PayDate"), payDate},
                          {QStringLiteral("Paid"), paid}});
    return *this;
}

void Invoice::add() const
{
    // commit is reached only after every insert made by add(db) has returned.
    Database db = Database::open();
    Transaction tx(db);
    add(db);
    tx.commit();
}

void Invoice::add(Database &db) const
{
    // The header row goes in before the lines and payments that carry its number.
    db.insertRecord(QStringLiteral("ARINVOICE"), m_header);
    for (const Fields &line : m_lines)
        db.insertRecord(QStringLiteral("ARINVDETAIL"), line);
    for (const Fields &payment : m_payments)
        db.insertRecord(QStringLiteral("AmountPaid"), payment);
}

} // namespace Fixtures
