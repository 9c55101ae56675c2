#include "data/keys.h"
#include "data/money.h"
#include "data/quantity.h"

#include <QTest>

// Every window and command reads typed keys through these types, so one
// table pins what each accepts.
class tst_Keys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeNumberKeys_data();
    void wholeNumberKeys();
    void textKeys_data();
    void textKeys();
    void quantity_data();
    void quantity();
    void storedQuantityIsTheTypedDouble_data();
    void storedQuantityIsTheTypedDouble();
};

void tst_Keys::wholeNumberKeys_data()
{
    QTest::addColumn<QString>("text");
    // The two key kinds differ only on zero: the "zero" and "plus zero" rows show an invoice
    // number refusing 0 while a check number takes it.
    QTest::addColumn<qint64>("invoice"); // -1: refused
    QTest::addColumn<qint64>("check");   // -1: refused

    QTest::newRow("plain") << "12" << 12LL << 12LL;
    QTest::newRow("blanks around") << " 12 " << 12LL << 12LL;
    QTest::newRow("tab before") << "\t12" << 12LL << 12LL;
    QTest::newRow("plus sign") << "+12" << 12LL << 12LL;
    QTest::newRow("leading zero") << "012" << 12LL << 12LL;
    QTest::newRow("many leading zeros") << "0000000000000012" << 12LL << 12LL;
    // 2147483647 is the top of a signed 32-bit integer; the next row shows both kinds refuse one
    // past it, even though the qint64 column could hold it.
    QTest::newRow("largest") << "2147483647" << 2147483647LL << 2147483647LL;
    QTest::newRow("one beyond 32 bits") << "2147483648" << -1LL << -1LL;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << -1LL << -1LL;
    QTest::newRow("zero") << "0" << -1LL << 0LL;
    QTest::newRow("plus zero") << "+0" << -1LL << 0LL;
    // From here on both kinds refuse. That means no rounding, no sign but a single leading plus,
    // and no inner blanks, exponents, separators or hex prefix.
    QTest::newRow("a fraction is not rounded") << "12.5" << -1LL << -1LL;
    QTest::newRow("a point and zero") << "12.0" << -1LL << -1LL;
    QTest::newRow("a point alone") << "12." << -1LL << -1LL;
    QTest::newRow("minus") << "-12" << -1LL << -1LL;
    QTest::newRow("minus zero") << "-0" << -1LL << -1LL;
    QTest::newRow("two signs") << "+-12" << -1LL << -1LL;
    QTest::newRow("sign alone") << "+" << -1LL << -1LL;
    QTest::newRow("blank inside") << "1 2" << -1LL << -1LL;
    QTest::newRow("blank after the sign") << "+ 12" << -1LL << -1LL;
    QTest::newRow("exponent") << "1e3" << -1LL << -1LL;
    QTest::newRow("thousands separator") << "1,000" << -1LL << -1LL;
    QTest::newRow("hex") << "0x10" << -1LL << -1LL;
    QTest::newRow("letters") << "ABC" << -1LL << -1LL;
    // A cancelled entry arrives as empty text, so empty must give no key rather than zero.
    QTest::newRow("empty (Cancel)") << "" << -1LL << -1LL;
    QTest::newRow("blanks only") << "   " << -1LL << -1LL;
    // Only ASCII digits count; digits of other scripts are refused even though they are digits to
    // Unicode.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << -1LL << -1LL;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12") << -1LL << -1LL;
}

void tst_Keys::wholeNumberKeys()
{
    QFETCH(QString, text);
    QFETCH(qint64, invoice);
    QFETCH(qint64, check);
    const auto n = InvoiceNumber::parse(text);
    // parse gives something tested as a bool and read through ->; no value maps to -1 so one
    // comparison covers both refusal and value.
    QCOMPARE(n ? qint64(n->value()) : -1LL, invoice);
    // toString prints the plain decimal form, so "012" and " +12 " both come back as "12".
    if (n)
        QCOMPARE(n->toString(), QString::number(invoice));
    const auto c = CheckNumber::parse(text);
    QCOMPARE(c ? qint64(c->value()) : -1LL, check);
    // A number read back from the file follows the same range.
    if (invoice > 0)
        QCOMPARE(InvoiceNumber::fromValue(invoice), n);
}

void tst_Keys::textKeys_data()
{
    QTest::addColumn<QString>("text");
    // CustomerId and ItemNo are both compared with this one column, so they must agree on every
    // row.
    QTest::addColumn<QString>("key"); // "-": refused

    QTest::newRow("plain") << "ACM-1"
                           << "ACM-1";
    // Only trailing blanks are trimmed; leading ones stay part of the key, as the next row shows.
    QTest::newRow("trailing blanks dropped") << "ACM-1   "
                                             << "ACM-1";
    QTest::newRow("leading blanks kept") << "  ACM-1"
                                         << "  ACM-1";
    QTest::newRow("blank inside kept") << "A B-5"
                                       << "A B-5";
    // Fifteen characters is the longest key taken. The limit is checked after trailing blanks go,
    // so fifteen plus a blank is taken while sixteen is refused.
    QTest::newRow("fifteen characters") << "ABCDEFGHIJKLMNO"
                                        << "ABCDEFGHIJKLMNO";
    QTest::newRow("fifteen and a trailing blank") << "ABCDEFGHIJKLMNO "
                                                  << "ABCDEFGHIJKLMNO";
    QTest::newRow("sixteen characters") << "ABCDEFGHIJKLMNOP"
                                        << "-";
    QTest::newRow("empty") << ""
                           << "-";
    // Blanks only trims to nothing and is refused like empty text.
    QTest::newRow("blanks only") << "   "
                                 << "-";
    QTest::newRow("quote kept") << "O'BR-1"
                                << "O'BR-1";
}

void tst_Keys::textKeys()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    const auto id = CustomerId::parse(text);
    QCOMPARE(id ? id->text() : QStringLiteral("-"), key);
    const auto item = ItemNo::parse(text);
    QCOMPARE(item ? item->text() : QStringLiteral("-"), key);
    // An invoice line keeps the part number with exactly one trailing blank,
    // and reading that back gives the same part.
    if (item) {
        // For the "trailing blanks dropped" row the key is "ACM-1", so the line form is "ACM-1 ";
        // parsing it trims that blank again.
        QCOMPARE(item->lineText(), key + u' ');
        QCOMPARE(ItemNo::parse(item->lineText()), item);
    }
}

void tst_Keys::quantity_data()
{
    QTest::addColumn<QString>("text");
    // Expected text from toText; "-" means the parser refused the input.
    QTest::addColumn<QString>("shown"); // "-": not a quantity

    QTest::newRow("whole") << "3"
                           << "3";
    QTest::newRow("fraction") << "2.5"
                              << "2.5";
    // toText drops trailing zeros after the point, and the point too when nothing follows it, as
    // the " +3 " row gives "3".
    QTest::newRow("trailing zeros") << "3.50"
                                    << "3.5";
    QTest::newRow("blanks and plus") << " +3 "
                                     << "3";
    QTest::newRow("negative (a return)") << "-1"
                                         << "-1";
    // Quantities keep four decimals. 1.00005 lies halfway between 1.0000 and 1.0001 and goes to
    // the even 1.0000, shown as "1"; 1.00015 becomes 1.0002.
    QTest::newRow("fifth decimal rounds half to even") << "1.00005"
                                                       << "1";
    QTest::newRow("fifth decimal rounds up past half") << "1.00015"
                                                       << "1.0002";
    QTest::newRow("exponent") << "1e3"
                              << "-";
    QTest::newRow("letters") << "3x"
                             << "-";
    QTest::newRow("empty") << ""
                           << "-";
}

void tst_Keys::quantity()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const auto q = Quantity::parse(text);
    QCOMPARE(q ? q->toText() : QStringLiteral("-"), shown);
    // The stored double must rebuild, through fromStored, a quantity equal to the parsed one.
    if (q)
        QCOMPARE(Quantity::fromStored(q->toStored()), q);
}

void tst_Keys::storedQuantityIsTheTypedDouble_data()
{
    QTest::addColumn<QString>("text");
    // The list includes values with no exact binary form, such as 0.1, 0.3 and 1.1, and values
    // with many digits. For these, any rounding of the quantity's own would change the double.
    for (const char *t : {"3", "2.5", "0.1", "0.0001", "1.3333", "-7.25", "12345678.9012",
                          "99999999999.9999", "0.3", "1.1"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void tst_Keys::storedQuantityIsTheTypedDouble()
{
    // The file has always held the typed text converted to a double: a
    // quantity must store that very double, bit for bit.
    QFETCH(QString, text);
    bool ok = false;
    const double typed = text.toDouble(&ok);
    QVERIFY(ok);
    // parse is dereferenced without a check, so every row must be text the quantity parser
    // accepts.
    const double stored = Quantity::parse(text)->toStored();
    // On a mismatch the message shows the stored double to 17 significant digits, enough to tell
    // any two doubles apart.
    QVERIFY2(stored == typed, qPrintable(QString::number(stored, 'g', 17)));
}

// QTEST_APPLESS_MAIN builds main with no application object, which these tests never need.
QTEST_APPLESS_MAIN(tst_Keys)
#include "tst_keys.moc"
