/*
 * Tests the shared form helpers: key upper-casing, tab splitting, select-all, drop-down width, tab
 * stops and line width through the list's LineDelegate, type-ahead on combo boxes, keyed combos,
 * and focus moves made by the test harness. Each test builds its own widgets on the stack, so no
 * state carries over between tests. The type-ahead and focus tests show and focus the form before
 * sending keys, so that the key events reach the widget.
 */
#include "forms_common/formutils.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/linedelegate.h"
#include "forms_common/typeahead.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

class tst_FormUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void upperCaseKey_data();
    void upperCaseKey();
    void splitText_data();
    void splitText();
    void selectAllText();
    void dropDownWidthMeasuresFirstLongest();
    void tabStopsPlacePieces();
    void horizontalExtentWidensLines();
    void typeAhead_data();
    void typeAhead();
    void typeAheadChoosesAndShowsRest();
    void typeAheadFollowsRefilledList();
    void keyedComboGivesRecordKey();
    void focusMovesWithTab();
};

void tst_FormUtils::upperCaseKey_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    // Codes 97 to 122 ('a' to 'z') drop by 32 to 'A' to 'Z'; 123 and 96, just outside that range,
    // and codes that are already upper case or digits stay the same.
    QTest::newRow("a") << 97 << 65;
    QTest::newRow("z") << 122 << 90;
    QTest::newRow("{") << 123 << 123;
    QTest::newRow("A") << 65 << 65;
    QTest::newRow("`") << 96 << 96;
    QTest::newRow("digit") << 49 << 49;
}

void tst_FormUtils::upperCaseKey()
{
    QFETCH(int, code);
    QFETCH(int, result);
    // Passed as a named variable, so the second check can see that UpperCaseKey changed it in
    // place.
    quint16 key = quint16(code);
    QCOMPARE(int(UpperCaseKey(key)), result);
    QCOMPARE(int(key), result); // the caller's variable too
}

void tst_FormUtils::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("three pieces") << "a\tb\tc" << QStringList{"a", "b", "c"};
    QTest::newRow("trailing tab gives an empty last piece")
        << "a\tb\t" << QStringList{"a", "b", ""};
    // Blanks inside a piece are kept, so "P-100 " keeps its trailing space.
    QTest::newRow("invoice line") << "P-100 \tWidget\t2\t2.50\t5.00"
                                  << QStringList{"P-100 ", "Widget", "2", "2.50", "5.00"};
    // Text with no delimiter gives a single piece that holds all of it.
    QTest::newRow("no delimiter") << "abc" << QStringList{"abc"};
}

void tst_FormUtils::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitText(text, QStringLiteral("\t")), pieces);
}

void tst_FormUtils::selectAllText()
{
    QLineEdit box;
    SelectAllText(&box);
    // An empty box gives an empty selection.
    QCOMPARE(box.selectedText(), QString());
    box.setText(QStringLiteral("12.50"));
    // Clears any selection that setText left, so the next check sees only what SelectAllText
    // selects.
    box.deselect();
    SelectAllText(&box);
    QCOMPARE(box.selectedText(), QStringLiteral("12.50"));
    // A null box must be ignored without a crash.
    SelectAllText(nullptr);
}

void tst_FormUtils::dropDownWidthMeasuresFirstLongest()
{
    QWidget form;
    QComboBox combo(&form);
    combo.addItems({QStringLiteral("ab"), QStringLiteral("WWWW"), QStringLiteral("iiii")});
    SetDropDownWidth(&form, &combo);
    // "WWWW" and "iiii" both have four characters, and the first of them is measured with one
    // extra "A" as margin. The next check shows that the two would give different widths, so the
    // test can tell which one was measured.
    QCOMPARE(combo.view()->minimumWidth(), GetTextWidth(&form, QStringLiteral("WWWWA")));
    QVERIFY(GetTextWidth(&form, QStringLiteral("WWWWA")) >
            GetTextWidth(&form, QStringLiteral("iiiiA")));

    QComboBox empty(&form);
    // An empty list measures only the margin letter.
    SetDropDownWidth(&form, &empty); // an empty list measures only the margin letter
    QCOMPARE(empty.view()->minimumWidth(), GetTextWidth(&form, QStringLiteral("A")));
}

void tst_FormUtils::tabStopsPlacePieces()
{
    QListWidget list;
    SetTabStops(&list, {60, 175, 225});
    auto *delegate = qobject_cast<LineDelegate *>(list.itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->tabStops(), (QList<int>{60, 175, 225}));
    const QFont font = list.font();
    // Stops are counted in quarters of the average character width. With an average width of 8
    // pixels, a unit is 2 pixels, and the stop at 60 falls at 120 pixels.
    const double unit = QFontMetrics(font).averageCharWidth() / 4.0;
    const QList<int> x = delegate->pieceOffsets(QStringLiteral("A\tB\tC\tD"), font);
    QCOMPARE(x.size(), 4);
    QCOMPARE(x[0], 0);
    QCOMPARE(x[1], int(60 * unit));
    QCOMPARE(x[2], int(175 * unit));
    QCOMPARE(x[3], int(225 * unit));
    // A piece that runs past its stop does not push the next column along.
    const QString wide(200, QLatin1Char('W'));
    const QList<int> y = delegate->pieceOffsets(wide + QStringLiteral("\tB\tC"), font);
    QCOMPARE(y[1], int(60 * unit));
    QCOMPARE(y[2], int(175 * unit));
    // Past the last stop, pieces flow on at the default step.
    const QList<int> z = delegate->pieceOffsets(QStringLiteral("A\tB\tC\tD\tE"), font);
    // Past the last stop, each later piece must still start to the right of the one before it.
    QVERIFY(z[4] > z[3]);
}

void tst_FormUtils::horizontalExtentWidensLines()
{
    QListWidget list;
    list.addItem(QStringLiteral("short"));
    // Every line's size hint must take this width, even for text as short as "short".
    SetHorizontalExtent(&list, 1500);
    auto *delegate = qobject_cast<LineDelegate *>(list.itemDelegate());
    QVERIFY(delegate);
    QStyleOptionViewItem option;
    option.font = list.font();
    QCOMPARE(delegate->sizeHint(option, list.model()->index(0, 0)).width(), 1500);
}

void tst_FormUtils::typeAhead_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // Typed letters match the start of a line without regard to case. The selected text is the
    // part after the letters matched: "ad" leaves "AMS  Adams Co" selected, and "aq" keeps ACME
    // with only "A" matched.
    QTest::newRow("a chooses the first a line") << "a" << 0 << "ACME  Acme Supply"
                                                << "CME  Acme Supply";
    QTest::newRow("ad moves on to the next") << "ad" << 1 << "ADAMS  Adams Co"
                                             << "AMS  Adams Co";
    QTest::newRow("case does not matter") << "AD" << 1 << "ADAMS  Adams Co"
                                          << "AMS  Adams Co";
    QTest::newRow("no line continues: nothing changes") << "aq" << 0 << "ACME  Acme Supply"
                                                        << "CME  Acme Supply";
    QTest::newRow("no line begins: nothing") << "q" << -1 << ""
                                             << "";
}

void tst_FormUtils::typeAhead()
{
    QFETCH(QString, keys);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    const std::vector<KeyedLine> lines = {
        {QStringLiteral("ACME"), QStringLiteral("ACME  Acme Supply")},
        {QStringLiteral("ADAMS"), QStringLiteral("ADAMS  Adams Co")},
        {QStringLiteral("BAKER"), QStringLiteral("BAKER  Baker Ltd")}};
    // The lists of records, and a combo filled line by line, search alike.
    for (const bool keyed : {true, false}) {
        QWidget form;
        auto *combo = new QComboBox(&form);
        new QVBoxLayout(&form);
        form.layout()->addWidget(combo);
        TypeAhead::install(combo);
        if (keyed) {
            fillKeyedCombo(combo, lines);
        } else {
            for (const KeyedLine &line : lines)
                combo->addItem(line.text);
            // Sets the plain combo to no selection, which is where the keyed combo starts after it
            // is filled.
            combo->setCurrentIndex(-1);
        }
        Drive::showActive(&form);
        Drive::focus(combo);
        QTest::keyClicks(combo, keys);
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(combo->lineEdit()->selectedText(), selected);
    }
}

void tst_FormUtils::typeAheadChoosesAndShowsRest()
{
    int chosen = 0;
    QWidget form;
    auto *combo = new QComboBox(&form);
    TypeAhead::install(combo);
    fillKeyedCombo(combo, {{QStringLiteral("ACME"), QStringLiteral("ACME  Acme Supply")}});
    // Counts only changes to a real line; a change to index -1 does not count.
    connect(combo, &QComboBox::currentIndexChanged, combo, [&](int i) {
        if (i >= 0)
            ++chosen;
    });
    Drive::showActive(&form);
    Drive::focus(combo);
    QTest::keyClick(combo, Qt::Key_A);
    QCOMPARE(chosen, 1);
    // Neither Delete nor Backspace may erase the chosen line; the selection still starts after the
    // one letter typed.
    QTest::keyClick(combo, Qt::Key_Delete);
    QTest::keyClick(combo, Qt::Key_Backspace);
    QCOMPARE(combo->currentText(), QStringLiteral("ACME  Acme Supply"));
    QCOMPARE(combo->lineEdit()->selectionStart(), 1);
}

void tst_FormUtils::typeAheadFollowsRefilledList()
{
    // A window whose choice handler refills the list (as the invoice and
    // customer windows do) still shows the whole line afterwards.
    const std::vector<KeyedLine> lines = {
        {QStringLiteral("ACME"), QStringLiteral("ACME  Acme Supply")},
        {QStringLiteral("ADAMS"), QStringLiteral("ADAMS  Adams Co")}};
    QString lastKey;
    QWidget form;
    auto *combo = new QComboBox(&form);
    TypeAhead::install(combo);
    fillKeyedCombo(combo, lines);
    // The guard ignores a change to no selection, so the handler acts only on a real choice.
    connect(combo, &QComboBox::currentIndexChanged, combo, [&](int i) {
        if (i < 0)
            return;
        // The key is read before the refill replaces the items.
        lastKey = currentKey(combo);
        fillKeyedCombo(combo, lines);
    });
    Drive::showActive(&form);
    Drive::focus(combo);
    QTest::keyClicks(combo, QStringLiteral("ad"));
    QCOMPARE(lastKey, QStringLiteral("ADAMS"));
    QCOMPARE(combo->currentText(), QStringLiteral("ADAMS  Adams Co"));
    QCOMPARE(combo->lineEdit()->selectedText(), QStringLiteral("AMS  Adams Co"));
}

void tst_FormUtils::keyedComboGivesRecordKey()
{
    QComboBox combo;
    // The key keeps its inner blank, and currentKey returns it whole.
    fillKeyedCombo(&combo,
                   {{QStringLiteral("P 100"), QStringLiteral("P 100   Widget with a blank")}});
    QCOMPARE(combo.currentIndex(), -1);
    combo.setCurrentIndex(0);
    QCOMPARE(currentKey(&combo), QStringLiteral("P 100"));
    // listLine joins the key and the text with the given number of spaces, here 2.
    QCOMPARE(listLine(QStringLiteral("ACME"), QStringLiteral("Acme"), 2),
             QStringLiteral("ACME  Acme"));
}

void tst_FormUtils::focusMovesWithTab()
{
    // The harness moves focus as a user does, so lost-focus handlers run.
    bool lost = false;
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    // Records that a FocusOut happened and returns false, so the line edit still gets the event.
    struct Filter : QObject
    {
        bool *flag;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::FocusOut)
                *flag = true;
            return false;
        }
    } filter;
    filter.flag = &lost;
    first->installEventFilter(&filter);
    Drive::showActive(&form);
    Drive::type(first, QStringLiteral("hello"));
    QCOMPARE(first->text(), QStringLiteral("hello"));
    Drive::tab(first);
    QVERIFY(lost);
    QVERIFY(second->hasFocus());
}

QTEST_MAIN(tst_FormUtils)
#include "tst_formutils.moc"
