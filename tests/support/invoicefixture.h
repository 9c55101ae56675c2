#pragma once

#include "data/database.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace Fixtures {

// One stored invoice as a test wants it, built up and then written in one
// transaction: header, lines and payments. Only the fields a test names
// are written; the others stay as an insert leaves them (empty, flags No),
// so a test shows exactly what it relies on.
//
//     Fixtures::Invoice(1001, u"ACE-1").total(Money::fromUnits(100))
//         .line(u"P-100", u"Widget", 1, Money::fromUnits(100)).add();
class Invoice
{
public:
    Invoice(qint64 number, QStringView custId);

    // Any header field, for what the named setters below do not cover.
    Invoice &set(const QString &field, SqlValue value);
    Invoice &date(QDate invDate);
    Invoice &custPO(const QString &po);
    Invoice &terms(const QString &terms);
    Invoice &tax(Money salesTax);
    Invoice &freight(Money frt);
    Invoice &downPay(Money downPrePay);
    Invoice &total(Money total);
    Invoice &paid(bool paid = true);
    Invoice &postDate(QDate date);

    // A line as the invoice window stores it: the part number with its one
    // trailing blank, the line total = quantity × price unless given.
    Invoice &line(QStringView itemNo, QStringView descp, double qty, Money price);
    Invoice &line(QStringView itemNo, QStringView descp, double qty, Money price, Money subTotal,
                  bool paid = false);
    // A payment row (AmountPaid) for this invoice and its customer.
    Invoice &payment(Money amount, QDate payDate, bool paid = false);

    // Writes it into the program's file in one transaction; or through a
    // handle already open, inside whatever transaction its caller holds.
    void add() const;
    void add(Database &db) const;

private:
    qint64 m_number;
    QString m_custId;
    Fields m_header;
    std::vector<Fields> m_lines;
    std::vector<Fields> m_payments;
};

} // namespace Fixtures
