#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QComboBox;
class QFont;
class QLineEdit;
class QWidget;

// Small routines the windows share. They keep no state of their own.

// Selects the whole text of a box (done when a box takes the focus).
void SelectAllText(QLineEdit *box);

// Upper-cases a typed letter a..z in place and returns the code.
quint16 UpperCaseKey(quint16 &keyAscii);

// The fixed font all list measurements use, so widths do not depend on
// which box asks.
QFont measuringFont();

// Width in pixels of the text in the measuring font.
int GetTextWidth(QWidget *window, const QString &text);

// Makes the drop-down part of a combo box wide enough for its longest
// line (the first one on ties) plus a margin letter.
void SetDropDownWidth(QWidget *form, QComboBox *combo);

// Lets a list scroll sideways when its lines are wider than the list.
void SetHorizontalExtent(QAbstractItemView *list, int extentPixels);

// Puts each tab-separated piece of a list's lines at the next stop; the
// stops are in dialog units (a quarter of the average character width).
// For a LineTable the stops are the boundaries of its columns.
void SetTabStops(QAbstractItemView *list, const QList<int> &stops);

// Splits a text at each delimiter. limit -1 means no limit.
QStringList SplitText(const QString &text, const QString &delimiter, int limit = -1,
                      Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The key and text of a list line: "KEY" + blanks + "TEXT" as windows show it.
QString listLine(const QString &key, const QString &text, int blanks);

// Runs the hourglass pointer for the life of the guard.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The program's "INVOICE" picture.
class QIcon;
QIcon programIcon();
// Registers the program's built-in pictures and help pages.
void ensureProgramResources();

// For a fixed-size window inside the main window: its frame gets a title
// bar with a close button only, takes the window's size and is centred in
// the work area. Nothing happens for a window on its own.
void centreFixedInFrame(QWidget *window);

// Icon and the standard 800 x 600 size of the program's windows; list
// views named by their labels, Enter presses the focused button.
void applyStandardWindow(QWidget *window, bool standardSize = true);
