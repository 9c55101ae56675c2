#pragma once

#include <QString>

#include <functional>

class QWidget;

// F1 in a window opens that window's help page. The main window says how
// pages are opened; windows only name their page.

// Sets what opening a page does (the main window installs it).
void setHelpPageOpener(std::function<void(const QString &page)> opener);
// Opens the page ("arinvoice.html"); nothing when no opener is set.
void openHelpPage(const QString &page);
// Names the window's page; F1 in the main window opens the page of the
// child window that is active.
void setHelpPage(QWidget *window, const QString &page);
QString helpPage(const QWidget *window);
// For a window of its own (not inside the main window): F1 in it opens
// its page.
void addHelpKey(QWidget *window, const QString &page);
