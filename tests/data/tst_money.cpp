/*
 * Table-driven tests pin Money, a fixed-point amount whose raw integer carries four decimal
 * places, so 12.50 is 125000. They also pin the free helpers isNumericText and formatMoneyText.
 * Parsing, two-decimal display, plain display, conversion from a double and overflow each have
 * their own table or slot, run once per row. Rounding differs by path: parsing rounds a fifth
 * decimal half to even, while toFixed2 rounds to cents half away from zero.
 */
#include "data/money.h"

#include <QTest>

class tst_Money : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void fixed2_data();
    void fixed2();
    void plainText_data();
    void plainText();
    void fromDouble_data();
    void fromDouble();
    void formatMoneyText_data();
    void formatMoneyText();
    void overflowIsRefused();
};

void tst_Money::parse_data()
{
    QTest::addColumn<QString>("text");
    // ok says whether the text is money at all; raw is compared only when it is.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    // Four decimals means the raw value is the amount times 10000: 150 gives 1500000 and .25 gives
    // 2500.
    QTest::newRow("whole") << "150" << true << qint64(1500000);
    QTest::newRow("two decimals") << "12.50" << true << qint64(125000);
    QTest::newRow("blanks around") << "  7.5 " << true << qint64(75000);
    QTest::newRow("leading point") << ".25" << true << qint64(2500);
    QTest::newRow("trailing point") << "3." << true << qint64(30000);
    QTest::newRow("negative") << "-0.125" << true << qint64(-1250);
    QTest::newRow("plus sign") << "+2" << true << qint64(20000);
    // A fifth decimal of exactly 5 goes to the even neighbour: 0.00005 lies between raw 0 and 1
    // and goes to 0, 0.00015 between 1 and 2 goes to 2. Any digit after it, as in 0.000051, tips
    // it up to 1.
    QTest::newRow("five decimals half to even down") << "0.00005" << true << qint64(0);
    QTest::newRow("five decimals half to even up") << "0.00015" << true << qint64(2);
    QTest::newRow("five decimals above half") << "0.000051" << true << qint64(1);
    QTest::newRow("negative half to even") << "-0.00015" << true << qint64(-2);
    // The extremes are exactly the qint64 limits read with four decimals; one unit more, in the
    // next row, must be refused rather than wrap.
    QTest::newRow("largest") << "922337203685477.5807" << true
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-922337203685477.5808" << true
                              << std::numeric_limits<qint64>::min();
    QTest::newRow("beyond 64 bits") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("far beyond 64 bits") << "99999999999999999999999" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blanks") << "   " << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("only sign") << "-" << false << qint64(0);
    QTest::newRow("only point") << "." << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    // Grouping commas are refused, so "1,000" is not one thousand.
    QTest::newRow("grouping") << "1,000" << false << qint64(0);
}

void tst_Money::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    // isNumericText must agree with Money::parse on every row of this table.
    QCOMPARE(isNumericText(text), ok);
    if (ok)
        QCOMPARE(m->raw(), raw);
}

void tst_Money::fixed2_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    // Raw 1250 is 0.125; toFixed2 rounds half away from zero, giving 0.13, and -1250 gives -0.13.
    QTest::newRow("0.125 half away from zero") << qint64(1250) << "0.13";
    QTest::newRow("37.5") << qint64(375000) << "37.50";
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("below one") << qint64(500) << "0.05";
    QTest::newRow("0.124") << qint64(1240) << "0.12";
    QTest::newRow("negative half") << qint64(-1250) << "-0.13";
    // Raw -40 is -0.004, which rounds to zero and shows with no minus sign.
    QTest::newRow("negative small") << qint64(-40) << "0.00";
    // No thousands separators: raw 12345678900 shows as 1234567.89.
    QTest::newRow("no grouping") << qint64(12345678900) << "1234567.89";
    QTest::newRow("2.63") << qint64(26300) << "2.63";
    QTest::newRow("negative whole") << qint64(-1234500) << "-123.45";
    QTest::newRow("ten") << qint64(100000) << "10.00";
    // 9223372036854775800 is the largest whole-cent raw below the qint64 top, and it still formats
    // as 922337203685477.58.
    QTest::newRow("largest in cents") << qint64(9223372036854775800) << "922337203685477.58";
}

void tst_Money::fixed2()
{
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(Money::fromRaw(raw).toFixed2(), text);
}

void tst_Money::plainText_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    // toPlainText keeps only significant decimals: 250.50 loses its zero, 150 its point, and 0.125
    // keeps all three.
    QTest::newRow("12.5") << qint64(125000) << "12.5";
    QTest::newRow("150") << qint64(1500000) << "150";
    QTest::newRow("37.5") << qint64(375000) << "37.5";
    QTest::newRow("250.50") << qint64(2505000) << "250.5";
    QTest::newRow("0.125") << qint64(1250) << "0.125";
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("-1.5") << qint64(-15000) << "-1.5";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808";
}

void tst_Money::plainText()
{
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(Money::fromRaw(raw).toPlainText(), text);
    // Each plain text parses back to the same raw value, so toPlainText loses nothing, even at the
    // qint64 minimum.
    QCOMPARE(Money::parse(text)->raw(), raw);
}

void tst_Money::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("cents");
    // Tax of one line: quantity 1, price 2.50, rate 5 %.
    QTest::newRow("2.50 at 5%") << 1 * 2.5 * 5 / 100 << qint64(1250) << "0.13";
    QTest::newRow("100 at 6.5%") << 100 * 6.5 / 100 << qint64(65000) << "6.50";
    // Raw 1 here, against raw 0 when the text 0.00005 is parsed, shows fromDouble works from the
    // double's value rather than from decimal text.
    QTest::newRow("double just above a half rounds up") << 0.00005 << qint64(1) << "0.00";
    QTest::newRow("tax rate 0") << 0.0 << qint64(0) << "0.00";
    QTest::newRow("negative") << -3.33335 << qint64(-33333) << "-3.33";
}

void tst_Money::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    QFETCH(QString, cents);
    const auto m = Money::fromDouble(value);
    // Every row here expects fromDouble to give a value.
    QVERIFY(m);
    QCOMPARE(m->raw(), raw);
    QCOMPARE(m->toFixed2(), cents);
}

void tst_Money::formatMoneyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    // Empty text and text that is not a number pass through unchanged; numbers get two decimals,
    // rounded as toFixed2 rounds, so 0.125 becomes 0.13.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("not a number unchanged") << "abc"
                                            << "abc";
    QTest::newRow("whole") << "10"
                           << "10.00";
    QTest::newRow("0") << "0"
                       << "0.00";
    QTest::newRow("half away") << "0.125"
                               << "0.13";
}

void tst_Money::formatMoneyText()
{
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    // The leading :: reaches the free function formatMoneyText rather than this slot of the same
    // name.
    QCOMPARE(::formatMoneyText(text), formatted);
}

void tst_Money::overflowIsRefused()
{
    const Money top = Money::fromRaw(std::numeric_limits<qint64>::max());
    // Addition, multiplication and negation throw std::overflow_error instead of wrapping; the
    // qint64 minimum has no positive counterpart to negate to.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, top + Money::fromRaw(1));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, top.times(2));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                             -Money::fromRaw(std::numeric_limits<qint64>::min()));
    // fromUnits takes whole units and fromCents hundredths, so 100 minus 0.01 shows as 99.99.
    QCOMPARE((Money::fromUnits(100) - Money::fromCents(1)).toFixed2(), QStringLiteral("99.99"));
}

// QTEST_APPLESS_MAIN builds main with no application object.
QTEST_APPLESS_MAIN(tst_Money)
#include "tst_money.moc"
