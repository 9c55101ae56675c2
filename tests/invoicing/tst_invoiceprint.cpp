// The invoice window's Print and Clear: which number prints, the messages
// for a box that names no invoice, and the Printed mark.
#include "app/mdiiv.h"
#include "data/programdir.h"
#include "invoicing/arinvoice.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportcommands.h"
#include "reports/reportcontrol.h"
#include "support/invoicefixture.h"
#include "support/reportfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

using Report::ReportDocument;

class tst_InvoicePrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void printMarksTheInvoice_data();
    void printMarksTheInvoice();
    void boxNamingNoInvoice_data();
    void boxNamingNoInvoice();
    void clearInEditModeReturnsToCreate();

private:
    // Presses the named key on the invoice window's Toolbar1 and returns whether the key could be
    // pressed.
    bool press(const QString &key)
    {
        return Drive::pressToolbarKey(Drive::child<QToolBar>(m_win, "Toolbar1"), key);
    }
    // Each invoice's number and Printed value as text, in number order; comparing two snapshots
    // shows which invoices a Print changed.
    QList<QStringList> printedFlags() const
    {
        return m_fx->rows(
            QStringLiteral("SELECT CustInv, Printed FROM ARINVOICE ORDER BY CustInv"));
    }

    // Declared before the main window: its show handler captures them.
    std::unique_ptr<ProgramFixture> m_fx;
    // Every report document the main window is asked to show is kept here instead of being shown,
    // so tests can count and inspect them.
    std::vector<std::shared_ptr<ReportDocument>> m_shown;
    std::unique_ptr<MDIIV> m_window;
    // Belongs to the main window's children and is reset to null in cleanup before that window is
    // destroyed.
    ARInvoice *m_win = nullptr;
};

// Each test gets a fresh fixture and main window. Invoice 40000 is added and the counter set to
// it, so the window opens showing 40001 as the next number.
void tst_InvoicePrint::init()
{
    m_fx = std::make_unique<ProgramFixture>();
    m_shown.clear();
    m_window = ReportFixture::mainWindow(*m_fx, [this](std::shared_ptr<ReportDocument> doc,
                                                       const QString &,
                                                       int) { m_shown.push_back(std::move(doc)); });
    // An invoice number beyond 16 bits, and the counter past every invoice.
    Database db = m_fx->db();
    QVERIFY_DB(Fixtures::Invoice(40000, u"ALY-1")
                   .date(QDate(2024, 6, 29))
                   .total(Money::fromUnits(10))
                   .add(db));
    QVERIFY_DB(db.execute(QStringLiteral("UPDATE CREATEINVNUM SET LastInvNum=40000")));
    Drive::showActive(m_window.get());
    m_window->menuItem(QStringLiteral("mnuInv"))->trigger();
    // qobject_cast gives null if no ARInvoice child is found, and the QVERIFY below then stops the
    // test.
    m_win = qobject_cast<ARInvoice *>(m_window->child(QStringLiteral("ARInvoice")));
    QVERIFY(m_win);
    QCOMPARE(Drive::child<QLineEdit>(m_win, "txtInvoice")->text(), QStringLiteral("40001"));
}

// Clears in reverse order of declaration: the window and its show callback go before m_shown and
// the fixture that the callback and window use.
void tst_InvoicePrint::cleanup()
{
    m_win = nullptr;
    m_window.reset();
    m_shown.clear();
    m_fx.reset();
}

// Each row pairs the text typed in the print box with the invoice number it must select; "01002"
// shows that leading zeros are dropped.
void tst_InvoicePrint::printMarksTheInvoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("number");

    QTest::newRow("an unprinted invoice") << "1001" << 1001;
    QTest::newRow("leading zeros") << "01002" << 1002;
    QTest::newRow("already printed") << "1007" << 1007;
    QTest::newRow("beyond 16 bits") << "40000" << 40000;
}

void tst_InvoicePrint::printMarksTheInvoice()
{
    QFETCH(QString, typed);
    QFETCH(int, number);

    // The expected flags are the current ones with only the typed invoice set to True; every other
    // row must stay as it was.
    auto expected = printedFlags();
    for (QStringList &row : expected) {
        if (row[0] == QString::number(number))
            row[1] = QStringLiteral("True");
    }
    Drive::type(Drive::child<QLineEdit>(m_win, "txtPrintInv"), typed);
    QVERIFY(press(QStringLiteral("Print")));

    ReportControl *report1 = m_window->report1();
    QCOMPARE(m_fx->messages().texts(), QStringList());
    QCOMPARE(report1->ReportFileName(),
             ProgramDir::path() + QStringLiteral("/Reports/invoice2.rpt"));
    // The selection formula uses the parsed number, not the typed text, so "01002" selects 1002.
    QCOMPARE(report1->SelectionFormula(),
             QStringLiteral("{ARINVOICE.CustInv}=") + QString::number(number));
    QCOMPARE(report1->WindowTitle(), QStringLiteral("Print Invoice"));
    QCOMPARE(report1->WindowState(), 2);
    QCOMPARE(m_shown.size(), size_t(1));
    QCOMPARE(m_shown[0]->recordCount(), 1);
    // That invoice alone is marked.
    QCOMPARE(printedFlags(), expected);

    // Printed again: it stays printed.
    QVERIFY(press(QStringLiteral("Print")));
    QCOMPARE(m_shown.size(), size_t(2));
    QCOMPARE(printedFlags(), expected);
}

void tst_InvoicePrint::boxNamingNoInvoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    // Every row that is not a plain number in range, whether letters, more than 32 bits, a
    // fraction, negative or zero, gets this same message.
    const QString notANumber =
        QStringLiteral("Please enter a invoice number from 1 to 2147483647 in the text box");
    QTest::newRow("empty") << ""
                           << "Please enter a invoice number in the text box";
    // 40001 is the number the window shows next, so it does not exist yet.
    QTest::newRow("the number not created yet")
        << "40001"
        << "That invoice number has not been created yet, please select a different invoice "
           "number!";
    // The shown number is compared as a number, however it is typed.
    QTest::newRow("the number not created yet, leading zero and blanks")
        << " +040001 "
        << "That invoice number has not been created yet, please select a different invoice "
           "number!";
    QTest::newRow("letters") << "INV1" << notANumber;
    QTest::newRow("beyond 32 bits") << "2147483648" << notANumber;
    QTest::newRow("a fraction") << "1001.5" << notANumber;
    QTest::newRow("negative") << "-1001" << notANumber;
    QTest::newRow("zero") << "0" << notANumber;
}

void tst_InvoicePrint::boxNamingNoInvoice()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);

    // The selection an earlier report left must never be printed instead.
    ReportControl *report1 = m_window->report1();
    // A formula left from another report must survive a refused Print unchanged, so it is set here
    // and checked afterwards.
    report1->setSelectionFormula(QStringLiteral("{ARINVOICE.Printed}= No"));
    const auto before = printedFlags();

    Drive::type(Drive::child<QLineEdit>(m_win, "txtPrintInv"), typed);
    QVERIFY(press(QStringLiteral("Print")));
    // A refusal gives exactly one message, shows no report and changes no Printed flag.
    QCOMPARE(m_fx->messages().texts(), QStringList{message});
    QVERIFY(m_shown.empty());
    QCOMPARE(report1->SelectionFormula(), QStringLiteral("{ARINVOICE.Printed}= No"));
    QCOMPARE(printedFlags(), before);
    // Focus returns to the print box, and the text stays as typed so it can be corrected.
    QVERIFY(Drive::child<QLineEdit>(m_win, "txtPrintInv")->hasFocus());
    QCOMPARE(Drive::child<QLineEdit>(m_win, "txtPrintInv")->text(), typed);
}

void tst_InvoicePrint::clearInEditModeReturnsToCreate()
{
    Drive::child<QCheckBox>(m_win, "chkEdit")->click();
    Drive::focus(Drive::child<QComboBox>(m_win, "combCustID"));
    // In Edit mode, typing an invoice number into the customer box loads that invoice and its
    // lines.
    QTest::keyClicks(Drive::child<QComboBox>(m_win, "combCustID"), QStringLiteral("1001"));
    QCOMPARE(Drive::child<QLineEdit>(m_win, "txtInvoice")->text(), QStringLiteral("1001"));
    QVERIFY(Drive::child<LineTable>(m_win, "lstInvItems")->count() > 0);
    Drive::type(Drive::child<QLineEdit>(m_win, "txtPrintInv"), QStringLiteral("1002"));

    // Clear leaves Edit mode, shows the next number 40001 again, empties the print box and the
    // line list, and restores the Create and Print keys, without showing a report or a message.
    QVERIFY(press(QStringLiteral("Clear")));
    QVERIFY(!Drive::child<QCheckBox>(m_win, "chkEdit")->isChecked());
    QCOMPARE(Drive::child<QLineEdit>(m_win, "txtInvoice")->text(), QStringLiteral("40001"));
    QCOMPARE(Drive::child<QLineEdit>(m_win, "txtPrintInv")->text(), QString());
    QCOMPARE(Drive::child<LineTable>(m_win, "lstInvItems")->count(), 0);
    QVERIFY(Drive::toolbarKeyVisible(Drive::child<QToolBar>(m_win, "Toolbar1"),
                                     QStringLiteral("Create")));
    QVERIFY(Drive::toolbarKeyVisible(Drive::child<QToolBar>(m_win, "Toolbar1"),
                                     QStringLiteral("Print")));
    QVERIFY(m_shown.empty());
    QCOMPARE(m_fx->messages().texts(), QStringList());
}

// A full application object is created, since this test drives real widgets.
QTEST_MAIN(tst_InvoicePrint)
#include "tst_invoiceprint.moc"
