/*
 * Checks the demo-data generator end to end. initTestCase builds one file from fixed options (25
 * customers, 40 parts, 300 invoices, seed 7, a fixed today) in a temporary directory, and the
 * later tests reopen that file and check counts, counters, sums and payment rules with SQL. The
 * Summary that createFile returns supplies the line and payment counts, which the options do not
 * fix. sameSeedSameFile builds a second file from the same options and compares text dumps of its
 * rows. refusesExistingFile checks that createFile throws DbError on an existing path and leaves
 * that file's bytes alone.
 */
#include "data/database.h"
#include "demodata/demodata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class tst_DemoData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsAndCounters();
    void totalsAddUp();
    void paymentsFollowTheRules();
    void sameSeedSameFile();
    void refusesExistingFile();

private:
    // Opens its own Database on the given path and flattens every row into text, with each cell
    // followed by '|' and each row ended by a newline. Two files can then be compared as plain
    // strings; for example, the row (ACM-1, Acme) gives "ACM-1|Acme|\n".
    QString dump(const QString &path, const QString &sql);
    // Holds every file the tests create; QTemporaryDir removes it, with its contents, when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    // Kept after initTestCase so that sameSeedSameFile and refusesExistingFile call createFile
    // with exactly the same options.
    DemoData::Options m_options;
    DemoData::Summary m_summary;
};

QString tst_DemoData::dump(const QString &path, const QString &sql)
{
    Database db = Database::open(path, DatabaseFile::password());
    Query q = db.query(sql);
    QString out;
    while (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            out += q.text(i) + u'|';
        out += u'\n';
    }
    return out;
}

void tst_DemoData::initTestCase()
{
    m_options.customers = 25;
    m_options.parts = 40;
    m_options.invoices = 300;
    m_options.seed = 7;
    // A fixed today makes the generated dates independent of the clock, so the checks below can
    // use the literal '2026-06-30'.
    m_options.today = QDate(2026, 6, 30);
    m_path = m_dir.filePath(QStringLiteral("demo.mdb"));
    m_summary = DemoData::createFile(m_path, m_options);
}

void tst_DemoData::rowsAndCounters()
{
    Database db = Database::open(m_path, DatabaseFile::password());
    const auto count = [&](const char *sql) {
        // A query that yields no value gives -1, which never equals an expected count, so a
        // missing table or row fails instead of passing as 0.
        return db.scalar(QString::fromLatin1(sql)).value_or(-1);
    };
    QCOMPARE(count("SELECT count(*) FROM Customer"), 25);
    QCOMPARE(count("SELECT count(*) FROM Inventory"), 40);
    QCOMPARE(count("SELECT count(*) FROM ARINVOICE"), 300);
    QCOMPARE(count("SELECT count(*) FROM ARINVDETAIL"), m_summary.lines);
    QCOMPARE(count("SELECT count(*) FROM AmountPaid"), m_summary.payments);
    // Both counters must equal the number of rows created, and the highest invoice number must
    // equal the invoice counter.
    QCOMPARE(count("SELECT LastCustNum FROM CUSTCOUNT"), 25);
    QCOMPARE(count("SELECT LastInvNum FROM CREATEINVNUM"), 300);
    QCOMPARE(count("SELECT max(CustInv) FROM ARINVOICE"), 300);
    // The business's own record, once: a file that has one keeps it as it is.
    QCOMPARE(count("SELECT count(*) FROM COMPANY WHERE CompName <> ''"), 1);
    // addCompany returns false when a company record already exists, and the row count stays at 1.
    QVERIFY(!DemoData::addCompany(db));
    QCOMPARE(count("SELECT count(*) FROM COMPANY"), 1);
    QVERIFY(m_summary.creditMemos > 0);
    // Some invoices are paid but not all 300, so both the paid and the unpaid rules below have
    // rows to check.
    QVERIFY(m_summary.paidInvoices > 0 && m_summary.paidInvoices < 300);
    // Several years of dates, none after today.
    QCOMPARE(count("SELECT count(*) FROM ARINVOICE WHERE InvDate > '2026-06-30'"), 0);
    // Dates compare as text here; this orders correctly only because they are stored as
    // yyyy-mm-dd.
    QVERIFY(count("SELECT count(*) FROM ARINVOICE WHERE InvDate < '2023-01-01'") > 0);

    // IDs as the customer window builds them; line part numbers with one blank.
    const QRegularExpression idForm(QStringLiteral("^([A-Z&' ]|.)(..)-(\\d+)$"));
    Query q = db.query(QStringLiteral("SELECT CustID, CustName FROM Customer"));
    while (q.next()) {
        const QString name = q.text(1);
        // The ID starts with the first letter of the name and its last two letters, uppercased,
        // then a dash; for example "Acme Tools" gives "A" + "LS", so "ALS-". The pattern then
        // requires digits after the dash.
        const QString expected = (name.left(1) + name.right(2)).toUpper() + u'-';
        QVERIFY2(q.text(0).startsWith(expected), qPrintable(q.text(0) + u' ' + name));
        QVERIFY(idForm.match(q.text(0)).hasMatch());
    }
    // substr(x, -1) is the last character in SQLite, so every line's part number must end in a
    // blank and match an Inventory key exactly, blank included.
    QCOMPARE(count("SELECT count(*) FROM ARINVDETAIL d WHERE substr(d.ItemNo, -1) <> ' ' "
                   "OR NOT EXISTS (SELECT 1 FROM Inventory i WHERE i.ItemNo = d.ItemNo)"),
             0);
    // Every invoice must name a customer that exists.
    QCOMPARE(count("SELECT count(*) FROM ARINVOICE a WHERE NOT EXISTS "
                   "(SELECT 1 FROM Customer c WHERE c.CustID = a.CustID)"),
             0);
}

void tst_DemoData::totalsAddUp()
{
    Database db = Database::open(m_path, DatabaseFile::password());
    // Total = lines + tax + freight - down payment, and each line = qty x price in cents.
    QCOMPARE(
        db
            .scalar(QStringLiteral(
                "SELECT count(*) FROM ARINVOICE a WHERE Total <> SalesTax + Frt - DownPrePay + "
                "(SELECT sum(subTotal) FROM ARINVDETAIL d WHERE d.CustInv = a.CustInv)"))
            .value_or(-1),
        0);
    // A line fails if its stored subTotal is not a whole multiple of 100 in stored units, or if it
    // differs by more than 100 from Qty times Price rounded the way the query rounds it. The
    // tolerance allows one step of rounding.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVDETAIL WHERE subTotal % 100 <> 0 "
                                      "OR abs(subTotal - round(Qty * Price / 100.0) * 100) > 100"))
                 .value_or(-1),
             0);
    // Each kind of charge appears at least once, so the Total check above runs with freight, down
    // payment and tax that are not zero. A default of 0 makes a missing value fail.
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE Frt > 0")).value_or(0) >
            0);
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE DownPrePay > 0"))
                .value_or(0) > 0);
    QVERIFY(
        db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE SalesTax > 0")).value_or(0) >
        0);
}

void tst_DemoData::paymentsFollowTheRules()
{
    Database db = Database::open(m_path, DatabaseFile::password());
    // Each rule is a query that counts breaking rows, so it must give 0. The default of -1 fails
    // if no value comes back, and `what` names the broken rule in the failure message.
    const auto none = [&](const char *what, const char *sql) {
        QVERIFY2(db.scalar(QString::fromLatin1(sql)).value_or(-1) == 0, what);
    };
    none("paid invoices are paid in full",
         "SELECT count(*) FROM ARINVOICE a WHERE Paid=1 AND Total <> "
         "(SELECT coalesce(sum(AmtPaid),0) FROM AmountPaid p WHERE p.CustInv=a.CustInv)");
    none("unpaid invoices still owe something",
         "SELECT count(*) FROM ARINVOICE a WHERE Paid=0 AND Total <= "
         "(SELECT coalesce(sum(AmtPaid),0) FROM AmountPaid p WHERE p.CustInv=a.CustInv)");
    none("lines carry the invoice's Paid", "SELECT count(*) FROM ARINVDETAIL d JOIN ARINVOICE a ON "
                                           "a.CustInv=d.CustInv WHERE d.Paid<>a.Paid");
    // An invoice that is paid and has a nonzero total has exactly one payment row marked paid;
    // every other invoice has none, including a paid invoice whose total is 0.
    none("only the settling payment row is marked paid",
         "SELECT count(*) FROM ARINVOICE a WHERE "
         "(SELECT count(*) FROM AmountPaid p WHERE p.CustInv=a.CustInv AND p.Paid=1) <> "
         "(CASE WHEN a.Paid=1 AND a.Total<>0 THEN 1 ELSE 0 END)");
    // rowid gives insertion order, so the marked payment must be the last one inserted for its
    // invoice.
    none("a paid row is the latest",
         "SELECT count(*) FROM AmountPaid p WHERE p.Paid=1 AND EXISTS (SELECT 1 FROM AmountPaid q "
         "WHERE q.CustInv=p.CustInv AND q.rowid>p.rowid)");
    // IS NOT treats NULL as a value, so an invoice with payments but a NULL PayDate still counts
    // as a mismatch.
    none("the invoice shows the latest payment date",
         "SELECT count(*) FROM ARINVOICE a WHERE EXISTS (SELECT 1 FROM AmountPaid p WHERE "
         "p.CustInv=a.CustInv) AND PayDate IS NOT (SELECT PayDate FROM AmountPaid p WHERE "
         "p.CustInv=a.CustInv ORDER BY rowid DESC LIMIT 1)");
    none("payments fall between the invoice date and today",
         "SELECT count(*) FROM AmountPaid p JOIN ARINVOICE a ON a.CustInv=p.CustInv WHERE "
         "p.PayDate < a.InvDate OR p.PayDate > '2026-06-30'");
    // Credit memos are recognised only by a CustPO that starts with 'CM-'.
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE CustPO LIKE 'CM-%'"))
                .value_or(0) > 0);
    QVERIFY(
        db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE WHERE CheckNo > 0")).value_or(0) >
        0);
    // There must be an unpaid invoice that already has payments, so partial payments are
    // exercised.
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM ARINVOICE a WHERE Paid=0 AND EXISTS "
                                     "(SELECT 1 FROM AmountPaid p WHERE p.CustInv=a.CustInv)"))
                .value_or(0) > 0); // partly paid
}

void tst_DemoData::sameSeedSameFile()
{
    const QString other = m_dir.filePath(QStringLiteral("again.mdb"));
    DemoData::createFile(other, m_options);
    // Four tables are dumped in key or rowid order; identical text means the generator output
    // depends only on the options, including seed and today.
    for (const char *sql :
         {"SELECT * FROM Customer ORDER BY CustID", "SELECT * FROM ARINVOICE ORDER BY CustInv",
          "SELECT * FROM ARINVDETAIL ORDER BY rowid", "SELECT * FROM AmountPaid ORDER BY rowid"})
        QCOMPARE(dump(other, QString::fromLatin1(sql)), dump(m_path, QString::fromLatin1(sql)));
}

void tst_DemoData::refusesExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("keep.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // These bytes are not a database; after the refusal, the file must still hold exactly these
    // bytes.
    f.write("not yours");
    f.close();
    try {
        DemoData::createFile(path, m_options);
        QFAIL("an existing file was accepted");
    } catch (const DbError &e) {
        // The refusal is recognised by "already exists" in the error message, not by the error
        // type alone.
        QVERIFY(e.message().contains(QStringLiteral("already exists")));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not yours"));
}

// Runs under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(tst_DemoData)
#include "tst_demodata.moc"
