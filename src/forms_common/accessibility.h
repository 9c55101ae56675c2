#pragma once

#include <QAccessible>

class QWidget;

// What screen readers are told about the program's windows.

// Installs (once) the program's accessible interfaces: a combo box is
// named by its label (its own accessible name or its buddy label's text)
// and tells its chosen line as its value, so the name stays the label's
// after a choice; a widget given a role with setAccessibleRole is reported
// in that role.
void installAccessibility();

// Reports the widget in the role (a top-level window that is a plain
// widget otherwise shows as a "filler").
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Gives every list, table and text area that has a label the label's text
// as its accessible name (their accessible interfaces do not look for a
// buddy label themselves).
void nameViewsByLabels(QWidget *window);
