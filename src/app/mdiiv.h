#pragma once

#include "reports/reportcommands.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class ReportControl;
class Session;

// The main window: a multiple-document frame whose menus open the
// program's windows or carry out whole tasks. It owns the program's
// session and hands it to every window it makes.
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
            QString::fromLatin1(Window::staticMetaObject.className()), [this]() -> QWidget * {
                if constexpr (std::is_constructible_v<Window, Session &,
                                                      ReportCommands::InvoicePrinter>)
                    return new Window(*m_session, invoicePrinter());
                else if constexpr (std::is_constructible_v<Window, Session &>)
                    return new Window(*m_session);
                else
                    return new Window;
            }));
    }
    // The open window of a kind, or nullptr.
    QWidget *child(const QString &kind) const;

    // The program's one session on its file.
    Session &session() const { return *m_session; }

    // The report control `Report1` every printing command uses.
    ReportControl *report1() const { return m_report1; }
    // The invoice window's Print, through Report1.
    ReportCommands::InvoicePrinter invoicePrinter();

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

    // Shared with the Backup window, which may outlive this one.
    std::shared_ptr<Session> m_session;
    QMdiArea *m_mdi = nullptr;
    QLabel *m_panels[2] = {nullptr, nullptr};
    QMenu *m_windowMenu = nullptr;
    QList<QAction *> m_windowListActions;
    QHash<QString, QPointer<QMdiSubWindow>> m_children;
    QPointer<QWidget> m_about;
    QPointer<QWidget> m_help;
    ReportControl *m_report1 = nullptr;
};
