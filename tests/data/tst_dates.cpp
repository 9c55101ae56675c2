#include "data/dates.h"

#include <QTest>

class tst_Dates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void roundTrip();
};

void tst_Dates::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");

    const QDate today(2026, 12, 12);
    QTest::newRow("this year") << "01/15/26" << today << QDate(2026, 1, 15);
    QTest::newRow("last century") << "01/15/03" << today << QDate(2003, 1, 15);
    QTest::newRow("twenty years ahead") << "06/30/46" << today << QDate(2046, 6, 30);
    QTest::newRow("past the window reads as last century")
        << "06/30/47" << today << QDate(1947, 6, 30);
    QTest::newRow("window moves with today")
        << "06/30/47" << QDate(2030, 1, 1) << QDate(2047, 6, 30);
    QTest::newRow("one digit month and day") << "1/5/26" << today << QDate(2026, 1, 5);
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
    QCOMPARE(d.value_or(QDate()), expected);
}

void tst_Dates::roundTrip()
{
    const QDate d(2003, 1, 5);
    QCOMPARE(Dates::toText(d), QStringLiteral("01/05/03"));
    QCOMPARE(Dates::toIso(d), QStringLiteral("2003-01-05"));
    QCOMPARE(Dates::fromIso(QStringLiteral("2003-01-05")).value(), d);
    QVERIFY(!Dates::fromIso(QStringLiteral("2003-02-30")));
    QCOMPARE(Dates::toText(QDate()), QString());
}

QTEST_APPLESS_MAIN(tst_Dates)
#include "tst_dates.moc"
