#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class ReportControl;

// The main window: a multiple-document frame whose menus open the
// program's windows or carry out whole tasks.
class MDIIV : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDIIV(QWidget *parent = nullptr);
    ~MDIIV() override;

    static QString webAddress();
    static QString faqAddress();

    QMdiArea *mdiArea() const { return m_mdi; }
    // A menu item or menu by its name.
    QAction *menuItem(const QString &name) const;
    QLabel *statusPanel(int index) const;

    // Shows the one window of a kind inside the frame, making it first
    // when it is not open; an open one is brought to the front.
    QWidget *showChild(const QString &kind, const std::function<QWidget *()> &make);
    template <class Window> Window *showChild()
    {
        return static_cast<Window *>(showChild(
            QString::fromLatin1(Window::staticMetaObject.className()), [] { return new Window; }));
    }
    // The open window of a kind, or nullptr.
    QWidget *child(const QString &kind) const;

    // The report control `Report1` every printing command uses.
    ReportControl *report1() const { return m_report1; }

    // Refills the window list under "&Windows" (also done when the menu opens).
    void updateWindowList();

    // Opens the help file: the desktop's viewer for it when one is
    // installed, else the program's own help window.
    void mnuhlp1_Click();
    // The program's own help window at the page ("payment.html").
    void showHelpPage(const QString &page);
    // F1: the page of the active child window, or the contents.
    void helpForActiveWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void MDIForm_Load();
    // When the program ends: a copy of a changed database file in the
    // user's data folder; a failure is shown and quitting goes on.
    void makeSafetyCopy();
    void buildMenus();
    // Connects the menu items that open the subsystems' windows and commands.
    void wireWindowCommands();
    void mnuExit_Click();
    void mnuQuorvo_Click();
    void openWebPage(const QString &address);
    void makeRoomFor(QMdiSubWindow *sub);
    void cascade(QMdiSubWindow *sub);
    void fitToChildWindows();
    void addWindowKeys();

    QMdiArea *m_mdi = nullptr;
    QLabel *m_panels[2] = {nullptr, nullptr};
    QMenu *m_windowMenu = nullptr;
    QList<QAction *> m_windowListActions;
    QHash<QString, QPointer<QMdiSubWindow>> m_children;
    QPointer<QWidget> m_about;
    QPointer<QWidget> m_help;
    ReportControl *m_report1 = nullptr;
};
