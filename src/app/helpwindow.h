#pragma once

#include <QWidget>

class QTextBrowser;

// The program's own viewer of the help pages, used where the desktop has
// no viewer for the compiled help file.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }
    void showPage(const QString &page);

    // True when the desktop has a program for .chm files and it was asked
    // to open the file.
    static bool openWithDesktopViewer(const QString &chmPath);
    // Tests decide whether a desktop viewer "exists".
    static void setDesktopViewerCheck(bool (*check)());

private:
    QTextBrowser *m_browser;
};
