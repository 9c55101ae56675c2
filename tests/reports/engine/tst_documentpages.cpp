// "Page 1 of N" on a document (a customer's statement) that runs onto
// several pages: the N its first page prints as soon as it is laid out,
// from the number of the document's records, is the N laying out the whole
// document gives, at every number of records around the end of a page, on
// the statement itself and on small definitions with other bands.
#include "data/programdir.h"
#include "reports/engine/reportdocument.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QFile>

using Report::ReportDocument;

namespace {

// The three customers' documents: the first has the report's header, the
// last is closed by the report's end.
const QStringList Customers{"AAA-1", "BBB-2", "CCC-3"};

// What a customer's first invoice holds besides the usual.
enum class First {
    Usual,
    LongPo,        // a P.O. number too wide for its place: the line grows
    BrokenPo,      // a short P.O. number broken onto two lines: the line grows
    TrailingBlank, // the documents' column with a trailing blank: the same document
    NoCustomer,    // the first customer's invoices name no customer at all
};

// A definition with one document per customer: every band of a fixed
// height, the page footer saying "Page n of m". A height of 0 leaves the
// band out.
struct Bands
{
    qreal page = 300;
    qreal pageHeader = 20, pageFooter = 20, reportHeader = 0;
    qreal groupHeader = 30, details = 20, groupFooter = 40;
    bool repeatHeader = true;
    bool growingPo = false;
    QString by = QStringLiteral("CustID"); // ARINVOICE's column the documents go by
};

QString band(qreal height, const QString &items = QString())
{
    return QStringLiteral(R"({"height": %1, "items": [%2]})").arg(height).arg(items);
}

QString definition(const Bands &b)
{
    const QString po =
        QStringLiteral(
            R"({"type": "field", "x": 60, "y": 0, "w": 120, "h": %1, "field": "CustPO"%2})")
            .arg(b.details)
            .arg(b.growingPo ? QStringLiteral(R"(, "grow": true)") : QString());
    QStringList parts;
    parts
        << QStringLiteral(R"("page": {"size": [300, %1], "margins": [20, 20, 20, 20]})").arg(b.page)
        << QStringLiteral(
               R"("query": {"select": "ARINVOICE.CustInv, ARINVOICE.CustID, ARINVOICE.CustPO, ARINVOICE.Terms",)"
               R"( "from": "ARINVOICE", "where": "ARINVOICE.Paid = 0",)"
               R"( "orderBy": "ARINVOICE.%1, ARINVOICE.InvDate", "key": "ARINVOICE.CustInv"})")
               .arg(b.by);
    QString group =
        QStringLiteral(R"({"name": "document", "by": "%1", "newPageAfter": true, )"
                       R"("repeatHeader": %2)")
            .arg(b.by, b.repeatHeader ? QStringLiteral("true") : QStringLiteral("false"));
    if (b.groupHeader > 0)
        group += QStringLiteral(R"(, "header": )") +
                 band(b.groupHeader, QStringLiteral(R"({"x": 0, "y": 0, "w": 200, "h": 12, )"
                                                    R"("text": "{%1}"})")
                                         .arg(b.by));
    if (b.groupFooter > 0)
        group += QStringLiteral(R"(, "footer": )") +
                 band(b.groupFooter, QStringLiteral(R"({"type": "count", "x": 0, "y": 0, )"
                                                    R"("w": 60, "h": 12})"));
    parts << QStringLiteral(R"("groups": [%1}])").arg(group);
    parts << QStringLiteral(R"("details": )") +
                 band(b.details, QStringLiteral(R"({"type": "field", "x": 0, "y": 0, "w": 50, )"
                                                R"("h": %1, "field": "CustInv"}, )")
                                         .arg(b.details) +
                                     po);
    if (b.pageHeader > 0)
        parts << QStringLiteral(R"("pageHeader": )") +
                     band(b.pageHeader, QStringLiteral(R"({"x": 0, "y": 0, "w": 200, "h": 12, )"
                                                       R"("text": "{continued}"})"));
    if (b.pageFooter > 0)
        parts << QStringLiteral(R"("pageFooter": )") +
                     band(b.pageFooter,
                          QStringLiteral(R"({"x": 0, "y": 0, "w": 200, "h": 12, "name": "pageOf", )"
                                         R"("text": "Page {docPage} of {docPages}"})"));
    if (b.reportHeader > 0)
        parts << QStringLiteral(R"("reportHeader": )") +
                     band(b.reportHeader, QStringLiteral(R"({"x": 0, "y": 0, "w": 200, "h": 12, )"
                                                         R"("text": "Open invoices"})"));
    return u'{' + parts.join(QStringLiteral(",\n")) + u'}';
}

// The "Page n of m" of every page, asked for one page at a time (each
// first page of a document as soon as it is laid out), and after laying
// out every page first.
QStringList marksPageByPage(ReportDocument &doc)
{
    QStringList out;
    for (int i = 0; const Report::Page *page = doc.page(i); ++i)
        out << page->texts(QStringLiteral("pageOf")).value(0);
    return out;
}

QStringList marksLaidOut(ReportDocument &doc)
{
    QStringList out;
    for (int i = 0, n = doc.pageCount(); i < n; ++i)
        out << doc.page(i)->texts(QStringLiteral("pageOf")).value(0);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Bands)
Q_DECLARE_METATYPE(First)

class tst_DocumentPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addBackends(); }
    void init();
    void cleanup();

    void statement_data();
    void statement();
    void fixedBands_data();
    void fixedBands();

private:
    std::unique_ptr<ReportDocument> produce(const QString &file, const QString &formula) const;
    void addInvoice(Database &db, const QString &customer, int number, First first,
                    const QString &by);
    // Selects 0, 1, 2 ... upTo invoices of each customer, comparing the
    // pages each time; `counted`: whether the first document's page count is
    // known after its first page alone. `by`: the documents' column.
    void compareUpTo(const QString &file, const QString &formula, int upTo, First first,
                     bool counted, const QString &by);

    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_DocumentPages::init()
{
    SKIP_WITHOUT_BACKEND();
    m_fx = std::make_unique<ProgramFixture>(currentBackend());
    Database db = m_fx->db();
    QVERIFY_DB(
        db.insertRecord(QStringLiteral("COMPANY"),
                        {{QStringLiteral("CompName"), QStringLiteral("Pelican Supply Co.")}}));
    for (const QString &id : Customers)
        QVERIFY_DB(
            db.insertRecord(QStringLiteral("Customer"),
                            {{QStringLiteral("CustID"), id},
                             {QStringLiteral("CustName"), QStringLiteral("Customer ") + id}}));
}

void tst_DocumentPages::cleanup()
{
    m_fx.reset();
}

std::unique_ptr<ReportDocument> tst_DocumentPages::produce(const QString &file,
                                                           const QString &formula) const
{
    Report::Request request;
    request.reportFile = file;
    request.dataFile = ProgramDir::databasePath();
    request.password = QStringLiteral("pelkar2957");
    request.formula = formula;
    request.today = ReportFixture::today();
    return ReportDocument::produce(request);
}

void tst_DocumentPages::addInvoice(Database &db, const QString &customer, int number, First first,
                                   const QString &by)
{
    const bool isFirst = number % 1000 == 0;
    QString po = QStringLiteral("PO-%1").arg(number);
    QString id = customer;
    QString terms = QStringLiteral("Net 30");
    if (isFirst && first == First::LongPo)
        po = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    else if (isFirst && first == First::BrokenPo)
        po = QStringLiteral("P") + QChar(QChar::LineSeparator) + u'O';
    else if (isFirst && first == First::TrailingBlank)
        (by == u"Terms" ? terms : id) += u' ';
    db.insertRecord(
        QStringLiteral("ARINVOICE"),
        {{QStringLiteral("CustInv"), number},
         {QStringLiteral("CustID"),
          first == First::NoCustomer && customer == Customers.front() ? SqlValue() : SqlValue(id)},
         {QStringLiteral("InvDate"),
          QDate(2024, 1, 1).addDays(number % 1000).toString(Qt::ISODate)},
         {QStringLiteral("CustPO"), po},
         {QStringLiteral("Terms"), terms},
         {QStringLiteral("Total"), QStringLiteral("10")},
         {QStringLiteral("Paid"), false}});
}

void tst_DocumentPages::compareUpTo(const QString &file, const QString &formula, int upTo,
                                    First first, bool counted, const QString &by)
{
    {
        Database db = m_fx->db();
        Transaction tx(db);
        for (int k = 0; k < upTo; ++k) {
            for (qsizetype c = 0; c < Customers.size(); ++c)
                QVERIFY_DB(addInvoice(db, Customers[c], int(c + 1) * 1000 + k, first, by));
        }
        QVERIFY_DB(tx.commit());
    }
    // The first n invoices of each customer, by their dates. Page 1 comes
    // with its document's page count without the rest of the document
    // when counted (one of two pages may end as page 1 is closed), else
    // after its document was laid out: the first n where it did not.
    int notAsExpected = -1;
    for (int n = 0; n <= upTo; ++n) {
        const QDate before = QDate(2024, 1, 1).addDays(n);
        const QString selection =
            (formula.isEmpty() ? QString() : formula + QStringLiteral(" and ")) +
            QStringLiteral("{ARINVOICE.InvDate} < Date(%1,%2,%3)")
                .arg(before.year())
                .arg(before.month())
                .arg(before.day());
        const auto whole = produce(file, selection);
        const QStringList expected = marksLaidOut(*whole);
        const auto byPage = produce(file, selection);
        QVERIFY(byPage->page(0));
        const int laidOutForPage1 = byPage->pagesLaidOut();
        const QStringList marks = marksPageByPage(*byPage);
        if (marks != expected)
            qWarning("%d invoices a customer", n);
        QCOMPARE(marks, expected);
        const int firstPages = expected.value(0).section(u' ', 3).toInt();
        if (notAsExpected < 0 && ((counted && firstPages > 2 && laidOutForPage1 != 1) ||
                                  (!counted && laidOutForPage1 < firstPages)))
            notAsExpected = n;
    }
    QVERIFY2(notAsExpected < 0,
             qPrintable(QStringLiteral("page 1 of %1 invoices a customer was %2")
                            .arg(notAsExpected)
                            .arg(counted ? QStringLiteral("laid out with its whole document")
                                         : QStringLiteral("counted"))));
}

void tst_DocumentPages::statement_data()
{
    QTest::addColumn<int>("upTo");
    QTest::addColumn<First>("first");
    QTest::addColumn<bool>("counted");
    // 34 lines on a page, the totals under 29 at most: up to four pages.
    QTest::newRow("usual") << 110 << First::Usual << true;
    QTest::newRow("key with a trailing blank") << 75 << First::TrailingBlank << true;
    QTest::newRow("invoices of no customer") << 75 << First::NoCustomer << true;
    QTest::newRow("P.O. too wide") << 75 << First::LongPo << false;
    QTest::newRow("P.O. with a line break") << 75 << First::BrokenPo << false;
}

void tst_DocumentPages::statement()
{
    QFETCH(int, upTo);
    QFETCH(First, first);
    QFETCH(bool, counted);
    compareUpTo(ReportFixture::reportsDir() + QStringLiteral("Customer Statement.rpt"),
                QStringLiteral("{ARINVOICE.Paid} = No"), upTo, first, counted,
                QStringLiteral("CustID"));
}

void tst_DocumentPages::fixedBands_data()
{
    QTest::addColumn<Bands>("bands");
    QTest::addColumn<First>("first");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<int>("upTo");
    const Bands usual;
    Bands b = usual;
    QTest::newRow("usual") << b << First::Usual << true << 30;
    b = usual;
    b.reportHeader = 50;
    QTest::newRow("report header") << b << First::Usual << true << 30;
    b = usual;
    b.reportHeader = 200;
    QTest::newRow("report header leaves no room for a line") << b << First::Usual << true << 20;
    b.reportHeader = 180;
    b.repeatHeader = false;
    QTest::newRow("report header leaves room for the group header alone")
        << b << First::Usual << true << 20;
    b = usual;
    b.repeatHeader = false;
    QTest::newRow("header not repeated") << b << First::Usual << true << 30;
    b = usual;
    b.groupHeader = 0;
    b.groupFooter = 0;
    QTest::newRow("no group header or footer") << b << First::Usual << true << 30;
    b = usual;
    b.pageHeader = 0;
    b.pageFooter = 0;
    QTest::newRow("no page header or footer") << b << First::Usual << true << 30;
    b = usual;
    b.groupFooter = 150;
    QTest::newRow("footer taller than most pages' room") << b << First::Usual << true << 30;
    b = usual;
    b.groupHeader = 21.3;
    b.details = 13.7;
    b.groupFooter = 17.1;
    QTest::newRow("heights in fractions of a point") << b << First::Usual << true << 50;
    b = usual;
    b.groupHeader = 230;
    QTest::newRow("header fills the page") << b << First::Usual << true << 8;
    b = usual;
    b.growingPo = true;
    QTest::newRow("growing P.O. that fits") << b << First::Usual << true << 30;
    QTest::newRow("growing P.O. too wide") << b << First::LongPo << false << 30;
    QTest::newRow("growing P.O. with a line break") << b << First::BrokenPo << false << 30;
    b = usual;
    b.by = QStringLiteral("Terms");
    QTest::newRow("by a text compared with its blanks") << b << First::TrailingBlank << false << 12;
}

void tst_DocumentPages::fixedBands()
{
    QFETCH(Bands, bands);
    QFETCH(First, first);
    QFETCH(bool, counted);
    QFETCH(int, upTo);
    const QString file = m_fx->dir() + QStringLiteral("/documents.rpt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(definition(bands).toUtf8());
    out.close();
    compareUpTo(file, QString(), upTo, first, counted, bands.by);
}

QTEST_MAIN(tst_DocumentPages)
#include "tst_documentpages.moc"
