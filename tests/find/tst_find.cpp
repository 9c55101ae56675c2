/*
 * Tests the Find menu of the main MDI window by driving it the way a user would. Each test gets a
 * new fixture and main window, seeded with customers, parts and invoices whose text holds quotes,
 * percent signs, underscores and stars. The fixture's message stub takes the text to "type" into
 * the next prompt, and it records the prompts and messages shown, so a test sets the typed text
 * before it triggers a menu action by object name. Results are read from the main window's
 * "Search" child and its three LineTable lists: lstSearch for customers, lstInvItem for parts and
 * lstInvoice for invoices.
 */
#include "app/mdiiv.h"
#include "data/database.h"
#include "find/search.h"
#include "forms_common/formutils.h"
#include "support/invoicefixture.h"
#include "support/testsupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>

#include "forms_common/linetable.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Inserts one Customer row. A null name leaves CustName out of the row entirely, while address,
// city, state, zip and phone are always written, as empty strings by default.
void addCustomer(Database &db, const QString &id, const QString &name, const QString &address = {},
                 const QString &city = {}, const QString &state = {}, const QString &zip = {},
                 const QString &phone = {})
{
    Fields f{{QStringLiteral("CustID"), id}};
    // The check is isNull, not isEmpty, so an empty but non-null name would still be written as a
    // field.
    if (!name.isNull())
        f.push_back({QStringLiteral("CustName"), name});
    f.push_back({QStringLiteral("CustAdd"), address});
    f.push_back({QStringLiteral("CustCity"), city});
    f.push_back({QStringLiteral("CustState"), state});
    f.push_back({QStringLiteral("CustZip"), zip});
    f.push_back({QStringLiteral("CustPhone"), phone});
    db.insertRecord(QStringLiteral("Customer"), f);
}

void addPart(Database &db, const QString &number, const QString &descp, const QString &price)
{
    db.insertRecord(QStringLiteral("Inventory"), {{QStringLiteral("ItemNo"), number},
                                                  {QStringLiteral("ItemDescp"), descp},
                                                  {QStringLiteral("ItemPrice1"), price}});
}

// Builds the invoice through the fixture builder and overrides only Total and PayDate. The custId
// is not checked against Customer, which lets an invoice name a customer that was never added.
void addInvoice(Database &db, int number, const QString &custId, const QString &total,
                const QString &payDate)
{
    Fixtures::Invoice(number, custId)
        .set(QStringLiteral("Total"), total)
        .set(QStringLiteral("PayDate"), payDate)
        .add(db);
}

// Names and numbers full of characters that quoting or wildcards would trip over.
void addFile()
{
    // Every row goes in under one transaction, so the whole file is seeded together before the
    // test body runs.
    Database db = Database::open();
    Transaction tx(db);
    addCustomer(db, QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"),
                QStringLiteral("1 Main St"), QStringLiteral("Springfield"), QStringLiteral("IL"),
                QStringLiteral("62701"), QStringLiteral("555-1234"));
    addCustomer(db, QStringLiteral("OBS-2"), QStringLiteral("O'Brien & Sons"));
    addCustomer(db, QStringLiteral("1ON-3"), QStringLiteral("100% Cotton"));
    addCustomer(db, QStringLiteral("UTD-4"), QStringLiteral("Under_score Ltd"));
    addCustomer(db, QStringLiteral("SDS-5"), QStringLiteral("Star*Goods"));
    addCustomer(db, QStringLiteral("BER-6"), QStringLiteral("beta lower"));
    addCustomer(db, QStringLiteral("NON-7"), QString()); // no name at all
    addPart(db, QStringLiteral("P-100"), QStringLiteral("Widget 50% off"), QStringLiteral("2.5"));
    addPart(db, QStringLiteral("P_200"), QStringLiteral("Gadget"), QStringLiteral("10"));
    addPart(db, QStringLiteral("P*300"), QStringLiteral("Sprocket's cap"), QStringLiteral("1.25"));
    // Q1 contains none of the special characters, so a search for "Q1" matches this part alone.
    addPart(db, QStringLiteral("Q1"), QStringLiteral("Plain"), QStringLiteral("0"));
    addInvoice(db, 42, QStringLiteral("ACM-1"), QStringLiteral("125.5"),
               QStringLiteral("03/04/24"));
    // No customer GONE-9 exists, and the PayDate is null, so this invoice has no customer to join
    // to.
    addInvoice(db, 43, QStringLiteral("GONE-9"), QStringLiteral("10"), QString());
    tx.commit();
}

// Each caption lines up with one tab-separated piece of a result line; searchWindowLayout splits
// these headers on the tab to get the expected captions.
const QString customerHeader =
    QStringLiteral("CustID\tCustomer Name\tAddress\tCity\tState\tZip\tPhone");
const QString partHeader = QStringLiteral("Part #\tDescription\tPrice");
const QString invoiceHeader = QStringLiteral("Invoice #\tCustID\tCustomer Name\tTotal\tPay Date");

} // namespace

class tst_Find : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void prompts_data();
    void prompts();
    void findCustomerMatchesTextLiterally_data();
    void findCustomerMatchesTextLiterally();
    void customerLineHoldsEveryField();
    void findPartMatchesTextLiterally_data();
    void findPartMatchesTextLiterally();
    void findInvoice_data();
    void findInvoice();
    void resultsAppendWhileTheWindowStaysOpen();
    void filledListComesToTheFront();
    void searchWindowLayout();
    void engineFailureIsReported();

private:
    void trigger(const char *item);
    Search *search() const;
    LineTable *list(const char *name) const;

    std::unique_ptr<ProgramFixture> m_fx;
    QPointer<MDIIV> m_main;
};

// Runs before every test function. The fixture comes first, then the main window is shown and the
// data is seeded, so each test starts from the same rows.
void tst_Find::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_main = new MDIIV;
    Drive::showActive(m_main);
    addFile();
}

// The window is deleted before the fixture, the reverse of the order init created them. Through
// the QPointer, a window that is already gone gives null, and deleting null does nothing.
void tst_Find::cleanup()
{
    delete m_main.data();
    m_fx.reset();
}

void tst_Find::trigger(const char *item)
{
    QAction *action = m_main->menuItem(QString::fromLatin1(item));
    // QVERIFY returns from this helper only, so a missing action records a failure and the caller
    // goes on.
    QVERIFY(action);
    action->trigger();
}

Search *tst_Find::search() const
{
    // Gives null when the main window has no "Search" child; tests use that null to assert that no
    // window was opened.
    return qobject_cast<Search *>(m_main->child(QStringLiteral("Search")));
}

LineTable *tst_Find::list(const char *name) const
{
    // Gives null when there is no Search window, so callers check the pointer before they use it.
    return search() ? search()->findChild<LineTable *>(QString::fromLatin1(name)) : nullptr;
}

void tst_Find::prompts_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("customer") << "mnuFCust"
                              << "Please enter the Customer's Name.\n"
                                 "Leaving the box empty will list all customers";
    QTest::newRow("part by number") << "mnuFInvItem"
                                    << "Please enter the Part Number.\n"
                                       "Leaving the box empty will list all Part Numbers.";
    QTest::newRow("part by description") << "mnuFInvDescp"
                                         << "Please enter Part Description.\n"
                                            "Leaving the box empty will list all Part Numbers.";
    QTest::newRow("invoice") << "mnuFInv"
                             << "Please enter the Invoice number you wish to find.";
}

void tst_Find::prompts()
{
    QFETCH(QString, item);
    QFETCH(QString, prompt);
    trigger(qPrintable(item));
    // Nothing is typed, and exactly one prompt with this text must have been shown.
    QCOMPARE(m_fx->messages().prompts(), QStringList{prompt});
}

void tst_Find::findCustomerMatchesTextLiterally_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("ids");
    // The six IDs are in name order without regard to case: "100% Cotton" comes first because the
    // digit sorts before letters, and "beta lower" falls between "Acme Supply" and "O'Brien &
    // Sons". A case-sensitive order would put it last, because 'b' (98) is above 'U' (85). NON-7,
    // which has no name, must not appear.
    QTest::newRow("empty lists everyone with a name, by name")
        << "" << QStringList{"1ON-3", "ACM-1", "BER-6", "OBS-2", "SDS-5", "UTD-4"};
    QTest::newRow("part of a name, any case") << "SUPP" << QStringList{"ACM-1"};
    QTest::newRow("quote") << "'" << QStringList{"OBS-2"};
    QTest::newRow("name with a quote") << "O'Brien" << QStringList{"OBS-2"};
    // Each of these rows matches exactly one name that contains the character itself, so none of
    // them may act as a wildcard.
    QTest::newRow("percent is a percent sign") << "%" << QStringList{"1ON-3"};
    QTest::newRow("underscore is an underscore") << "_" << QStringList{"UTD-4"};
    QTest::newRow("star is a star") << "*" << QStringList{"SDS-5"};
    QTest::newRow("backslash") << "\\" << QStringList{};
    QTest::newRow("nobody") << "Nobody" << QStringList{};
}

void tst_Find::findCustomerMatchesTextLiterally()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, ids);
    m_fx->messages().type(typed);
    trigger("mnuFCust");
    // A shown message means the search failed; the last message is printed so the failure shows
    // its text.
    QVERIFY2(m_fx->messages().shown().empty(), qPrintable(m_fx->messages().last()));
    LineTable *l = list("lstSearch");
    QVERIFY(l);
    QVERIFY(l->isVisible());
    const QStringList got = Drive::lines(l);
    QStringList gotIds;
    // Keeps only the first piece of each line, the CustID.
    for (const QString &line : got)
        gotIds << line.section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(gotIds, ids);
}

void tst_Find::customerLineHoldsEveryField()
{
    m_fx->messages().type(QStringLiteral("Acme"));
    trigger("mnuFCust");
    // One line with all seven fields joined by tabs, in the same order as customerHeader.
    QCOMPARE(Drive::lines(list("lstSearch")),
             (QStringList{"ACM-1\tAcme Supply\t1 Main St\tSpringfield\tIL\t62701\t555-1234"}));
}

void tst_Find::findPartMatchesTextLiterally_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // Sorted by part number in character order: '*' (42) comes before '-' (45), which comes before
    // '_' (95), and then 'Q'.
    const QStringList all = {"P*300\tSprocket's cap\t1.25", "P-100\tWidget 50% off\t2.5",
                             "P_200\tGadget\t10", "Q1\tPlain\t0"};
    QTest::newRow("number: empty lists all, by number") << "mnuFInvItem"
                                                        << "" << all;
    QTest::newRow("number: underscore") << "mnuFInvItem"
                                        << "_" << QStringList{"P_200\tGadget\t10"};
    QTest::newRow("number: star") << "mnuFInvItem"
                                  << "*" << QStringList{"P*300\tSprocket's cap\t1.25"};
    // No part number contains "%", so the list holds a single line of text rather than being left
    // empty.
    QTest::newRow("number: no match") << "mnuFInvItem"
                                      << "%" << QStringList{"No record found for that part number"};
    QTest::newRow("description: empty lists all") << "mnuFInvDescp"
                                                  << "" << all;
    QTest::newRow("description: percent") << "mnuFInvDescp"
                                          << "%" << QStringList{"P-100\tWidget 50% off\t2.5"};
    QTest::newRow("description: quote") << "mnuFInvDescp"
                                        << "'s" << QStringList{"P*300\tSprocket's cap\t1.25"};
    // No description contains an underscore, even though "Widget 50% off" would match it if it
    // acted as a single-character wildcard.
    QTest::newRow("description: no match")
        << "mnuFInvDescp"
        << "_" << QStringList{"No record found matching that description"};
}

void tst_Find::findPartMatchesTextLiterally()
{
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    m_fx->messages().type(typed);
    trigger(qPrintable(item));
    QVERIFY2(m_fx->messages().shown().empty(), qPrintable(m_fx->messages().last()));
    LineTable *l = list("lstInvItem");
    QVERIFY(l);
    QVERIFY(l->isVisible());
    QCOMPARE(Drive::lines(l), expected);
    // A part search must leave the customer and invoice lists hidden. These calls assume the
    // Search window exists, which the checks above have already shown.
    QVERIFY(!list("lstSearch")->isVisible());
    QVERIFY(!list("lstInvoice")->isVisible());
}

void tst_Find::findInvoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected"); // lstInvoice; empty: no Search window
    QTest::addColumn<QString>("message");

    const QString noNumber = QStringLiteral("Unable to search, no Invoice number was entered.");
    const QStringList notFound = {QStringLiteral("No record found for that Invoice number")};
    QTest::newRow("found") << "42" << QStringList{"42\tACM-1\tAcme Supply\t125.5\t03/04/24"} << "";
    QTest::newRow("no such invoice") << "99" << notFound << "";
    // Invoice 43 exists, but its customer does not, so it must give the same not-found line as a
    // number that is missing.
    QTest::newRow("its customer is gone") << "43" << notFound << "";
    QTest::newRow("Cancel") << "" << QStringList{} << noNumber;
    QTest::newRow("not a number") << "abc" << QStringList{} << noNumber;
    // A trailing quote makes the whole entry invalid, not the number 42.
    QTest::newRow("number and a quote") << "42'" << QStringList{} << noNumber;
    // 2^32 + 42 would find invoice 42 if cut to 32 bits.
    QTest::newRow("beyond 32 bits") << "4294967338" << QStringList{} << noNumber;
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so it must be rejected rather
    // than wrapped to a negative number.
    QTest::newRow("one beyond 32 bits") << "2147483648" << QStringList{} << noNumber;
    // Typed as every other box takes an invoice number.
    QTest::newRow("blanks, plus and zeros")
        << " +042 " << QStringList{"42\tACM-1\tAcme Supply\t125.5\t03/04/24"} << "";
    // Not rounded to invoice 42.
    QTest::newRow("a fraction") << "42.4" << QStringList{} << noNumber;
    // Zero is rejected like any other entry that is not an invoice number.
    QTest::newRow("zero") << "0" << QStringList{} << noNumber;
}

void tst_Find::findInvoice()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    m_fx->messages().type(typed);
    trigger("mnuFInv");
    // A found or not-found search shows no message, and a rejected entry shows exactly the one
    // message.
    QCOMPARE(m_fx->messages().texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // An empty expected list means the entry was rejected before any window opened.
    if (expected.isEmpty()) {
        QVERIFY(!search());
        return;
    }
    LineTable *l = list("lstInvoice");
    QVERIFY(l);
    QVERIFY(l->isVisible());
    QCOMPARE(Drive::lines(l), expected);
}

// Two customer searches and one part search share a single Search window. Customer results build
// up in lstSearch, while the part list holds only its own result.
void tst_Find::resultsAppendWhileTheWindowStaysOpen()
{
    m_fx->messages().type(QStringLiteral("Acme"));
    trigger("mnuFCust");
    m_fx->messages().type(QStringLiteral("'"));
    trigger("mnuFCust");
    m_fx->messages().type(QStringLiteral("Q1"));
    trigger("mnuFInvItem");
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1); // one Search window
    const QStringList acme = {"ACM-1\tAcme Supply\t1 Main St\tSpringfield\tIL\t62701\t555-1234"};
    // The five trailing tabs come from the empty address, city, state, zip and phone that
    // addCustomer writes.
    const QStringList obrien = {"OBS-2\tO'Brien & Sons\t\t\t\t\t"};
    // An empty line sets one search's results apart from the last one's.
    QCOMPARE(Drive::lines(list("lstSearch")), acme + QStringList{QString()} + obrien);
    QCOMPARE(Drive::lines(list("lstInvItem")), (QStringList{"Q1\tPlain\t0"}));

    // Closing the window discards the results.
    m_main->mdiArea()->closeAllSubWindows();
    // Delivers the pending deferred deletions, so a window deleted later by its close is actually
    // gone before search() looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!search());
    m_fx->messages().type(QStringLiteral("'"));
    trigger("mnuFCust");
    // The new window starts with only this search's result and no blank separator line.
    QCOMPARE(Drive::lines(list("lstSearch")), obrien);
    // The part list from the closed window does not come back.
    QVERIFY(!list("lstInvItem")->isVisible());
}

void tst_Find::filledListComesToTheFront()
{
    // The three lists share one place: whichever was filled last must not
    // stay hidden behind another that is still showing.
    trigger("mnuFInv"); // Cancel: no window
    m_fx->messages().type(QStringLiteral("42"));
    trigger("mnuFInv");
    trigger("mnuFCust");
    // All three lists share this parent; the topmost helper below inspects its children.
    QWidget *lists = list("lstSearch")->parentWidget();
    // Qt keeps sibling widgets' children() in stacking order, with raised widgets last, so the
    // last visible LineTable is the one on top.
    const auto topmost = [lists] {
        QWidget *top = nullptr;
        for (QObject *o : lists->children()) {
            if (auto *w = qobject_cast<LineTable *>(o); w && w->isVisible())
                top = w;
        }
        return top ? top->objectName() : QString();
    };
    QCOMPARE(topmost(), QStringLiteral("lstSearch"));
    QVERIFY(list("lstInvoice")->isVisible()); // left as it was
    m_fx->messages().type(QStringLiteral("42"));
    trigger("mnuFInv");
    QCOMPARE(topmost(), QStringLiteral("lstInvoice"));
    // Equal geometry means the lists overlap exactly, and only their stacking decides which one
    // can be seen.
    QCOMPARE(list("lstInvoice")->geometry(), list("lstSearch")->geometry());
}

void tst_Find::searchWindowLayout()
{
    trigger("mnuFCust");
    Search *s = search();
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("Search"));
    QCOMPARE(Drive::child<QLabel>(s, "Label1")->text(),
             QStringLiteral("Your search found the following Items"));

    // For one list: its object name, its expected column captions and its expected tab stops.
    struct Expect
    {
        const char *name;
        QStringList captions;
        QList<int> stops;
    };
    const Expect expected[] = {
        {"lstSearch", customerHeader.split(u'\t'), {5, 50, 155, 240, 285, 300}},
        {"lstInvItem", partHeader.split(u'\t'), {5, 75, 290}},
        {"lstInvoice", invoiceHeader.split(u'\t'), {5, 40, 75, 175, 225}}};
    for (const Expect &e : expected) {
        LineTable *l = list(e.name);
        QCOMPARE(l->lines()->captions(), e.captions);
        QCOMPARE(l->tabStops(), e.stops);
    }

    // The results are read whole: every column at least as wide as what
    // it holds, the list showing its left edge.
    LineTable *l = list("lstSearch");
    // At least one row has to exist, or the width loop below would check nothing.
    QVERIFY(l->count() > 0);
    const QFontMetrics fm(l->font());
    // Every cell's text is measured with the list's own font and compared with its column width.
    for (int c = 0; c < l->model()->columnCount(); ++c) {
        for (int r = 0; r < l->count(); ++r) {
            const QString text = l->model()->index(r, c).data().toString();
            QVERIFY2(l->columnWidth(c) >= fm.horizontalAdvance(text),
                     qPrintable(QStringLiteral("column %1: %2").arg(c).arg(text)));
        }
    }
    QCOMPARE(l->horizontalScrollBar()->value(), 0);

    // A fixed frame without minimize and maximize, centred in the main window.
    auto *frame = qobject_cast<QMdiSubWindow *>(s->parentWidget());
    QVERIFY(frame);
    // A minimum size equal to the maximum size means the frame cannot be resized.
    QCOMPARE(frame->minimumSize(), frame->maximumSize());
    QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Centred to within one pixel, which allows for rounding when the frame and the viewport
    // differ by an odd amount.
    const QRect room = m_main->mdiArea()->viewport()->rect();
    QVERIFY2(qAbs(frame->geometry().center().x() - room.center().x()) <= 1 &&
                 qAbs(frame->geometry().center().y() - room.center().y()) <= 1,
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                            .arg(frame->x())
                            .arg(frame->y())
                            .arg(frame->width())
                            .arg(frame->height())
                            .arg(room.width())
                            .arg(room.height())));
}

void tst_Find::engineFailureIsReported()
{
    // The hook throws a busy error for the customer query only, so any other statement still runs
    // normally.
    Database::setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("SELECT * FROM Customer")))
            throw DbError(DbError::Kind::Busy, QStringLiteral("The database is in use."));
    });
    trigger("mnuFCust");
    // The hook is cleared before any check, because a failed QVERIFY would return early and leave
    // it installed.
    Database::setStatementHook(nullptr);
    QVERIFY2(
        m_fx->messages().last().startsWith(QStringLiteral("The customers could not be searched.")),
        qPrintable(m_fx->messages().last()));
    // After a failed query, no Search window may be left open.
    QVERIFY(!search());
}

QTEST_MAIN(tst_Find)
#include "tst_find.moc"
