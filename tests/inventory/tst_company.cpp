/*
 * Exercises the company setup window against a fresh program fixture: init builds a ProgramFixture
 * and cleanup drops it, so each test starts with an empty COMPANY table and no collected messages.
 * The CompanyWindow helper wraps a Company widget and finds its entry boxes, post date and toolbar
 * by object name. Tests type into these, press toolbar keys, and then compare the messages the
 * fixture collected with the row companyRow reads back. Write failures are injected through
 * Database's static statement hook, which each test clears as soon as the key press returns.
 */
#include "app/mdiiv.h"
#include "data/dates.h"
#include "inventory/company.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolBar>

#include <memory>

namespace {

// Holds a Company window built on the test's session and looks its controls up by object name on
// every call.
struct CompanyWindow
{
    explicit CompanyWindow(Session &session) : w(session) {}
    Company w;
    // Entry boxes are named Text1_ followed by the box index.
    QLineEdit *box(int i) const
    {
        return Drive::child<QLineEdit>(&w, QStringLiteral("Text1_%1").arg(i));
    }
    QLineEdit *postDate() const { return Drive::child<QLineEdit>(&w, "txtPostDate"); }
    QToolBar *bar() const { return Drive::child<QToolBar>(&w, "Toolbar1"); }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < Company::BoxCount; ++i)
            out << box(i)->text();
        return out;
    }
    // values.value(i) gives an empty string past the end of a short list, so every box is still
    // typed into.
    void typeAll(const QStringList &values) const
    {
        for (int i = 0; i < Company::BoxCount; ++i)
            Drive::type(box(i), values.value(i));
    }
    // True when the named key of Add and Edit is visible and the other is hidden.
    bool only(const char *key) const
    {
        QApplication::processEvents(); // the toolbar lays out its buttons
        const QString other = QLatin1String(key) == QLatin1String("Add") ? QStringLiteral("Edit")
                                                                         : QStringLiteral("Add");
        return Drive::toolbarKeyVisible(bar(), QLatin1String(key)) &&
               !Drive::toolbarKeyVisible(bar(), other);
    }
};

// Details in box order: name, address, city, state, zip, phone, fax, e-mail and web, matching the
// first columns companyRow selects.
const QStringList details = {"Quorvo Supplies", "12 Main St",   "Albany",       "NY",
                             "12207",           "518-555-0100", "518-555-0101", "sales@q.example",
                             "www.q.example"};

} // namespace

class tst_Company : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new fixture per test, so records and messages never carry over.
    void init() { m_fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { m_fx.reset(); }

    void emptyTableOffersAddOnly();
    void entryLimits_data();
    void entryLimits();
    void addThenEditKeepsOneRecord();
    void stateUpperCasedOnAnyFocusOut_data();
    void stateUpperCasedOnAnyFocusOut();
    void stateStoredUpperCased();
    void addWhenAnotherCopyAddedFirst();
    void unreadablePostDateRefused();
    void logoIsStoredShownAndRemoved();
    void failedWriteReportedAndKept_data();
    void failedWriteReportedAndKept();
    void menuOpensWindows();

private:
    ProgramFixture &fx() { return *m_fx; }
    // Reads the first COMPANY row as one '|'-joined string, which is empty when the table has no
    // row; the columns follow the boxes, then the post date and key.
    QString companyRow() const
    {
        return m_fx
            ->rows(QStringLiteral("SELECT CompName, CompAdd, CompCity, CompState, CompZip, "
                                  "CompPhone, CompFax, CompEmail, CompWeb, PostDate, CompID "
                                  "FROM COMPANY"))
            .value(0)
            .join(u'|');
    }
    std::unique_ptr<ProgramFixture> m_fx;
};

void tst_Company::emptyTableOffersAddOnly()
{
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    QCOMPARE(cw.w.windowTitle(), QStringLiteral("Setup Company"));
    QCOMPARE(cw.texts(), QStringList(Company::BoxCount, QString()));
    // The post date box starts at today's date in its shown form.
    QCOMPARE(cw.postDate()->text(), Dates::toText(QDate::currentDate()));
    QVERIFY(cw.only("Add"));
    QCOMPARE(Drive::toolbarAction(cw.bar(), QStringLiteral("Add"))->toolTip(),
             QStringLiteral("Add Company (Ctrl+S)"));
    QCOMPARE(Drive::toolbarAction(cw.bar(), QStringLiteral("Edit"))->toolTip(),
             QStringLiteral("Edit (Ctrl+E)"));
    QVERIFY(fx().messages().texts().isEmpty());
}

void tst_Company::entryLimits_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("limit");
    // Maximum lengths in box order; typing five characters past each one shows the extra
    // characters are dropped.
    const int limits[] = {30, 30, 20, 2, 10, 15, 15, 50, 50};
    for (int i = 0; i < Company::BoxCount; ++i)
        QTest::addRow("Text1(%d)", i) << i << limits[i];
}

void tst_Company::entryLimits()
{
    QFETCH(int, index);
    QFETCH(int, limit);
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    Drive::type(cw.box(index), QString(limit + 5, QLatin1Char('x')));
    QCOMPARE(cw.box(index)->text().size(), limit);
}

void tst_Company::addThenEditKeepsOneRecord()
{
    const QString today = Dates::toText(QDate::currentDate());
    {
        CompanyWindow cw(m_fx->session());
        Drive::showActive(&cw.w);
        cw.typeAll(details);
        QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Add")));
        QCOMPARE(fx().messages().texts(),
                 QStringList{"Company information has been added to the Database."});
        QVERIFY(cw.only("Edit"));
        QCOMPARE(companyRow(),
                 details.join(u'|') + QStringLiteral("|") + today + QStringLiteral("|crsk"));

        fx().messages().clear();
        Drive::type(cw.box(0), QStringLiteral("Quorvo Supplies Inc"));
        Drive::type(cw.box(8), QString());
        // The box is emptied by typing and a Backspace, as a user would do it, before Edit saves
        // it.
        QTest::keyClick(cw.box(8), Qt::Key_Backspace);
        QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Edit")));
        QCOMPARE(fx().messages().texts(),
                 QStringList{"The changes have been saved to the Database."});
        // A second Edit with nothing changed must not add a row; the count below stays 1.
        QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Edit")));
    }
    QCOMPARE(fx().count(QStringLiteral("COMPANY")), 1);
    QStringList edited = details;
    edited[0] = QStringLiteral("Quorvo Supplies Inc");
    edited[8] = QString();
    // Edit leaves the post date and company key as Add wrote them.
    QCOMPARE(companyRow(),
             edited.join(u'|') + QStringLiteral("|") + today + QStringLiteral("|crsk"));

    // Opened again, the window shows the stored details, ready for Edit.
    CompanyWindow again(m_fx->session());
    // A new window reads the stored row as it opens.
    Drive::showActive(&again.w);
    QCOMPARE(again.texts(), edited);
    QVERIFY(again.only("Edit"));
}

void tst_Company::stateUpperCasedOnAnyFocusOut_data()
{
    QTest::addColumn<int>("leaving");
    for (int i = 0; i < Company::BoxCount; ++i)
        QTest::addRow("leaving Text1(%d)", i) << i;
}

void tst_Company::stateUpperCasedOnAnyFocusOut()
{
    QFETCH(int, leaving);
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    Drive::type(cw.box(Company::StateBox), QStringLiteral("ny"));
    // Moving the focus to any other box upper-cases the state at once. Focusing the state box
    // itself leaves "ny" as typed until Tab takes the focus away.
    Drive::focus(cw.box(leaving));
    QCOMPARE(cw.box(Company::StateBox)->text(), leaving == Company::StateBox ? "ny" : "NY");
    Drive::tab(cw.box(leaving));
    QCOMPARE(cw.box(Company::StateBox)->text(), QStringLiteral("NY"));
}

void tst_Company::stateStoredUpperCased()
{
    // A toolbar button does not take the focus, so the box is never left.
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    QStringList typed = details;
    typed[Company::StateBox] = QStringLiteral("ny");
    cw.typeAll(typed);
    // Typing ends with the focus in the state box or the last box, and pressing the toolbar key
    // leaves it there.
    QVERIFY(cw.box(Company::StateBox)->hasFocus() || cw.box(8)->hasFocus());
    QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Add")));
    // Add itself upper-cases the state before writing it, since no focus-out happened.
    QCOMPARE(fx().value(QStringLiteral("SELECT CompState FROM COMPANY")), QStringLiteral("NY"));
}

void tst_Company::addWhenAnotherCopyAddedFirst()
{
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    {
        Database db = fx().db();
        // This row appears after the window opened on an empty table, so the window still offers
        // Add.
        db.execute(
            QStringLiteral("INSERT INTO COMPANY (CompName, CompID) VALUES ('Other', 'crsk')"));
    }
    cw.typeAll(details);
    QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Add")));
    // Add refuses to make a second row and switches to Edit, keeping the typed details.
    QCOMPARE(fx().messages().texts(),
             QStringList{"Company information is already in the Database; nothing was added. "
                         "Press Edit to save these details over it."});
    QCOMPARE(fx().count(QStringLiteral("COMPANY")), 1);
    QVERIFY(cw.only("Edit"));
    QCOMPARE(cw.texts(), details);
    QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Edit")));
    // Edit then writes the typed details over the other row.
    QCOMPARE(fx().value(QStringLiteral("SELECT CompName FROM COMPANY")), details[0]);
    QCOMPARE(fx().count(QStringLiteral("COMPANY")), 1);
}

void tst_Company::unreadablePostDateRefused()
{
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    cw.typeAll(details);
    Drive::type(cw.postDate(), QStringLiteral("someday"));
    QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Add")));
    QCOMPARE(fx().messages().texts(), QStringList{"Please enter the Post Date as mm/dd/yy."});
    // The focus goes back to the post date box for correction, and nothing is written.
    QVERIFY(cw.postDate()->hasFocus());
    QVERIFY(cw.only("Add"));
    QCOMPARE(fx().count(QStringLiteral("COMPANY")), 0);
}

void tst_Company::failedWriteReportedAndKept_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("statement");
    QTest::newRow("Add") << "Add"
                         << "INSERT INTO COMPANY";
    QTest::newRow("Edit") << "Edit"
                          << "UPDATE COMPANY";
}

void tst_Company::failedWriteReportedAndKept()
{
    QFETCH(QString, key);
    QFETCH(QString, statement);
    if (key == QLatin1String("Edit")) {
        Database db = fx().db();
        db.execute(QStringLiteral("INSERT INTO COMPANY (CompName) VALUES ('Old name')"));
    }
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    cw.typeAll(details);
    // The hook sees each statement's SQL before it runs; throwing DbError makes the matching
    // INSERT or UPDATE fail as a read-only file would.
    Database::setStatementHook([statement](const QString &sql) {
        if (sql.startsWith(statement))
            throw DbError(DbError::Kind::ReadOnly, QStringLiteral("The file is read-only."));
    });
    QVERIFY(Drive::pressToolbarKey(cw.bar(), key));
    // Cleared at once, because the static hook would otherwise break the checks below.
    Database::setStatementHook(nullptr);

    QCOMPARE(fx().messages().texts(),
             QStringList{"The company information could not be saved. The file is read-only."});
    // The window stays on the same key with the typed details kept, so the user can try again.
    QVERIFY(cw.only(qPrintable(key)));
    QCOMPARE(cw.texts(), details);
    QCOMPARE(fx().count(QStringLiteral("COMPANY")), key == QLatin1String("Edit") ? 1 : 0);
    // A failed Edit leaves the earlier row unchanged.
    if (key == QLatin1String("Edit"))
        QCOMPARE(fx().value(QStringLiteral("SELECT CompName FROM COMPANY")),
                 QStringLiteral("Old name"));
}

void tst_Company::menuOpensWindows()
{
    // Opening, closing and reopening the windows, then ending the main
    // window with them open, must leave the program cleanly.
    MDIIV main;
    Drive::showActive(&main);
    main.menuItem(QStringLiteral("mnuComp"))->trigger();
    main.menuItem(QStringLiteral("mnuAddInv"))->trigger();
    QVERIFY(main.child(QStringLiteral("Company")));
    QVERIFY(main.child(QStringLiteral("inventory")));
    main.mdiArea()->closeAllSubWindows();
    // The short wait lets pending events run, so the closed windows are gone before the check.
    QTest::qWait(20);
    QVERIFY(!main.child(QStringLiteral("Company")));
    main.menuItem(QStringLiteral("mnuComp"))->trigger();
    QVERIFY(main.child(QStringLiteral("Company")));
}

void tst_Company::logoIsStoredShownAndRemoved()
{
    CompanyWindow cw(m_fx->session());
    Drive::showActive(&cw.w);
    auto *choose = Drive::child<QPushButton>(&cw.w, "cmdLogo");
    auto *remove = Drive::child<QPushButton>(&cw.w, "cmdRemoveLogo");
    auto *shown = Drive::child<QLabel>(&cw.w, "imgLogo");
    QVERIFY(choose && remove && shown);
    QString picked;
    // The file dialog is replaced by a lambda returning picked, so each click uses whatever path
    // the test set last.
    cw.w.setLogoFileChooser([&] { return picked; });

    // No company record yet: nothing to store it in.
    choose->click();
    QCOMPARE(fx().messages().texts(),
             QStringList{"Please add the company's details first, then choose its logo."});
    fx().messages().clear();
    cw.typeAll(details);
    QVERIFY(Drive::pressToolbarKey(cw.bar(), QStringLiteral("Add")));
    fx().messages().clear();

    // A file that is not a picture is refused with its name.
    picked = fx().dir() + QStringLiteral("/notes.png");
    {
        QFile f(picked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    choose->click();
    QCOMPARE(fx().messages().texts().size(), 1);
    // Only the start is checked, since the message goes on with the file's name.
    QVERIFY(fx().messages().last().startsWith(QStringLiteral("The file ")));
    QVERIFY(fx().value(QStringLiteral("SELECT Logo FROM COMPANY")).isEmpty());

    // A large picture is stored as a PNG of at most 600 x 300.
    fx().messages().clear();
    picked = fx().dir() + QStringLiteral("/logo.jpg");
    QImage big(1800, 600, QImage::Format_RGB32);
    big.fill(Qt::darkBlue);
    QVERIFY(big.save(picked, "JPG"));
    choose->click();
    QCOMPARE(fx().messages().texts(), QStringList());
    QImage stored;
    // The logo is stored as Base64 text of PNG bytes.
    QVERIFY(stored.loadFromData(
        QByteArray::fromBase64(fx().value(QStringLiteral("SELECT Logo FROM COMPANY")).toLatin1()),
        "PNG"));
    // Scaling 1800 x 600 to fit inside 600 x 300 keeps its 3:1 shape, so the width limit binds
    // first and gives 600 x 200.
    QCOMPARE(stored.size(), QSize(600, 200));
    QVERIFY(!shown->pixmap().isNull());
    QVERIFY(remove->isEnabled());

    // Shown again when the window opens; removed on request.
    CompanyWindow again(m_fx->session());
    auto *againShown = Drive::child<QLabel>(&again.w, "imgLogo");
    // A second window loads the stored logo as it is built, without being shown.
    QVERIFY(!againShown->pixmap().isNull());
    // remove belongs to the first window; its click sets the column to NULL and empties that
    // window's picture.
    remove->click();
    QCOMPARE(fx().value(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE Logo IS NULL")),
             QStringLiteral("1"));
    QVERIFY(shown->pixmap().isNull());
    QVERIFY(!remove->isEnabled());
}

QTEST_MAIN(tst_Company)
#include "tst_company.moc"
