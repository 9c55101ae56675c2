/*
 * Checks the invoice arithmetic in InvoiceMath and the box texts kept by InvoiceTotals. The
 * lineTotal and lineTax rows pass quantity, price and rate strings straight to the static helpers.
 * Each script row replays add, remove, freight and down-payment steps against one InvoiceTotals
 * object, then reads its tax, freight, down payment and total texts. The script keeps its own
 * record of what each addLine call returned, because removeLine must be given that line's own
 * amount and tax. The last two tests start from load() with stored values instead of from added
 * lines.
 */
#include "invoicing/invoicetotals.h"

#include <QTest>

#include <vector>

// Each row plays a short script against the totals the way the invoice
// window drives them, then compares the four boxes.
//   T|N|O qty price [rate]  add a taxable / not taxable / Override Tax line
//   -i                      remove the i-th line added (its own amount and tax)
//   F text / D text         freight / down payment box now holds text
class tst_InvoiceTotals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives quantity and price as typed text and the total text expected back; an empty
    // or unparsable input yields an empty total, not 0.00.
    void lineTotal_data();
    void lineTotal();
    void lineTax_data();
    void lineTax();
    void script_data();
    void script();
    void loadedInvoiceTakesFreightOnce();
    void estimatedTaxNeverDrivesTaxBelowZero();
};

void tst_InvoiceTotals::lineTotal_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("total");
    QTest::newRow("12.5 x 3") << "3"
                              << "12.5"
                              << "37.50";
    QTest::newRow("fraction of a unit") << "2.5"
                                        << "4"
                                        << "10.00";
    // 3 × 1.3333 is 3.9999, which shows as 4.00 at two places.
    QTest::newRow("3.9999 shows 4.00") << "3"
                                       << "1.3333"
                                       << "4.00";
    // 1 × 0.125 lies exactly on half a cent, and 0.13 shows the tie goes away from zero, not to
    // the even 0.12.
    QTest::newRow("half a cent rounds away from zero") << "1"
                                                       << "0.125"
                                                       << "0.13";
    QTest::newRow("no quantity: empty") << ""
                                        << "12.5"
                                        << "";
    QTest::newRow("quantity not a number: empty") << "3x"
                                                  << "12.5"
                                                  << "";
    QTest::newRow("price not a number: empty") << "3"
                                               << "abc"
                                               << "";
    QTest::newRow("price empty: empty") << "3"
                                        << ""
                                        << "";
    // A negative quantity is accepted and gives a negative amount, here -1 × 5.
    QTest::newRow("negative quantity (a return)") << "-1"
                                                  << "5"
                                                  << "-5.00";
}

void tst_InvoiceTotals::lineTotal()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, total);
    QCOMPARE(InvoiceMath::lineTotalText(qty, price), total);
}

// Expected tax is quantity × price × rate / 100 rounded to the cent, in the plain text form, which
// drops trailing zeros (0.40 as "0.4", zero as "0").
void tst_InvoiceTotals::lineTax_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("tax");
    // 1 × 2.50 × 5 % is 0.125, a tie that rounds up to 0.13.
    QTest::newRow("0.125 rounds up") << "1"
                                     << "2.50"
                                     << "5"
                                     << "0.13";
    // 3 × 12.5 = 37.5, and 6.5 % of 37.5 is 2.4375, which rounds to 2.44.
    QTest::newRow("6.5 percent") << "3"
                                 << "12.5"
                                 << "6.5"
                                 << "2.44";
    QTest::newRow("rate 0") << "4"
                            << "10"
                            << "0"
                            << "0";
    // Exact arithmetic: 1.15 × 5 % is 0.0575 and must not come out 0.05.
    QTest::newRow("no binary drift") << "1"
                                     << "1.15"
                                     << "5"
                                     << "0.06";
    // 3 × 1.3333 = 3.9999, and 10 % of it is 0.39999, which rounds to 0.40 and prints as "0.4".
    QTest::newRow("tax of the unrounded amount") << "3"
                                                 << "1.3333"
                                                 << "10"
                                                 << "0.4";
}

void tst_InvoiceTotals::lineTax()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(QString, tax);
    // The parsed values are dereferenced without a check, so every row must hold a quantity and
    // two amounts that parse.
    const Money t =
        InvoiceMath::lineTax(*Quantity::parse(qty), *Money::parse(price), *Money::parse(rate));
    QCOMPARE(t.toPlainText(), tax);
}

// Texts are compared exactly: recomputed totals carry two decimals, the freight and down payment
// boxes echo what was typed, and the tax box reads 0.00 until a taxable line writes its plain-text
// sum into it.
void tst_InvoiceTotals::script_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("frt");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("total");

    QTest::newRow("taxable 2.50 at 5 percent") << "T 1 2.50 5"
                                               << "0.13"
                                               << "0.00"
                                               << "0.00"
                                               << "2.63";
    // Each line's tax is rounded before the two are summed, so 0.125 becomes 0.13 twice for 0.26,
    // where 5 % of the 5.00 sum would give 0.25.
    QTest::newRow("two such lines: per-line cents summed") << "T 1 2.50 5; T 1 2.50 5"
                                                           << "0.26"
                                                           << "0.00"
                                                           << "0.00"
                                                           << "5.26";
    QTest::newRow("not taxable leaves the tax box") << "N 3 12.5"
                                                    << "0.00"
                                                    << "0.00"
                                                    << "0.00"
                                                    << "37.50";
    QTest::newRow("Override Tax adds no tax") << "O 1 2.50 5"
                                              << "0.00"
                                              << "0.00"
                                              << "0.00"
                                              << "2.50";
    // The line carried no tax, so removing it takes none off.
    QTest::newRow("removing an Override Tax line takes off no tax") << "T 1 10 10; O 1 2.50 5; -1"
                                                                    << "1"
                                                                    << "0.00"
                                                                    << "0.00"
                                                                    << "11.00";
    // Freight is added to the line sum, 100 + 10 = 110.00, while the freight box keeps "10" as
    // typed.
    QTest::newRow("freight then down payment then freight again") << "N 1 100; F 10"
                                                                  << "0.00"
                                                                  << "10"
                                                                  << "0.00"
                                                                  << "110.00";
    // 100 + 10 - 30 = 80.00.
    QTest::newRow("... down payment 30") << "N 1 100; F 10; D 30"
                                         << "0.00"
                                         << "10"
                                         << "30"
                                         << "80.00";
    // The down payment stays subtracted when the freight changes.
    QTest::newRow("... freight changed to 15") << "N 1 100; F 10; D 30; F 15"
                                               << "0.00"
                                               << "15"
                                               << "30"
                                               << "85.00";
    // Freight typed before any line still counts once: 100 + 10 (line) + 1 (its tax) + 10
    // (freight) - 0 = 121.00.
    QTest::newRow("freight typed before the lines is counted once")
        << "F 10; N 1 100; T 1 10 10; D 0"
        << "1"
        << "10"
        << "0"
        << "121.00";
    // A freight text that does not parse stays in its box but counts as zero, so 100 - 30 = 70.00.
    QTest::newRow("freight not a number counts as nothing") << "N 1 100; F abc; D 30"
                                                            << "0.00"
                                                            << "abc"
                                                            << "30"
                                                            << "70.00";
    // The last step is "F " with nothing after it, so the box gets empty text, reads 0.00, and the
    // total falls back to the line sum.
    QTest::newRow("emptied freight box reads 0.00") << "N 1 100; F 10; F "
                                                    << "0.00"
                                                    << "0.00"
                                                    << "0.00"
                                                    << "100.00";
    // Removing the only line resets freight and down payment as well, so all four boxes read 0.00
    // although F 10 and D 5 were typed.
    QTest::newRow("removing the last line empties every box") << "T 1 2.50 5; F 10; D 5; -0"
                                                              << "0.00"
                                                              << "0.00"
                                                              << "0.00"
                                                              << "0.00";
    QTest::newRow("removing one of two lines takes off its own amount and tax")
        << "T 2.5 4 10; N 3 1.3333; -0"
        << "0"
        << "0.00"
        << "0.00"
        << "4.00";
    // A taxable line at rate 0 still writes the tax box, so it reads "0" instead of the untouched
    // 0.00.
    QTest::newRow("rate 0 on a taxable part shows the tax as plain text") << "T 4 10 0"
                                                                          << "0"
                                                                          << "0.00"
                                                                          << "0.00"
                                                                          << "40.00";
    QTest::newRow("tax shown as plain text") << "T 1 10 15"
                                             << "1.5"
                                             << "0.00"
                                             << "0.00"
                                             << "11.50";
    // Nothing clamps the total at zero: 10 - 15 = -5.00.
    QTest::newRow("down payment above the lines goes negative") << "N 1 10; D 15"
                                                                << "0.00"
                                                                << "0.00"
                                                                << "15"
                                                                << "-5.00";
}

// Runs one row's steps in order against a fresh InvoiceTotals; a step's first word picks the
// action and the words after it are its arguments.
void tst_InvoiceTotals::script()
{
    QFETCH(QString, steps);
    InvoiceTotals totals;
    // Holds what addLine returned for each line, in the order added, so that a later -i step can
    // hand removeLine that line's own amount and tax.
    struct Added
    {
        Money amount;
        Money tax;
    };
    std::vector<Added> lines;
    for (const QString &rawStep : steps.split(u';')) {
        // After the split on ';', a step such as "F " arrives as " F ". Trimming alone would drop
        // its space, so one is put back and the step still splits into the op and an empty
        // argument.
        const QString step =
            rawStep.trimmed() + (rawStep.endsWith(u' ') ? QStringLiteral(" ") : QString());
        const QStringList w = step.split(u' ');
        const QString op = w.value(0);
        if (op == u"T" || op == u"N" || op == u"O") {
            const LineTaxCase c = op == u"T"   ? LineTaxCase::Taxable
                                  : op == u"N" ? LineTaxCase::NotTaxable
                                               : LineTaxCase::OverrideTax;
            const QString lineTotal = InvoiceMath::lineTotalText(w.value(1), w.value(2));
            // The rate is the fourth word and is 0 when there is none; a rate that does not parse
            // becomes a zero Money. N lines in the rows carry no rate.
            const Money rate = Money::parse(w.value(3, QStringLiteral("0"))).value_or(Money());
            const auto added =
                totals.addLine(*Quantity::parse(w.value(1)), *Money::parse(w.value(2)), c, rate);
            // The line carries the amount its entry row showed.
            QCOMPARE(added.amount, *Money::parse(lineTotal));
            lines.push_back({added.amount, added.tax});
        } else if (op.startsWith(u'-')) {
            // The index counts the lines still in the list, so after a removal the later lines'
            // indices have shifted down by one.
            const auto i = size_t(op.mid(1).toInt());
            const Added gone = lines.at(i);
            lines.erase(lines.begin() + qsizetype(i));
            // The third argument tells removeLine whether no line is left; that is what clears
            // freight and down payment in the row that removes the last line.
            totals.removeLine(gone.amount, gone.tax, lines.empty());
        } else if (op == u"F") {
            // mid(2) skips the op letter and its space, so a bare "F " yields an empty text.
            totals.setFreightText(step.mid(2).trimmed());
        } else if (op == u"D") {
            totals.setDownPayText(step.mid(2).trimmed());
        } else {
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
        }
    }
    QTEST(totals.texts().tax, "tax");
    QTEST(totals.texts().frt, "frt");
    QTEST(totals.texts().downPay, "down");
    QTEST(totals.texts().total, "total");
    // The total is always lines + tax + freight - down payment.
    Money lineSum;
    for (const Added &a : lines)
        lineSum += a.amount + a.tax;
    // runningTotal is compared with the kept lines' amounts plus their taxes only, so freight and
    // down payment do not enter it. A -i step must have taken off exactly its line's two values
    // for this to match.
    QCOMPARE(totals.runningTotal(), lineSum);
}

void tst_InvoiceTotals::loadedInvoiceTakesFreightOnce()
{
    // Lines 100, freight 10: stored total 110. Typing freight 12 shows 112.
    InvoiceTotals totals;
    totals.load(Money(), Money::fromUnits(10), Money(), Money::fromUnits(110),
                Money::fromUnits(100));
    // Loaded values show exactly as given, without the two-decimal form that a recalculation
    // produces.
    QCOMPARE(totals.texts().frt, QStringLiteral("10"));
    QCOMPARE(totals.texts().total, QStringLiteral("110"));
    totals.setFreightText(QStringLiteral("12"));
    // The new total is built from the line sum, 100 + 12 = 112.00; adding 12 to the stored 110,
    // which already holds the old 10, would give 122.
    QCOMPARE(totals.texts().total, QStringLiteral("112.00"));
}

void tst_InvoiceTotals::estimatedTaxNeverDrivesTaxBelowZero()
{
    InvoiceTotals totals;
    // Starts with 0.50 as the first loaded amount and a stored total of 10.50 on lines of 10.00;
    // the 0.50 is the limit the estimates below are held to.
    totals.load(Money::fromCents(50), Money(), Money(), Money::fromCents(1050),
                Money::fromUnits(10));
    // With no known tax for the line, an estimate of 0.80 is cut to the 0.50 in the box so the tax
    // cannot go below zero, while 0.30 fits and comes back unchanged.
    QCOMPARE(totals.taxToRemove(std::nullopt, Money::fromCents(80)), Money::fromCents(50));
    QCOMPARE(totals.taxToRemove(std::nullopt, Money::fromCents(30)), Money::fromCents(30));
    // A known tax of 0.70 comes back as given, even above the 0.50 in the box, so the cap applies
    // only to an estimate.
    QCOMPARE(totals.taxToRemove(Money::fromCents(70), Money()), Money::fromCents(70));
}

// No QApplication is created, because these tests use no widgets.
QTEST_APPLESS_MAIN(tst_InvoiceTotals)
#include "tst_invoicetotals.moc"
