/*
 * Shared helpers the program's windows call for text selection, key case, text measuring, list
 * layout, string splitting, the busy cursor, program resources and the frame of child windows in
 * the main window's work area. SetTabStops and SetHorizontalExtent lay out a plain list through a
 * LineDelegate, which they put on the list the first time. A LineTable keeps its tab stops itself.
 * applyStandardWindow ties together the icon, accessibility and keyboard setup of a new window.
 */
#include "forms_common/formutils.h"

#include "forms_common/accessibility.h"
#include "forms_common/keyboard.h"
#include "forms_common/linedelegate.h"
#include "forms_common/linetable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

void SelectAllText(QLineEdit *box)
{
    if (!box)
        return;
    box->setSelection(0, int(box->text().size()));
}

quint16 UpperCaseKey(quint16 &keyAscii)
{
    // 97..122 are a..z in ASCII; subtracting 32 gives A..Z, e.g. 'b' (98) becomes 'B' (66), and
    // other codes pass unchanged.
    if (keyAscii >= 97 && keyAscii <= 122)
        keyAscii -= 32;
    return keyAscii;
}

QFont measuringFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(8);
    return font;
}

int GetTextWidth(QWidget *window, const QString &text)
{
    Q_UNUSED(window);
    // The window is ignored: every width is measured in the same 8-point font, whatever font the
    // widget uses.
    return QFontMetrics(measuringFont()).horizontalAdvance(text);
}

void SetDropDownWidth(QWidget *form, QComboBox *combo)
{
    if (!combo)
        return;
    const int count = combo->count();
    int longest = 0;
    qsizetype longestLength = -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype length = combo->itemText(i).size();
        // Strictly greater, so the first of equally long items is kept; with no items, longest
        // stays 0 and only the margin letter is measured.
        if (length > longestLength) {
            longestLength = length;
            longest = i;
        }
    }
    // The added 'A' is the margin letter.
    const int width = GetTextWidth(form, combo->itemText(longest) + QLatin1Char('A'));
    combo->view()->setMinimumWidth(width);
}

namespace {
LineDelegate *lineDelegate(QAbstractItemView *list)
{
    auto *delegate = qobject_cast<LineDelegate *>(list->itemDelegate());
    if (!delegate) {
        // Created once per list and parented to it; later calls reuse it, so earlier stops and
        // extent are kept.
        delegate = new LineDelegate(list);
        list->setItemDelegate(delegate);
    }
    return delegate;
}
} // namespace

void SetHorizontalExtent(QAbstractItemView *list, int extentPixels)
{
    if (!list)
        return;
    lineDelegate(list)->setExtent(extentPixels);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lays the items out again so the new extent takes effect at once.
    list->doItemsLayout();
}

void SetTabStops(QAbstractItemView *list, const QList<int> &stops)
{
    if (!list)
        return;
    // A table's stops are its column boundaries.
    if (auto *table = qobject_cast<LineTable *>(list)) {
        table->setTabStops(stops);
        return;
    }
    lineDelegate(list)->setTabStops(stops);
    list->doItemsLayout();
    list->viewport()->update();
}

QStringList SplitText(const QString &text, const QString &delimiter, int limit,
                      Qt::CaseSensitivity cs)
{
    QStringList pieces;
    if (delimiter.isEmpty()) {
        // An empty delimiter would match everywhere, so the whole text stays one piece.
        pieces << text;
        return pieces;
    }
    QString rest = text;
    qsizetype at;
    // With limit n the loop stops at n-1 pieces and the rest, delimiters included, becomes the
    // last one, e.g. "a,b,c" split at "," with limit 2 gives "a" and "b,c".
    while ((limit == -1 || pieces.size() < limit - 1) &&
           (at = rest.indexOf(delimiter, 0, cs)) >= 0) {
        pieces << rest.left(at);
        rest.remove(0, at + delimiter.size());
    }
    pieces << rest;
    return pieces;
}

QString listLine(const QString &key, const QString &text, int blanks)
{
    // e.g. key "A1", text "Bolt" and 3 blanks give "A1   Bolt".
    return key + QString(blanks, QLatin1Char(' ')) + text;
}

WaitCursor::WaitCursor()
{
    // Qt stacks override cursors, so each guard's destructor removes exactly the cursor its
    // constructor pushed.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// The resources live in the program's static library; make sure they are
// registered before the first look-up.
static void initProgramResources()
{
    // The static makes the registration run once, before the first resource look-up.
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    Q_UNUSED(done);
}

QIcon programIcon()
{
    initProgramResources();
    return QIcon(QStringLiteral(":/icons/INVOICE.png"));
}

void ensureProgramResources()
{
    initProgramResources();
}

void centreFixedInFrame(QWidget *window)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!frame)
        return;
    // Title bar, system menu and close button only: no minimize or maximize buttons.
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    frame->adjustSize();
    // The frame keeps the size it takes around the window and cannot be resized.
    frame->setFixedSize(frame->size());
    if (QMdiArea *area = frame->mdiArea()) {
        const QSize room = area->viewport()->size();
        // Clamped at 0 so a frame larger than the area stays at its top-left, e.g. an area 500
        // wide and a frame 600 wide give x 0, not -50.
        frame->move(std::max(0, (room.width() - frame->width()) / 2),
                    std::max(0, (room.height() - frame->height()) / 2));
    }
}

void applyStandardWindow(QWidget *window, bool standardSize)
{
    window->setWindowIcon(programIcon());
    installAccessibility();
    nameViewsByLabels(window);
    pressFocusedButtonOnEnter(window);
    // A window that passes false keeps the size it sets itself.
    if (standardSize)
        window->resize(800, 600);
}
