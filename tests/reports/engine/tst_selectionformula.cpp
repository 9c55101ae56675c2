/*
 * Checks that SelectionFormula::parse turns a report selection formula into a WHERE clause with ?
 * placeholders, a list of bound values and the tables it names, and that a bad formula is refused
 * with a position and a reason. The tests are table-driven QtTest rows. validFormulas compares
 * each output with the expected text, turning bound values into strings through describe.
 * badFormulas checks the error fields and the message built from them. selectsTheRightRows inserts
 * four invoices and runs the generated clause as real SQL against them. init gives each data row a
 * new ProgramFixture and cleanup destroys it, so no row sees state left by another.
 */
#include "reports/engine/selectionformula.h"
#include "support/testsupport.h"

namespace {

// A bound value as a short text for comparing: n:42, t:ALY-7, d:1.5.
QString describe(const SqlValue &v)
{
    // The variant is tried as qint64, then QString, then double; any other alternative, such as an
    // empty value, prints as "null". The prefix keeps kinds apart, so the number 42 gives n:42 and
    // the text "42" gives t:42.
    const auto &x = v.get();
    if (const auto *n = std::get_if<qint64>(&x))
        return QStringLiteral("n:") + QString::number(*n);
    if (const auto *s = std::get_if<QString>(&x))
        return QStringLiteral("t:") + *s;
    if (const auto *d = std::get_if<double>(&x))
        return QStringLiteral("d:") + QString::number(*d);
    return QStringLiteral("null");
}

// Keeps the order of params, so a test also checks the order in which the placeholders bind.
QStringList describe(const Params &params)
{
    QStringList out;
    for (const SqlValue &v : params)
        out << describe(v);
    return out;
}

// Invoice 1 falls on the start of the later date range and invoice 2 on its end, while invoice 4
// is one day past it. Only invoice 2 is paid. Invoice 4's customer ID holds a single quote so that
// quote doubling can be checked against stored data.
void insertInvoices()
{
    Database db = Database::open();
    const struct
    {
        int inv;
        const char *cust;
        const char *date;
        bool paid;
    } rows[] = {{1, "ALY-7", "2003-01-15", false},
                {2, "ALY-7", "2003-02-15", true},
                {3, "BOB-1", "2003-02-01", false},
                {4, "O'B-2", "2003-02-16", false}};
    for (const auto &r : rows) {
        // Paid goes in as a bool, and the "unpaid" row expects it to match the bound value 0, so
        // false must store as 0.
        db.insertRecord(QStringLiteral("ARINVOICE"),
                        {{QStringLiteral("CustInv"), r.inv},
                         {QStringLiteral("CustID"), QString::fromUtf8(r.cust)},
                         {QStringLiteral("InvDate"), QString::fromUtf8(r.date)},
                         {QStringLiteral("Paid"), r.paid}});
    }
}

} // namespace

class tst_SelectionFormula : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before every data row and cleanup after it, so each row works on its own
    // fixture.
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fx.reset(); }

    void validFormulas_data();
    void validFormulas();
    void badFormulas_data();
    void badFormulas();
    void selectsTheRightRows_data();
    void selectsTheRightRows();

private:
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_SelectionFormula::validFormulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("tables");

    const QStringList inv{QStringLiteral("ARINVOICE")};
    // The formulas the program writes, exactly as it writes them.
    QTest::newRow("AR") << "{ARINVOICE.Paid} = No"
                        << "ARINVOICE.Paid = ?" << QStringList{"n:0"} << inv;
    // The table name is matched without regard to case and written back in the schema's spelling,
    // ARINVOICE.
    QTest::newRow("statement, other case") << "{ARInvoice.Paid} = No"
                                           << "ARINVOICE.Paid = ?" << QStringList{"n:0"} << inv;
    QTest::newRow("print all, no blank") << "{ARINVOICE.Printed}= No"
                                         << "ARINVOICE.Printed = ?" << QStringList{"n:0"} << inv;
    QTest::newRow("customer") << "{Customer.CustID}='ALY-7'"
                              << "Customer.CustID = ?" << QStringList{"t:ALY-7"}
                              << QStringList{"Customer"};
    // An empty quoted text is still a bound value, "t:", and does not count as selecting
    // everything.
    QTest::newRow("empty customer ID")
        << "{Customer.CustID}=''"
        << "Customer.CustID = ?" << QStringList{"t:"} << QStringList{"Customer"};
    QTest::newRow("one invoice") << "{ARINVOICE.CustInv}=42"
                                 << "ARINVOICE.CustInv = ?" << QStringList{"n:42"} << inv;
    // "in ... to" becomes BETWEEN with two text values in yyyy-MM-dd form, so Date(2003,01,15)
    // binds t:2003-01-15. A blank between Date and "(" is allowed.
    QTest::newRow("date range") << "{ARINVOICE.InvDate} in Date(2003,01,15) to Date (2003,02,15)"
                                << "(ARINVOICE.InvDate BETWEEN ? AND ?)"
                                << QStringList{"t:2003-01-15", "t:2003-02-15"} << inv;
    QTest::newRow("empty") << ""
                           << "" << QStringList{} << QStringList{};
    QTest::newRow("blank") << "   "
                           << "" << QStringList{} << QStringList{};

    // The rest of the language.
    QTest::newRow("doubled quote")
        << "{Customer.CustName}='O''Brien'"
        << "Customer.CustName = ?" << QStringList{"t:O'Brien"} << QStringList{"Customer"};
    // The outer quotes delimit the text and the doubled quote inside stands for one quote, so the
    // bound value is t:'.
    QTest::newRow("quote only") << "{Customer.CustName}=''''"
                                << "Customer.CustName = ?" << QStringList{"t:'"}
                                << QStringList{"Customer"};
    // The whole quoted text, SQL-like words included, ends up only as a bound value, and the WHERE
    // text holds just the placeholder.
    QTest::newRow("SQL in a text stays a value")
        << "{Customer.CustName}='x'' OR 1=1 --'"
        << "Customer.CustName = ?" << QStringList{"t:x' OR 1=1 --"} << QStringList{"Customer"};
    // Yes and True both bind 1. Each or is written inside parentheses.
    QTest::newRow("Yes and True") << "{ARINVOICE.Paid}=Yes or {ARINVOICE.Printed} = True"
                                  << "(ARINVOICE.Paid = ? OR ARINVOICE.Printed = ?)"
                                  << QStringList{"n:1", "n:1"} << inv;
    // Lower-case table and field names are accepted and written back in the schema's spelling,
    // ARINVOICE.Paid.
    QTest::newRow("False, lower case names") << "{arinvoice.paid} <> false"
                                             << "ARINVOICE.Paid <> ?" << QStringList{"n:0"} << inv;
    QTest::newRow("and, not, parentheses")
        << "not ({ARINVOICE.Paid} = No AND {Customer.CustState}='TX')"
        << "(NOT (ARINVOICE.Paid = ? AND Customer.CustState = ?))" << QStringList{"n:0", "t:TX"}
        << QStringList{"ARINVOICE", "Customer"};
    // Grouping shows the precedence: CustInv=1 stands alone, and the other two comparisons are
    // joined by AND inside the OR.
    QTest::newRow("and binds tighter than or")
        << "{ARINVOICE.CustInv}=1 or {ARINVOICE.CustInv}=2 and {ARINVOICE.Paid}=No"
        << "(ARINVOICE.CustInv = ? OR (ARINVOICE.CustInv = ? AND ARINVOICE.Paid = ?))"
        << QStringList{"n:1", "n:2", "n:0"} << inv;
    QTest::newRow("orderings") << "{ARINVOICE.CustInv}>=10 and {ARINVOICE.CustInv}<20"
                               << "(ARINVOICE.CustInv >= ? AND ARINVOICE.CustInv < ?)"
                               << QStringList{"n:10", "n:20"} << inv;
    // Money binds as a whole number scaled by 10000, so 12.5 becomes 125000 and, in the next row,
    // -0.01 becomes -100.
    QTest::newRow("money as exact amount")
        << "{ARINVOICE.Total} > 12.5"
        << "ARINVOICE.Total > ?" << QStringList{"n:125000"} << inv;
    QTest::newRow("negative amount") << "{ARINVOICE.Total} < -0.01"
                                     << "ARINVOICE.Total < ?" << QStringList{"n:-100"} << inv;
    // 29 February is accepted in a leap year.
    QTest::newRow("date compare") << "{ARINVOICE.InvDate} >= Date(2024,2,29)"
                                  << "ARINVOICE.InvDate >= ?" << QStringList{"t:2024-02-29"} << inv;
    QTest::newRow("blanks in the braces") << "{ ARINVOICE.CustInv }=7"
                                          << "ARINVOICE.CustInv = ?" << QStringList{"n:7"} << inv;
}

void tst_SelectionFormula::validFormulas()
{
    QFETCH(QString, formula);
    QFETCH(QString, where);
    QFETCH(QStringList, params);
    QFETCH(QStringList, tables);

    const SelectionFormula f = SelectionFormula::parse(formula);
    QVERIFY2(f.isValid(), qPrintable(f.errorMessage()));
    QCOMPARE(f.sqlWhere(), where);
    QCOMPARE(describe(f.params()), params);
    QCOMPARE(f.tables(), tables);
    // selectsAll must hold exactly when the expected WHERE text is empty.
    QCOMPARE(f.selectsAll(), where.isEmpty());
    // text() returns the formula as given, with no normalising of case or blanks.
    QCOMPARE(f.text(), formula);
}

void tst_SelectionFormula::badFormulas_data()
{
    QTest::addColumn<QString>("formula");
    // Positions count characters from 1. In "{ARINV.Paid}" the table name starts at 2, just after
    // the brace.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown table") << "{ARINV.Paid} = No" << 2 << "there is no table named ARINV";
    // "{ARINVOICE." takes 11 characters, so the field name Payd starts at 12.
    QTest::newRow("unknown field")
        << "{ARINVOICE.Payd} = No" << 12 << "the table ARINVOICE has no field named Payd";
    QTest::newRow("no point") << "{ARINVOICE} = No" << 11
                              << "a field is written {TABLE.Field}: the point after the table name "
                                 "is missing";
    // 17 is the "=", the first character that cannot be part of a field name while the brace is
    // still open.
    QTest::newRow("unclosed brace")
        << "{ARINVOICE.Paid = No" << 17 << "the closing } of the field is missing";
    // 19 is the opening quote of the unclosed text, not the end of the formula.
    QTest::newRow("unclosed text")
        << "{Customer.CustID}='ALY-7" << 19 << "the text is not closed with a single quote";
    QTest::newRow("text field, number") << "{Customer.CustID}=7" << 19
                                        << "the text field {Customer.CustID} compares with a text "
                                           "in single quotes";
    QTest::newRow("number field, text") << "{ARINVOICE.CustInv}='42'" << 21
                                        << "the field {ARINVOICE.CustInv} compares with a whole "
                                           "number";
    // 2147483648 is one more than the largest 32-bit signed int, so the field's range is checked
    // and not only the syntax of the number.
    QTest::newRow("number too large") << "{ARINVOICE.CustInv}=2147483648" << 21
                                      << "the number 2147483648 is too large for the field "
                                         "{ARINVOICE.CustInv}";
    QTest::newRow("flag, number")
        << "{ARINVOICE.Paid} = 0" << 20
        << "the Yes/No field {ARINVOICE.Paid} compares with Yes, No, True "
           "or False";
    QTest::newRow("flag ordering")
        << "{ARINVOICE.Paid} < No" << 18
        << "the Yes/No field {ARINVOICE.Paid} compares only with = or <>";
    // 18 is the "N" of No, where a comparison operator was expected.
    QTest::newRow("no comparison") << "{ARINVOICE.Paid} No" << 18
                                   << "a comparison (=, <>, <, >, <=, >=) or \"in\" was expected "
                                      "after {ARINVOICE.Paid}";
    // 19 is one past the last character. An error at the end of the formula points just beyond it.
    QTest::newRow("no value") << "{ARINVOICE.Paid} =" << 19
                              << "the Yes/No field {ARINVOICE.Paid} compares with Yes, No, True or "
                                 "False";
    // The position is the start of the bad Date, 24, and the reason writes the month without its
    // leading zero.
    QTest::newRow("impossible date")
        << "{ARINVOICE.InvDate} in Date(2003,02,30) to Date (2003,03,01)" << 24
        << "Date(2003,2,30) is not a date";
    // 41 is the second "Date", where "to" should have been.
    QTest::newRow("range without to") << "{ARINVOICE.InvDate} in Date(2003,01,15) Date (2003,02,15)"
                                      << 41 << "\"to\" was expected here";
    QTest::newRow("date as text") << "{ARINVOICE.InvDate} = '01/15/03'" << 23
                                  << "the date field {ARINVOICE.InvDate} compares with a date "
                                     "written Date(yyyy,mm,dd)";
    // 35 is the ")" that closes the date too early, where a comma was expected.
    QTest::newRow("date missing part")
        << "{ARINVOICE.InvDate} = Date(2003,01)" << 35 << "\",\" was expected here";
    // 23 is the second "No", where only "and" or "or" may continue the formula.
    QTest::newRow("trailing text")
        << "{ARINVOICE.Paid} = No No" << 23 << "\"and\" or \"or\" was expected here";
    // 26 is one past the end, after the dangling "and".
    QTest::newRow("dangling and") << "{ARINVOICE.Paid} = No and" << 26
                                  << "the formula ends where a field such as {ARINVOICE.Paid} was "
                                     "expected";
    // 23 is one past the end, where the closing parenthesis is missing.
    QTest::newRow("unbalanced parenthesis")
        << "({ARINVOICE.Paid} = No" << 23 << "\")\" was expected here";
    // 22 is the ";". The character is refused as soon as it is read, so nothing after it is looked
    // at.
    QTest::newRow("stray character") << "{ARINVOICE.Paid} = No; DROP TABLE ARINVOICE" << 22
                                     << "the character ; is not part of the formula language";
    QTest::newRow("bare value") << "No" << 1
                                << "a field such as {ARINVOICE.Paid} was expected here";
}

void tst_SelectionFormula::badFormulas()
{
    QFETCH(QString, formula);
    QFETCH(int, position);
    QFETCH(QString, reason);

    const SelectionFormula f = SelectionFormula::parse(formula);
    QVERIFY(!f.isValid());
    QCOMPARE(f.reason(), reason);
    QCOMPARE(f.position(), position);
    QVERIFY(f.sqlWhere().isEmpty());
    QVERIFY(f.params().empty());
    // The message names the formula, the place and the reason.
    const QString message = f.errorMessage();
    QVERIFY2(message.contains(formula), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("position %1").arg(position)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void tst_SelectionFormula::selectsTheRightRows_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("invoices");

    // Invoices 1, 3 and 4 are the ones stored with Paid false.
    QTest::newRow("unpaid") << "{ARINVOICE.Paid} = No" << QStringList{"1", "3", "4"};
    // The ID with a trailing blank still finds invoices 1 and 2, whose stored ID has none.
    QTest::newRow("customer ignores trailing blanks")
        << "{ARINVOICE.CustID}='ALY-7 '" << QStringList{"1", "2"};
    // Both ends are inclusive: invoice 1 falls on the start, invoice 2 on the end and invoice 3 in
    // between, while invoice 4 on 2003-02-16 is left out. ORDER BY CustInv puts them as 1, 2, 3.
    QTest::newRow("range includes both days")
        << "{ARINVOICE.InvDate} in Date(2003,01,15) to Date (2003,02,15)"
        << QStringList{"1", "2", "3"};
    // A reversed range is run as given, and BETWEEN with its low end above its high end matches no
    // row.
    QTest::newRow("reversed range selects nothing")
        << "{ARINVOICE.InvDate} in Date(2003,02,15) to Date (2003,01,15)" << QStringList{};
    QTest::newRow("quote in a name") << "{ARINVOICE.CustID}='O''B-2'" << QStringList{"4"};
    QTest::newRow("empty selects all") << "" << QStringList{"1", "2", "3", "4"};
}

void tst_SelectionFormula::selectsTheRightRows()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, invoices);

    QVERIFY_DB(insertInvoices());
    const SelectionFormula f = SelectionFormula::parse(formula);
    QVERIFY2(f.isValid(), qPrintable(f.errorMessage()));
    // A formula that selects all has an empty WHERE text, which would leave "WHERE  ORDER BY"
    // behind. The literal 1 keeps the SQL whole and matches every row.
    const QString where = f.selectsAll() ? QStringLiteral("1") : f.sqlWhere();
    QStringList got;
    // Each row comes back as strings, and its first column is CustInv.
    for (const QStringList &row :
         m_fx->rows(QStringLiteral("SELECT CustInv FROM ARINVOICE WHERE ") + where +
                        QStringLiteral(" ORDER BY CustInv"),
                    f.params()))
        got << row.first();
    QCOMPARE(got, invoices);
}

// The GUI-less main is enough because these tests create no widgets.
QTEST_GUILESS_MAIN(tst_SelectionFormula)
#include "tst_selectionformula.moc"
