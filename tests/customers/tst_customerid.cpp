/*
 * Checks that CustomerId::make builds an ID from a name and a number. The ID is the first letter,
 * then the last two letters, all raised to upper case, then a dash and the number. Blanks around
 * the name are dropped first, and a name that is empty after that gives no ID.
 */
#include "data/keys.h"

#include <QTest>

class tst_CustomerId : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void make_data();
    void make();
};

void tst_CustomerId::make_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("id");

    // Traced: "Acme Supply" gives A, then the last two letters "ly" raised to LY, then -7.
    QTest::newRow("first and last two letters") << "Acme Supply" << qint64(7) << "ALY-7";
    // The first letter also begins the last two. So "Bo" gives B plus BO, and a single "x" gives X
    // plus X.
    QTest::newRow("two letters: first counts twice") << "Bo" << qint64(12) << "BBO-12";
    QTest::newRow("one letter") << "x" << qint64(3) << "XX-3";
    QTest::newRow("lower case is raised") << "acme supply" << qint64(1) << "ALY-1";
    QTest::newRow("blanks around the name are not letters")
        << "  Acme Supply  " << qint64(7) << "ALY-7";
    QTest::newRow("a blank inside the last two stays") << "Al B" << qint64(4) << "A B-4";
    QTest::newRow("quote") << "O'Brien's" << qint64(9) << "O'S-9";
    QTest::newRow("accented letters") << "Müller & Søn" << qint64(8) << "MØN-8";
    // A combining accent joins its base letter, so e with the acute mark counts as one last letter
    // and comes back composed and raised as É.
    QTest::newRow("accent typed as a separate mark is one letter")
        << QStringLiteral("Cafe\u0301") << qint64(2) << QStringLiteral("CF\u00C9-2");
    QTest::newRow("letter outside the basic plane is one letter")
        << QStringLiteral("\U0001D49Cbc\U0001D49C") << qint64(5)
        << QStringLiteral("\U0001D49CC\U0001D49C-5");
    QTest::newRow("sharp s keeps one letter") << "Strauß" << qint64(5) << "SUß-5";
    // The number is written in full with no padding, up to the largest 32-bit value.
    QTest::newRow("largest number") << "Acme Supply" << qint64(2147483647) << "ALY-2147483647";
    QTest::newRow("empty name gives no ID") << "" << qint64(1) << "";
    QTest::newRow("blanks only give no ID") << "   " << qint64(1) << "";
}

void tst_CustomerId::make()
{
    QFETCH(QString, name);
    QFETCH(qint64, number);
    QFETCH(QString, id);
    QCOMPARE(CustomerId::make(name, number), id);
}

QTEST_APPLESS_MAIN(tst_CustomerId)
#include "tst_customerid.moc"
