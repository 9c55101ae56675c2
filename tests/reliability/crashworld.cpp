/*
 * Builds the invoices the crash tests write and checks afterwards that a file holding them is
 * whole. createInvoice and editInvoice turn a line count and a 32-bit seed into a draft through
 * shapeOf and draftOf, so the same pair always gives the same amounts, and the header's Comm
 * records the line count. problems runs the engine's integrity check on its own connection, then
 * checks the counter tables, orphan rows, and each invoice against its lines and payments. It
 * gathers every fault as text instead of stopping at the first one.
 */
#include "crashworld.h"

#include "data/session.h"

#include "data/database.h"
#include "data/invoicestore.h"
#include "data/programdir.h"

#include "data/pg/pgconnection.h"

#include <QFileInfo>

namespace CrashWorld {

// The number is written in decimal after a four-character prefix; problems strips exactly those
// four characters with substr(CustID, 5), so the two must change together.
QString customerId(qint64 number)
{
    return QStringLiteral("CRA-%1").arg(number);
}

namespace {

// Line amounts and their sum are kept together, so a header total built from this always equals
// the sum of its lines.
struct Shape
{
    std::vector<Money> amounts;
    Money total;
};

// Each line takes the seed shifted four more bits, modulo 20000, plus 100 cents, so every line
// lies between 1.00 and 200.99. Example: seed 0x35 with 2 lines gives 53+100 = 153 cents, then
// 3+100 = 103 cents, for a total of 256 cents.
Shape shapeOf(int lines, quint32 seed)
{
    Shape s;
    for (int i = 0; i < lines; ++i) {
        const Money amount = Money::fromCents(100 + qint64((seed >> (i * 4)) % 20000));
        s.amounts.push_back(amount);
        s.total = s.total + amount;
    }
    return s;
}

// problems rebuilds this same text from the stored line count, so an invoice whose lines were cut
// or doubled no longer matches its header.
QString comm(int lines)
{
    return QStringLiteral("lines=%1").arg(lines);
}

// Dates, terms and the one item are fixed, and only the customer, line count and amounts vary.
// Each line has quantity 1 with both money fields set to its amount, so the lines' subtotals add
// up to d.total.
InvoiceStore::Draft draftOf(const QString &custId, int lines, quint32 seed)
{
    const Shape shape = shapeOf(lines, seed);
    InvoiceStore::Draft d;
    d.custId = custId;
    d.invDate = QDate(2026, 1, 15);
    d.terms = QStringLiteral("Net 30");
    d.total = shape.total;
    d.comm = comm(lines);
    d.postDate = QDate(2026, 1, 15);
    for (const Money amount : shape.amounts)
        d.lines.push_back({ItemNo::parse(u"P-100"), QStringLiteral("Widget"),
                           Quantity::fromUnits(1), amount, amount, std::nullopt});
    return d;
}

} // namespace

// Returns 0 when the store hands back no number; the invoices mode of crashchild treats that as a
// failed create and exits.
qint64 createInvoice(Session &session, const QString &custId, int lines, quint32 seed)
{
    const auto result = InvoiceStore(session).createInvoice(draftOf(custId, lines, seed));
    return result.number ? result.number->value() : 0;
}

// The number must belong to an existing invoice, because it is dereferenced as given. The draft
// carries an empty customer, and only its lines and amounts come from the seed.
void editInvoice(Session &session, qint64 number, int lines, quint32 seed)
{
    InvoiceStore::Draft d = draftOf(QString(), lines, seed);
    InvoiceStore(session).saveInvoiceEdit(*InvoiceNumber::fromValue(number), d);
}

// Uses its own Database, not a session, and picks at random among unpaid invoices that have no
// AmountPaid row. Returns 0 when none qualifies.
qint64 anyUnpaidWithoutPayments()
{
    Database db = Database::open();
    return db
        .scalar(QStringLiteral("SELECT CustInv FROM ARINVOICE i WHERE Paid=0 AND NOT EXISTS "
                               "(SELECT 1 FROM AmountPaid p WHERE p.CustInv=i.CustInv) "
                               "ORDER BY random() LIMIT 1"))
        .value_or(0);
}

QStringList problems()
{
    QStringList out;
    const bool server = Pg::isUrl(ProgramDir::databasePath());
    // A missing file is reported on its own and before Database::open, which would otherwise make
    // a new empty one.
    if (!server && !QFileInfo::exists(ProgramDir::databasePath()))
        return {QStringLiteral("the database file is gone")};
    try {
        Database db = Database::open();
        {
            // (A server keeps its own files whole.)
            Query q = db.query(server ? QStringLiteral("SELECT 'ok'")
                                      : QStringLiteral("PRAGMA integrity_check"));
            // integrity_check yields a single 'ok' row when the file is whole, and otherwise one
            // row per problem, each of which is kept. The server's constant query adds nothing.
            while (q.next()) {
                if (q.text(0) != QLatin1String("ok"))
                    out << QStringLiteral("integrity: ") + q.text(0);
            }
        }
        // A query that yields no value counts as 0.
        const auto one = [&](const QString &sql) { return db.scalar(sql).value_or(0); };
        if (one(QStringLiteral("SELECT COUNT(*) FROM CREATEINVNUM")) != 1)
            out << QStringLiteral("CREATEINVNUM does not hold one row");
        if (one(QStringLiteral("SELECT COUNT(*) FROM CUSTCOUNT")) != 1)
            out << QStringLiteral("CUSTCOUNT does not hold one row");
        const qint64 counter = one(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM"));
        const qint64 highest = one(
            QStringLiteral("SELECT MAX(n) FROM (SELECT MAX(CustInv) AS n FROM ARINVOICE UNION ALL "
                           "SELECT MAX(CustInv) FROM ARINVDETAIL UNION ALL SELECT MAX(CustInv) "
                           "FROM AmountPaid) AS m"));
        // The counter must reach the highest invoice number in any of the three tables, or the
        // next create would reuse a number. Example: counter 1040 with a payment row for 1041 is
        // reported.
        if (counter < highest)
            out << QStringLiteral("invoice counter %1 below invoice %2").arg(counter).arg(highest);
        const qint64 customers = one(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT"));
        // Position 5 skips the CRA- prefix, so CRA-17 gives 17. Only customers made by customerId
        // take part.
        const qint64 highestCustomer =
            one(QStringLiteral("SELECT MAX(CAST(substr(CustID, 5) AS INTEGER)) FROM Customer WHERE "
                               "CustID LIKE 'CRA-%'"));
        if (customers < highestCustomer)
            out << QStringLiteral("customer counter %1 below customer %2")
                       .arg(customers)
                       .arg(highestCustomer);
        const qint64 orphanLines =
            one(QStringLiteral("SELECT COUNT(*) FROM ARINVDETAIL d WHERE NOT EXISTS "
                               "(SELECT 1 FROM ARINVOICE i WHERE i.CustInv=d.CustInv)"));
        // Any line whose header is gone means a delete or create was cut between its tables.
        if (orphanLines > 0)
            out << QStringLiteral("%1 invoice lines without their invoice").arg(orphanLines);
        // Delete All leaves the partial payments of the invoices it removes;
        // nothing leaves a settling payment behind.
        const qint64 orphanPaid =
            one(QStringLiteral("SELECT COUNT(*) FROM AmountPaid p WHERE Paid<>0 AND NOT EXISTS "
                               "(SELECT 1 FROM ARINVOICE i WHERE i.CustInv=p.CustInv)"));
        if (orphanPaid > 0)
            out << QStringLiteral("%1 settling payments without their invoice").arg(orphanPaid);
        const qint64 noCustomer =
            one(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE i WHERE NOT EXISTS "
                               "(SELECT 1 FROM Customer c WHERE c.CustID=i.CustID)"));
        if (noCustomer > 0)
            out << QStringLiteral("%1 invoices without their customer").arg(noCustomer);

        // Returns one row per invoice, with its line count, line sum, lines whose paid flag
        // differs, total paid, and payments flagged as settling.
        Query q = db.query(QStringLiteral(
            "SELECT i.CustInv, i.Comm, i.Total, i.Paid, "
            "(SELECT COUNT(*) FROM ARINVDETAIL d WHERE d.CustInv=i.CustInv), "
            "(SELECT COALESCE(SUM(subTotal),0) FROM ARINVDETAIL d WHERE d.CustInv=i.CustInv), "
            "(SELECT COUNT(*) FROM ARINVDETAIL d WHERE d.CustInv=i.CustInv AND d.Paid<>i.Paid), "
            "(SELECT COALESCE(SUM(AmtPaid),0) FROM AmountPaid p WHERE p.CustInv=i.CustInv), "
            "(SELECT COUNT(*) FROM AmountPaid p WHERE p.CustInv=i.CustInv AND p.Paid<>0) "
            "FROM ARINVOICE i"));
        // Stops at 20 problems, counting those already found above, so a badly broken file gives a
        // short report.
        while (q.next() && out.size() < 20) {
            const qint64 inv = q.integer(0);
            const QString shape = q.text(1);
            const qint64 total = q.integer(2);
            const bool paid = q.integer(3) != 0;
            const qint64 lines = q.integer(4);
            const qint64 lineSum = q.integer(5);
            const qint64 linesOtherFlag = q.integer(6);
            const qint64 paidSum = q.integer(7);
            const qint64 settling = q.integer(8);
            const auto bad = [&](const QString &what) {
                out << QStringLiteral("invoice %1: %2").arg(inv).arg(what);
            };
            // Comm holds the line count written at create or edit time, so a mismatch shows lines
            // were lost or added without the header.
            if (shape != QStringLiteral("lines=%1").arg(lines))
                bad(QStringLiteral("%1 lines stored, header says %2").arg(lines).arg(shape));
            if (lineSum != total)
                bad(QStringLiteral("lines add up to %1, total %2").arg(lineSum).arg(total));
            if (linesOtherFlag > 0)
                bad(QStringLiteral("lines disagree with the invoice's paid flag"));
            if (paidSum > total)
                bad(QStringLiteral("paid %1 above total %2").arg(paidSum).arg(total));
            // An invoice is paid exactly when its payments reach its total. Example: a total of
            // 500 with 300 paid must have Paid=0, and 500 paid must have Paid set.
            if (paid != (paidSum == total))
                bad(QStringLiteral("paid flag %1 with %2 of %3 paid")
                        .arg(paid)
                        .arg(paidSum)
                        .arg(total));
            // A paid invoice carries exactly one settling payment, and an unpaid one carries none.
            if (settling != (paid ? 1 : 0))
                bad(QStringLiteral("%1 settling payments, paid flag %2").arg(settling).arg(paid));
        }
    } catch (const DbError &e) {
        // A data-layer error becomes one more entry, so the caller still gets everything found
        // before it.
        out << QStringLiteral("data layer: ") + e.message();
    }
    return out;
}

} // namespace CrashWorld
