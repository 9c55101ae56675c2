/*
 * Exercises Database, Query, Transaction and DatabaseFile against a real database file. The tests
 * cover creation with starter rows, and refusal of a wrong password or a file that is not a
 * database without changing a byte. They also cover conversion of typed text to each field's type,
 * key matching, error kinds, and transactions. The last group covers reuse of compiled statements
 * across queries, handles and statement checks. A new ProgramFixture is made in init before each
 * test and dropped in cleanup. Database::open with no arguments opens the fixture's file, and the
 * fixture's value, count and rows helpers read back what was written.
 */
#include "data/database.h"
#include "data/programdir.h"
#include "data/schema.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

namespace {

// Gives the SHA-256 of the whole file, or an empty array when the file can't be opened for
// reading.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class tst_Database : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Resetting the fixture in cleanup ends it before the next test's init makes another.
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fx.reset(); }

    void missingFileIsCreatedWithStarterRows();
    void existingFileIsKept();
    void leftoverHalfMadeFilesAreCleared();
    void refusedFileIsLeftUnchanged_data();
    void refusedFileIsLeftUnchanged();
    void unsetFlagsReadNo();
    void fieldsByNameOrPosition();
    void missingValueReadsEmpty();
    void quantitiesReadAsPlainNumbers();
    void readingWithoutARowIsNoCurrentRecord();
    void textConvertsToFieldType_data();
    void textConvertsToFieldType();
    void unconvertibleTextOnUpdateKeepsValue();
    void keysIgnoreTrailingBlanks();
    void duplicateKeyIsRefused();
    void tooLongTextIsRefused();
    void transactionRollsBackWithoutCommit();
    void failedStatementInTransactionLeavesNothing();
    void severalHandlesAtOnce();
    void quotesAreData();
    void keptStatementsServeEachQueryAlone();
    void queryOutlivingItsHandleStillEnds();
    void statementCheckSeesKeptStatementsAgain();
    void keptStatementColumnsFollowTheTable_data();
    void keptStatementColumnsFollowTheTable();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Database::missingFileIsCreatedWithStarterRows()
{
    // The fixture starts with no database file here, so open itself must make it.
    QVERIFY(!QFile::exists(m_fx->databasePath()));
    Database db = Database::open();
    QVERIFY(QFile::exists(m_fx->databasePath()));
    // COLLATE NOCASE matches each schema table name in any letter case.
    for (const Schema::Table &t : Schema::tables()) {
        QVERIFY2(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' "
                                          "AND name=? COLLATE NOCASE"),
                           {t.name}) == 1,
                 qPrintable(t.name));
    }
    // Both counter tables must start with exactly one row holding 0, checked by value and by row
    // count.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT * FROM CREATEINVNUM")), QStringLiteral("0"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT * FROM CUSTCOUNT")), QStringLiteral("0"));
    QCOMPARE(m_fx->count(QStringLiteral("CREATEINVNUM")), 1);
    QCOMPARE(m_fx->count(QStringLiteral("CUSTCOUNT")), 1);
    const auto terms = m_fx->rows(QStringLiteral("SELECT Terms FROM InvTerms"));
    QVERIFY(terms.contains(QStringList{QStringLiteral("Net 30")}));
    QVERIFY(terms.contains(QStringList{QStringLiteral("Due on receipt")}));
    const auto types = m_fx->rows(QStringLiteral("SELECT InvType FROM InventoryType"));
    QVERIFY(types.contains(QStringList{QStringLiteral("Part")}));
    QVERIFY(types.contains(QStringList{QStringLiteral("Labor")}));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_fx->dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("quorvo-e.mdb")});
}

void tst_Database::leftoverHalfMadeFilesAreCleared()
{
    // One left by a copy stopped while making the file an hour ago goes;
    // one being made right now by another copy stays.
    const QString old = m_fx->dir() + QStringLiteral("/.quorvo-e.mdb.new-0badf00d");
    const QString fresh = m_fx->dir() + QStringLiteral("/.quorvo-e.mdb.new-12345678");
    for (const QString &path : {old, fresh}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::ReadWrite));
    // Only the hour-old modification time sets the first file apart from the second.
    QVERIFY(oldFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                QFileDevice::FileModificationTime));
    oldFile.close();
    // Open alone must clear the old file; the handle it returns is dropped at once.
    Database::open();
    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(fresh));
}

void tst_Database::existingFileIsKept()
{
    {
        // The inner scope closes this handle before the file is opened again.
        Database db = Database::open();
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum = 41"));
    }
    Database again = Database::open();
    QCOMPARE(again.scalar(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")), 41);
    // Creating over an existing file leaves it alone.
    DatabaseFile::create(m_fx->databasePath(), DatabaseFile::password());
    QCOMPARE(Database::open().scalar(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")), 41);
}

void tst_Database::refusedFileIsLeftUnchanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    // The expected DbError kind is kept as an int and compared as one.
    QTest::addColumn<int>("kind");

    QTest::newRow("wrong password")
        << QByteArray() << QStringLiteral("guess") << int(DbError::Kind::WrongPassword);
    QTest::newRow("empty password")
        << QByteArray() << QString() << int(DbError::Kind::WrongPassword);
    QTest::newRow("text file") << QByteArray("Dear customer,\nthis is not a database.\n")
                               << DatabaseFile::password() << int(DbError::Kind::NotADatabase);
    QTest::newRow("random bytes") << QByteArray(8192, '\x5a') << DatabaseFile::password()
                                  << int(DbError::Kind::NotADatabase);
    // QByteArray("") is empty but not null, so this row writes a zero-byte file instead of
    // building a database.
    QTest::newRow("empty file") << QByteArray("") << DatabaseFile::password()
                                << int(DbError::Kind::NotADatabase);
}

void tst_Database::refusedFileIsLeftUnchanged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(int, kind);

    const QString path = m_fx->databasePath();
    // A null content array builds a real database with one changed counter, to be opened with the
    // row's wrong or empty password. Any other content is written raw over the path.
    if (content.isNull()) {
        Database::open().execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum = 9"));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Digest and size are taken after the file is in place, so any write made by the refused open
    // shows as a difference.
    const QByteArray before = fileDigest(path);
    const auto sizeBefore = QFileInfo(path).size();
    try {
        Database::open(path, password);
        // Reached only if open returned without throwing.
        QFAIL("the file was accepted");
    } catch (const DbError &e) {
        QCOMPARE(int(e.kind()), kind);
        // The message must contain the database file's name.
        QVERIFY2(e.message().contains(QStringLiteral("quorvo-e.mdb")), qPrintable(e.message()));
    }
    QCOMPARE(fileDigest(path), before);
    QCOMPARE(QFileInfo(path).size(), sizeBefore);
}

void tst_Database::unsetFlagsReadNo()
{
    Database db = Database::open();
    // Printed and Paid are not given. The check uses "= 0", which a SQL null would not satisfy, so
    // they must read as 0.
    db.insertRecord(QStringLiteral("ARINVOICE"), {{QStringLiteral("CustInv"), 42},
                                                  {QStringLiteral("Total"), Money::fromUnits(10)}});
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM ARINVOICE WHERE Printed = 0 AND Paid = 0")),
        1);
}

void tst_Database::fieldsByNameOrPosition()
{
    Database db = Database::open();
    // Table and field names are given in lower case and still reach Company. The state lands in
    // the fourth column, read below at position 3.
    db.insertRecord(QStringLiteral("company"),
                    {{QStringLiteral("CompName"), QStringLiteral("Acme")},
                     {QStringLiteral("compstate"), QStringLiteral("NY")}});
    Query q = db.query(QStringLiteral("SELECT * FROM Company"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("Acme"));
    QCOMPARE(q.text(3), QStringLiteral("NY"));
    // Lookup by field name ignores case.
    QCOMPARE(q.text(u"COMPNAME"), QStringLiteral("Acme"));
    QVERIFY(!q.next());
}

void tst_Database::missingValueReadsEmpty()
{
    Database db = Database::open();
    // Only the key is set, so the text, money and date fields stay unset. Each reads as empty
    // text, and money() gives a default Money.
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("ALY-1")}});
    Query q = db.query(QStringLiteral("SELECT CustName, CreditLimit, PostDate FROM Customer"));
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QString());
    QCOMPARE(q.text(1), QString());
    QCOMPARE(q.text(2), QString());
    QCOMPARE(q.money(1), Money());
}

void tst_Database::quantitiesReadAsPlainNumbers()
{
    Database db = Database::open();
    // Qty is given as text. The whole number must read back as 2 with no decimal part, and 1.5 as
    // it was.
    db.insertRecord(QStringLiteral("ARINVDETAIL"),
                    {{QStringLiteral("CustInv"), 1}, {QStringLiteral("Qty"), QStringLiteral("2")}});
    db.insertRecord(
        QStringLiteral("ARINVDETAIL"),
        {{QStringLiteral("CustInv"), 2}, {QStringLiteral("Qty"), QStringLiteral("1.5")}});
    // Ordering by CustInv fixes the row order for the comparison.
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT Qty FROM ARINVDETAIL ORDER BY CustInv")),
             (QList<QStringList>{{QStringLiteral("2")}, {QStringLiteral("1.5")}}));
}

void tst_Database::readingWithoutARowIsNoCurrentRecord()
{
    Database db = Database::open();
    Query q = db.query(QStringLiteral("SELECT * FROM Customer"));
    QVERIFY(!q.next());
    try {
        // The table is empty and next() returned false, so reading a field must throw
        // NoCurrentRecord rather than return empty text.
        q.text(0);
        QFAIL("read a field of an empty result");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::NoCurrentRecord);
    }
}

void tst_Database::textConvertsToFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // as Query::text shows it; empty: left unset

    QTest::newRow("money") << "CreditLimit"
                           << "1500"
                           << "1500";
    // 250.50 is stored as a number and shows as 250.5.
    QTest::newRow("money decimals") << "CreditLimit"
                                    << "250.50"
                                    << "250.5";
    QTest::newRow("money not a number") << "CreditLimit"
                                        << "lots"
                                        << "";
    // Twenty digits is past 9223372036854775807, the largest 64-bit value, so the field is left
    // unset.
    QTest::newRow("money beyond 64 bits") << "CreditLimit"
                                          << "99999999999999999999"
                                          << "";
    // A flag shows as True or False. 1 sets it, while 0 and text that is not a number both leave
    // it False.
    QTest::newRow("flag 1") << "CreditHold"
                            << "1"
                            << "True";
    QTest::newRow("flag 0") << "CreditHold"
                            << "0"
                            << "False";
    QTest::newRow("flag letters") << "CreditHold"
                                  << "maybe"
                                  << "False";
    // Dates go in and come out in month/day/two-digit-year form. February 30 is refused and the
    // field stays unset.
    QTest::newRow("date") << "PostDate"
                          << "12/12/26"
                          << "12/12/26";
    QTest::newRow("impossible date") << "PostDate"
                                     << "02/30/26"
                                     << "";
    // Text fields keep blanks, quotes and accented letters exactly as typed.
    QTest::newRow("text kept as typed") << "CustName"
                                        << " O'Brien & Søn "
                                        << " O'Brien & Søn ";
}

void tst_Database::textConvertsToFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Database db = Database::open();
    // CustID is set in every row so the record has its key; only the tested field varies.
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("ALY-1")}, {field, typed}});
    // The field name is put into the text with %1 because a column name can't be a bound value.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT %1 FROM Customer").arg(field)), stored);
}

void tst_Database::unconvertibleTextOnUpdateKeepsValue()
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Inventory"),
                    {{QStringLiteral("ItemNo"), QStringLiteral("P1")},
                     {QStringLiteral("ItemPrice1"), QStringLiteral("12.5")}});
    // One update sets two fields. The price text that won't convert is skipped and the price keeps
    // 12.5, while the description in the same call is still written.
    db.updateRecord(QStringLiteral("Inventory"),
                    {{QStringLiteral("ItemPrice1"), QStringLiteral("twelve")},
                     {QStringLiteral("ItemDescp"), QStringLiteral("Widget")}},
                    QStringLiteral("ItemNo = ?"), {QStringLiteral("P1")});
    QCOMPARE(m_fx->rows(QStringLiteral("SELECT ItemPrice1, ItemDescp FROM Inventory")),
             (QList<QStringList>{{QStringLiteral("12.5"), QStringLiteral("Widget")}}));
}

void tst_Database::keysIgnoreTrailingBlanks()
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Inventory"),
                    {{QStringLiteral("ItemNo"), QStringLiteral("P1")},
                     {QStringLiteral("ItemDescp"), QStringLiteral("Widget")}});
    db.insertRecord(QStringLiteral("Customer"),
                    {{QStringLiteral("CustID"), QStringLiteral("ALY-7")}});
    // Both lookups add one trailing blank to a key stored without it and must still match, for an
    // item number and a customer ID alike.
    QCOMPARE(m_fx->value(QStringLiteral("SELECT ItemDescp FROM Inventory WHERE ItemNo = ?"),
                         {QStringLiteral("P1 ")}),
             QStringLiteral("Widget"));
    QCOMPARE(m_fx->value(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE CustID = ?"),
                         {QStringLiteral("ALY-7 ")}),
             QStringLiteral("1"));
}

void tst_Database::duplicateKeyIsRefused()
{
    Database db = Database::open();
    db.insertRecord(QStringLiteral("Inventory"),
                    {{QStringLiteral("ItemNo"), QStringLiteral("P1")}});
    try {
        // This key differs from the stored one only by a trailing blank, so it counts as the same
        // key and is refused as a Constraint error.
        db.insertRecord(QStringLiteral("Inventory"),
                        {{QStringLiteral("ItemNo"), QStringLiteral("P1 ")}});
        QFAIL("a second P1 was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Constraint);
        QCOMPARE(e.message(), QStringLiteral("A record with this key already exists."));
        // The statement that failed goes with the error, not into the message.
        QVERIFY2(e.statement().startsWith(QLatin1String("INSERT INTO Inventory")),
                 qPrintable(e.statement()));
    }
    // The refused insert added nothing; only the first row remains.
    QCOMPARE(m_fx->count(QStringLiteral("Inventory")), 1);
}

void tst_Database::tooLongTextIsRefused()
{
    Database db = Database::open();
    // A three-letter state is longer than CustState accepts. The insert throws and leaves no row.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db.insertRecord(QStringLiteral("Customer"),
                                 {{QStringLiteral("CustState"), QStringLiteral("NYC")}}));
    QCOMPARE(m_fx->count(QStringLiteral("Customer")), 0);
}

void tst_Database::transactionRollsBackWithoutCommit()
{
    Database db = Database::open();
    {
        // Leaving this scope without commit rolls the update back, so the counter still reads 0.
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum = 5"));
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")), 0);
    {
        Transaction tx(db);
        db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum = 6"));
        tx.commit();
    }
    // Once committed, the value is seen even through a new handle opened afterwards.
    QCOMPARE(Database::open().scalar(QStringLiteral("SELECT LastInvNum FROM CREATEINVNUM")), 6);
}

void tst_Database::failedStatementInTransactionLeavesNothing()
{
    Database db = Database::open();
    int statements = 0;
    // The hook receives each statement's text and may throw. Counting only INSERTs lets the first
    // counted insert pass and throws on the second, so the failure lands inside the transaction
    // after an earlier insert.
    Database::setStatementHook([&](const QString &sql) {
        if (sql.startsWith(QStringLiteral("INSERT")) && ++statements == 2)
            throw DbError(DbError::Kind::Io, QStringLiteral("injected"));
    });
    try {
        // The exception leaves the try block before commit, so tx is destroyed uncommitted while
        // the stack unwinds.
        Transaction tx(db);
        db.insertRecord(QStringLiteral("ARINVOICE"), {{QStringLiteral("CustInv"), 1}});
        db.insertRecord(QStringLiteral("ARINVDETAIL"), {{QStringLiteral("CustInv"), 1}});
        tx.commit();
        QFAIL("the injected failure did not happen");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("injected"));
    }
    // The hook is set on Database itself, not on this handle, and captures statements by
    // reference. It is therefore cleared before the test returns.
    Database::setStatementHook(nullptr);
    // Neither table holds a row: the earlier insert was rolled back along with the failed one.
    QCOMPARE(m_fx->count(QStringLiteral("ARINVOICE")), 0);
    QCOMPARE(m_fx->count(QStringLiteral("ARINVDETAIL")), 0);
}

void tst_Database::severalHandlesAtOnce()
{
    Database a = Database::open();
    Database b = Database::open();
    {
        // This query is destroyed mid-read at the end of the scope, before b writes.
        Query reading = a.query(QStringLiteral("SELECT Terms FROM InvTerms"));
        QVERIFY(reading.next());
    }
    b.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum = 3"));
    // Handle a sees the write made through handle b.
    QCOMPARE(a.scalar(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")), 3);
}

void tst_Database::quotesAreData()
{
    Database db = Database::open();
    // The name holds a quote, a closing bracket and a second statement. Cut to 30 characters, it
    // must be stored as a value, and finding the row by it shows the table is still there.
    const QString name = QStringLiteral("O'Brien'); DROP TABLE Customer; --");
    db.insertRecord(QStringLiteral("Customer"), {{QStringLiteral("CustID"), QStringLiteral("ON-1")},
                                                 {QStringLiteral("CustName"), name.left(30)}});
    QCOMPARE(m_fx->value(QStringLiteral("SELECT CustID FROM Customer WHERE CustName = ?"),
                         {name.left(30)}),
             QStringLiteral("ON-1"));
}

// The same text asked again reuses its compiled statement: each use must
// see only its own values, even while an earlier use is still reading, and
// a statement given back mid-read must not keep the file locked.
void tst_Database::keptStatementsServeEachQueryAlone()
{
    Database db = Database::open();
    const QString sql =
        QStringLiteral("SELECT Terms FROM InvTerms WHERE Terms <> ? ORDER BY Terms");
    const QStringList all = db.texts(QStringLiteral("SELECT Terms FROM InvTerms ORDER BY Terms"));
    // At least two terms are needed so that the two reads below return different first rows.
    QVERIFY(all.size() >= 2);

    // Excluding the first term, outer's first row is the second term.
    Query outer = db.query(sql, {all.at(0)});
    QVERIFY(outer.next());
    QCOMPARE(outer.text(0), all.at(1));
    {
        // Same text while the first is mid-read: a statement of its own.
        Query inner = db.query(sql, {all.at(1)});
        // Inner excludes the second term instead, so its first row is the first term.
        QVERIFY(inner.next());
        QCOMPARE(inner.text(0), all.at(0));
    }
    QCOMPARE(outer.text(0), all.at(1)); // the first read goes on undisturbed
    // Reassigning outer ends its old read. A value that matches no term lets every term through,
    // in order.
    outer = db.query(sql, {QStringLiteral("none of them")});
    QStringList read;
    while (outer.next())
        read << outer.text(0);
    QCOMPARE(read, all);

    // Given back mid-read: another handle may still write.
    {
        // Destroyed after one row when this scope ends.
        Query partly = db.query(sql, {all.at(0)});
        QVERIFY(partly.next());
    }
    Database other = Database::open();
    // A short busy timeout makes the write fail quickly, instead of waiting, if the abandoned read
    // still held the file. The longer timeout is restored right after.
    Database::setBusyTimeout(200);
    other.execute(QStringLiteral("UPDATE CUSTCOUNT SET LastCustNum = 7"));
    Database::setBusyTimeout(5000);
    QCOMPARE(db.scalar(QStringLiteral("SELECT LastCustNum FROM CUSTCOUNT")), 7);

    // Many different texts: the oldest kept ones make room; every answer stays right.
    for (int i = 0; i < 200; ++i)
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 + ?").arg(i), {qint64(1)}), i + 1);
    // Each of the 200 texts gets i + 1 from its bound 1; SELECT 7 + ? gives 8. After them, the
    // first text still returns every term but the one it excludes.
    QCOMPARE(db.texts(sql, {all.at(0)}), all.mid(1));
}

void tst_Database::queryOutlivingItsHandleStillEnds()
{
    // The optional lets the query outlive the scope of the handle that made it.
    std::optional<Query> q;
    {
        Database db = Database::open();
        q.emplace(db.query(QStringLiteral("SELECT Terms FROM InvTerms")));
        QVERIFY(q->next());
    }
    q.reset(); // the statement ends after its handle closed: no crash, no leak
    // A new handle on the same file still works after the query ended late.
    Database db = Database::open();
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM InvTerms")).value_or(0) > 0);
}

// A statement kept from before a check was set must not slip past it.
void tst_Database::statementCheckSeesKeptStatementsAgain()
{
    Database db = Database::open();
    int asked = 0;
    // Both checks take the SQLite authorizer's arguments. allow passes everything, while denyReads
    // counts its calls through the context pointer and denies column reads.
    const auto allow = [](void *, int, const char *, const char *, const char *, const char *) {
        return SQLITE_OK;
    };
    const auto denyReads = [](void *context, int action, const char *, const char *, const char *,
                              const char *) {
        ++*static_cast<int *>(context);
        return action == SQLITE_READ ? SQLITE_DENY : SQLITE_OK;
    };
    // A check has been in place before (a report ran), so setting the next
    // one compiles nothing again by itself.
    db.setStatementCheck(allow, nullptr);
    db.setStatementCheck(nullptr, nullptr);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Customer");
    QVERIFY(db.scalar(sql).has_value()); // now kept, compiled without a check

    // SQLite consults an authorizer only while compiling a statement. The throw, with asked above
    // zero, shows the kept statement was compiled again under the new check.
    db.setStatementCheck(denyReads, &asked);
    QVERIFY_THROWS_EXCEPTION(DbError, db.scalar(sql));
    QVERIFY(asked > 0);
    // Once the check is cleared, the same text runs again; the denial did not stick to the kept
    // statement.
    db.setStatementCheck(nullptr, nullptr);
    QVERIFY(db.scalar(sql).has_value());
}

// A kept statement's column names and types are read once; a change to the
// table it reads compiles it again, and what it selects is read again.
void tst_Database::keptStatementColumnsFollowTheTable_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("unchanged") << QStringList() << QStringList{"Code", "Opened"}
                               << QStringList{"TEXT", "DATE"};
    // The existing row has no value in the added column, but the column still shows in names and
    // types.
    QTest::newRow("a column added")
        << QStringList{"ALTER TABLE Probe ADD COLUMN Limit_ CURRENCY"}
        << QStringList{"Code", "Opened", "Limit_"} << QStringList{"TEXT", "DATE", "CURRENCY"};
    QTest::newRow("a column renamed")
        << QStringList{"ALTER TABLE Probe RENAME COLUMN Opened TO Started"}
        << QStringList{"Code", "Started"} << QStringList{"TEXT", "DATE"};
    // The new table needs a row because columns() requires next() to succeed. Its type is declared
    // as lower-case boolean and is expected back as BOOLEAN.
    QTest::newRow("the table made anew")
        << QStringList{"DROP TABLE Probe", "CREATE TABLE Probe (Code TEXT, Paid boolean)",
                       "INSERT INTO Probe VALUES ('A', 1)"}
        << QStringList{"Code", "Paid"} << QStringList{"TEXT", "BOOLEAN"};
}

void tst_Database::keptStatementColumnsFollowTheTable()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, names);
    QFETCH(QStringList, types);
    Database db = Database::open();
    // Probe is created anew in every run, so each change starts from Code TEXT and Opened DATE.
    db.execute(QStringLiteral("CREATE TABLE Probe (Code TEXT, Opened DATE)"));
    db.execute(QStringLiteral("INSERT INTO Probe VALUES ('A', '2026-01-02')"));
    const QString sql = QStringLiteral("SELECT * FROM Probe");
    // Runs the same text every time, so the second call gets the kept statement rather than a new
    // one.
    const auto columns = [&](QStringList &readNames, QStringList &readTypes) {
        Query q = db.query(sql);
        QVERIFY(q.next());
        readNames.clear();
        readTypes.clear();
        for (int i = 0; i < q.columnCount(); ++i) {
            readNames << q.columnName(i);
            readTypes << q.declaredType(i);
        }
    };
    QStringList readNames, readTypes;
    columns(readNames, readTypes); // compiled and kept
    QCOMPARE(readNames, (QStringList{"Code", "Opened"}));
    // Each change runs through the same handle that keeps the statement.
    for (const QString &statement : change)
        db.execute(statement);
    columns(readNames, readTypes); // the kept statement again
    QCOMPARE(readNames, names);
    QCOMPARE(readTypes, types);
    // Looking up the lower-cased last name must give its position in the changed table, so names
    // are read again too. For example, limit_ is found at 2 once the column is added.
    QCOMPARE(db.query(sql).indexOf(names.last().toLower()), int(names.size()) - 1);
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
