/*
 * Checks Dates: parsing month/day/year text with a two-digit year resolved against a given today,
 * writing that short form and ISO dates, and reading ISO dates. For writing and for ISO reading,
 * the expected result is whatever QDate itself gives for the same date or text. Dates must
 * therefore agree with Qt row for row, across ordinary and edge years and invalid input.
 */
#include "data/dates.h"

#include <QTest>

class tst_Dates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void roundTrip();
    // Written and read directly for speed, exactly as Qt would.
    void textAsQtWritesIt_data();
    void textAsQtWritesIt();
    void isoAsQtWritesIt_data();
    void isoAsQtWritesIt();
    void isoAsQtReadsIt_data();
    void isoAsQtReadsIt();
};

void tst_Dates::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");

    // With today in 2026, these rows place a two-digit year in the hundred years ending twenty
    // after today, 1947 to 2046. So 46 gives 2046 and 47 gives 1947.
    const QDate today(2026, 12, 12);
    QTest::newRow("this year") << "01/15/26" << today << QDate(2026, 1, 15);
    QTest::newRow("last century") << "01/15/03" << today << QDate(2003, 1, 15);
    QTest::newRow("twenty years ahead") << "06/30/46" << today << QDate(2046, 6, 30);
    QTest::newRow("past the window reads as last century")
        << "06/30/47" << today << QDate(1947, 6, 30);
    // With today in 2030 the span ends in 2050, so 47 gives 2047.
    QTest::newRow("window moves with today")
        << "06/30/47" << QDate(2030, 1, 1) << QDate(2047, 6, 30);
    QTest::newRow("one digit month and day") << "1/5/26" << today << QDate(2026, 1, 5);
    // Two or four year digits are read; three are refused.
    QTest::newRow("four digit year") << "12/31/1999" << today << QDate(1999, 12, 31);
    QTest::newRow("leap day") << "02/29/24" << today << QDate(2024, 2, 29);
    QTest::newRow("impossible day") << "02/30/26" << today << QDate();
    QTest::newRow("not a leap year") << "02/29/26" << today << QDate();
    QTest::newRow("month 13") << "13/01/26" << today << QDate();
    QTest::newRow("three digit year") << "01/01/026" << today << QDate();
    QTest::newRow("letters") << "ab/cd/ef" << today << QDate();
    QTest::newRow("empty") << "" << today << QDate();
    QTest::newRow("no slashes") << "011503" << today << QDate();
}

void tst_Dates::parse()
{
    QFETCH(QString, text);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    const auto d = Dates::parse(text, today);
    // value_or turns a refused parse into an invalid QDate so it can be compared with the expected
    // column.
    QCOMPARE(d.value_or(QDate()), expected);
}

void tst_Dates::roundTrip()
{
    const QDate d(2003, 1, 5);
    // Month and day are padded to two digits and the year cut to its last two.
    QCOMPARE(Dates::toText(d), QStringLiteral("01/05/03"));
    QCOMPARE(Dates::toIso(d), QStringLiteral("2003-01-05"));
    QCOMPARE(Dates::fromIso(QStringLiteral("2003-01-05")).value(), d);
    QVERIFY(!Dates::fromIso(QStringLiteral("2003-02-30")));
    // An invalid date is written as empty text.
    QCOMPARE(Dates::toText(QDate()), QString());
}

void tst_Dates::textAsQtWritesIt_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("2003") << QDate(2003, 1, 5);
    QTest::newRow("end of a century") << QDate(1999, 12, 31);
    QTest::newRow("year 2000") << QDate(2000, 2, 29);
    QTest::newRow("year 5") << QDate(5, 7, 9);
    QTest::newRow("year 10000") << QDate(10000, 3, 1);
    // Years 5, 10000 and one before year 1 test the two-digit form where the year has fewer or
    // more digits than usual.
    QTest::newRow("before year 1") << QDate(-44, 3, 15);
}

void tst_Dates::textAsQtWritesIt()
{
    QFETCH(QDate, date);
    QCOMPARE(Dates::toText(date), date.toString(QStringLiteral("MM/dd/yy")));
}

void tst_Dates::isoAsQtWritesIt_data()
{
    // Reuses the rows above, which also add the date column, then adds years with three and four
    // digits and an invalid date.
    textAsQtWritesIt_data();
    QTest::newRow("year 999") << QDate(999, 11, 30);
    QTest::newRow("year 9999") << QDate(9999, 12, 31);
    QTest::newRow("no date") << QDate();
}

void tst_Dates::isoAsQtWritesIt()
{
    QFETCH(QDate, date);
    QCOMPARE(Dates::toIso(date), date.toString(Qt::ISODate));
}

void tst_Dates::isoAsQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a day") << "2024-06-30";
    QTest::newRow("leap day") << "2024-02-29";
    QTest::newRow("no leap day") << "2023-02-29";
    QTest::newRow("month 13") << "2024-13-01";
    QTest::newRow("day 0") << "2024-01-00";
    QTest::newRow("year 0") << "0000-01-01";
    QTest::newRow("with a time") << "2024-06-30T10:00:00";
    QTest::newRow("slashes") << "2024/06/30";
    QTest::newRow("short month") << "2024-6-30";
    QTest::newRow("letters") << "2024-0a-30";
    QTest::newRow("empty") << "";
    QTest::newRow("US form") << "06/30/2024";
}

void tst_Dates::isoAsQtReadsIt()
{
    QFETCH(QString, text);
    const QDate qt = QDate::fromString(text, Qt::ISODate);
    // When Qt can't read a text it gives an invalid QDate, so fromIso must then return nothing.
    QCOMPARE(Dates::fromIso(text).value_or(QDate()), qt);
}

QTEST_APPLESS_MAIN(tst_Dates)
#include "tst_dates.moc"
