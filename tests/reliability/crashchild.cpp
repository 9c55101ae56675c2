// A stand-in for a running copy of the program: it calls the same data
// functions the windows call, on the program directory given, so a test can
// kill it at any moment or run two of it against one file.
//
//   crashchild DIR SEED chaos        random writes until killed
//   crashchild DIR SEED customers N  N new customers (number, then record)
//   crashchild DIR SEED payments N   N payments of 1.00 on the open invoices
//   crashchild DIR SEED invoices N   N invoices for the first customer
//
// Every committed action is written to stdout at once ("ok ..."), and the
// action about to start as "begin ...", so the test knows what a kill cut.
#include "crashworld.h"

#include "data/customerstore.h"
#include "data/database.h"
#include "data/maintenancestore.h"
#include "data/paymentstore.h"
#include "data/pg/pgconnection.h"
#include "data/programdir.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // Straight to the pipe: nothing may wait in a buffer when the kill comes.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

QRandomGenerator rng;

// The copy's one session on its file, as the program keeps it.
Session &session()
{
    static Session s;
    return s;
}

qint64 newCustomer()
{
    const auto number = CustomerStore(session()).nextCustomerNumber();
    if (!number)
        return 0;
    CustomerStore::CustomerRecord c;
    c.custId = CrashWorld::customerId(*number);
    c.name = QStringLiteral("Crash Customer %1").arg(*number);
    c.address = QStringLiteral("1 Main St");
    c.city = QStringLiteral("Springfield");
    c.state = QStringLiteral("IL");
    c.zip = QStringLiteral("62701");
    c.phone = QStringLiteral("555-0100");
    CustomerStore(session()).create(c, QDate(2026, 1, 15));
    return *number;
}

QString anyCustomer()
{
    Database &db = session().db();
    Query q = db.query(QStringLiteral("SELECT CustID FROM Customer ORDER BY random() LIMIT 1"));
    return q.next() ? q.text(0) : QString();
}

struct Open
{
    qint64 custInv = 0;
    QString custId;
};

Open anyOpenInvoice()
{
    Database &db = session().db();
    Query q = db.query(QStringLiteral(
        "SELECT CustInv, CustID FROM ARINVOICE WHERE Paid=0 ORDER BY random() LIMIT 1"));
    if (!q.next())
        return {};
    return {q.integer(0), q.text(1)};
}

qint64 anyInvoice()
{
    Database &db = session().db();
    return db.scalar(QStringLiteral("SELECT CustInv FROM ARINVOICE ORDER BY random() LIMIT 1"))
        .value_or(0);
}

// Pays all that is due or a part of it; the amount in cents, 0 when nothing was posted.
qint64 pay(const Open &inv, bool inFull)
{
    const auto number = InvoiceNumber::fromValue(inv.custInv);
    if (!number)
        return 0;
    const auto balance = PaymentStore(session()).invoiceBalance(*number);
    if (!balance || balance->balanceDue() <= Money())
        return 0;
    Money amount = balance->balanceDue();
    if (!inFull && amount > Money::fromCents(1))
        amount = Money::fromCents(1 + qint64(rng.bounded(quint32(amount.raw() / 100 - 1))));
    PaymentStore::PaymentPost p;
    p.custId = inv.custId;
    p.amount = amount;
    p.payDate = QDate(2026, 2, 1);
    p.checkNo = qint32(rng.bounded(100000));
    const auto result = PaymentStore(session()).postPayment(*number, p);
    if (result.outcome != PaymentStore::PostResult::Outcome::Posted)
        return 0;
    return amount.raw() / 100;
}

void chaosStep()
{
    const int roll = int(rng.bounded(100));
    if (roll < 28) {
        QString cust = anyCustomer();
        if (cust.isEmpty()) {
            say(QStringLiteral("begin customer"));
            say(QStringLiteral("ok customer %1").arg(newCustomer()));
            return;
        }
        const int lines = 1 + int(rng.bounded(4));
        say(QStringLiteral("begin create"));
        const qint64 number = CrashWorld::createInvoice(session(), cust, lines, rng.generate());
        say(QStringLiteral("ok create %1").arg(number));
    } else if (roll < 56) {
        const Open inv = anyOpenInvoice();
        if (inv.custInv == 0)
            return;
        say(QStringLiteral("begin pay"));
        const qint64 cents = pay(inv, rng.bounded(2) == 0);
        say(QStringLiteral("ok pay %1 %2").arg(inv.custInv).arg(cents));
    } else if (roll < 66) {
        say(QStringLiteral("begin customer"));
        say(QStringLiteral("ok customer %1").arg(newCustomer()));
    } else if (roll < 72) {
        const qint64 number = CrashWorld::anyUnpaidWithoutPayments();
        if (number == 0)
            return;
        say(QStringLiteral("begin edit"));
        CrashWorld::editInvoice(session(), number, 1 + int(rng.bounded(4)), rng.generate());
        say(QStringLiteral("ok edit %1").arg(number));
    } else if (roll < 82) {
        const qint64 number = anyInvoice();
        if (number == 0)
            return;
        say(QStringLiteral("begin deleteone"));
        MaintenanceStore(session()).deleteInvoice(*InvoiceNumber::fromValue(number));
        say(QStringLiteral("ok deleteone %1").arg(number));
    } else if (roll < 92) {
        say(QStringLiteral("begin deleteall"));
        MaintenanceStore(session()).deleteAllPaid();
        say(QStringLiteral("ok deleteall"));
    } else {
        say(QStringLiteral("begin compact"));
        MaintenanceStore(session()).compact();
        say(QStringLiteral("ok compact"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: crashchild DIR SEED chaos|customers N|payments N\n");
        return 2;
    }
    // A program directory, or the URL of books on a database server.
    const QString where = QString::fromLocal8Bit(argv[1]);
    if (Pg::isUrl(where))
        ProgramDir::setDatabaseFile(where);
    else
        ProgramDir::setPath(where);
    rng.seed(quint32(std::strtoul(argv[2], nullptr, 10)));
    const QByteArray mode = argv[3];
    const int count = argc > 4 ? std::atoi(argv[4]) : 0;
    try {
        Database::open(); // made here when missing, before the test's clock starts
        say(QStringLiteral("ready"));
        if (mode == "chaos") {
            for (;;)
                chaosStep();
        } else if (mode == "customers") {
            for (int i = 0; i < count; ++i)
                say(QStringLiteral("ok customer %1").arg(newCustomer()));
        } else if (mode == "invoices") {
            const QString cust = anyCustomer();
            for (int i = 0; i < count; ++i) {
                const qint64 number =
                    CrashWorld::createInvoice(session(), cust, 1 + i % 3, rng.generate());
                if (number == 0)
                    return 6;
                say(QStringLiteral("ok create %1").arg(number));
            }
        } else if (mode == "payments") {
            for (int i = 0; i < count; ++i) {
                const Open inv = anyOpenInvoice();
                if (inv.custInv == 0)
                    return 4;
                PaymentStore::PaymentPost p;
                p.custId = inv.custId;
                p.amount = Money::fromUnits(1);
                p.payDate = QDate(2026, 2, 1);
                p.checkNo = 1;
                if (PaymentStore(session())
                        .postPayment(*InvoiceNumber::fromValue(inv.custInv), p)
                        .outcome != PaymentStore::PostResult::Outcome::Posted)
                    return 5;
                say(QStringLiteral("ok pay %1 100").arg(inv.custInv));
            }
        } else {
            return 2;
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "data layer: %s\n", e.what());
        return e.kind() == DbError::Kind::Busy ? 3 : 1;
    }
    return 0;
}
