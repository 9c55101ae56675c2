#pragma once

class QWidget;

// Keyboard habits every window shares.

// Closes the window (its frame, inside the main window) as the close
// button does.
void closeWindow(QWidget *window);

// Escape closes the window while the focus is anywhere in it.
void closeOnEscape(QWidget *window);

// Enter or Return presses the push button or tool button that has the
// focus, as Space does.
void pressFocusedButtonOnEnter(QWidget *window);

// Puts the window's tool buttons in its Tab chain.
void toolButtonsTakeFocus(QWidget *window);
