#pragma once

#include "data/database.h"
#include "data/session.h"
#include "forms_common/messageservice.h"
#include "support/pgtest.h"

#include <QAnyStringView>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

class LineTable;
class MDIIV;
class QAction;
class QListWidget;
class QToolBar;
class QWidget;

// Stands in for the message boxes: records every text and gives the
// answers the test queued. An unqueued Yes/No question is answered Yes and
// an unqueued input box gives empty text (Cancel).
class ScriptedMessages : public MessageService
{
public:
    struct Shown
    {
        QString text;
        Buttons buttons;
        Icon icon;
        QString title = MessageService::title();
    };

    Answer message(const QString &text, Buttons buttons, Icon icon) override;
    Answer titledMessage(const QString &title, const QString &text, Buttons buttons,
                         Icon icon) override;
    QString input(const QString &prompt) override;

    void answer(Answer a) { m_answers.push_back(a); }
    void type(const QString &text) { m_inputs.push_back(text); }

    const std::vector<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QStringList prompts() const { return m_prompts; }
    QString last() const { return m_shown.empty() ? QString() : m_shown.back().text; }
    void clear();

private:
    std::vector<Shown> m_shown;
    QStringList m_prompts;
    std::deque<Answer> m_answers;
    std::deque<QString> m_inputs;
};

class PgTestDatabase;

// Where a test keeps the books: the one-file database, or a fresh database
// on the test server (see support/pgtest.h).
enum class Backend { File, Server };

// For initTestCase_data(): runs every test function of the class once per
// back end ("file", "server"). The server rows are skipped by init() when
// there is no test server.
void addBackends();
// The back end of the running test function's row (only in a class that
// called addBackends()).
Backend currentBackend();

// A fresh, empty program directory with scripted messages for one test;
// with Backend::Server the books are made in a new database on the test
// server and the session works on that.
class ProgramFixture
{
public:
    explicit ProgramFixture(Backend backend = Backend::File);
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    QString dir() const { return m_dir.path(); }
    Backend backend() const { return m_server ? Backend::Server : Backend::File; }
    // The test server's database (Backend::Server only).
    PgTestDatabase *server() const { return m_server.get(); }
    QString databasePath() const;
    ScriptedMessages &messages() { return m_messages; }
    // The session windows and stores under test work through, on this
    // directory's file (opened at first need, like the program's).
    Session &session() { return *m_session; }
    // A connection of its own, as another copy of the program would have.
    Database db() const;

    // Every row of the query as texts (Query::text of each field).
    QList<QStringList> rows(const QString &sql, const Params &params = {}) const;
    // The first field of the first row as text, or empty.
    QString value(const QString &sql, const Params &params = {}) const;
    qint64 count(const QString &table) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_server;
    ScriptedMessages m_messages;
    std::unique_ptr<Session> m_session;
};

// The program's main window, shown and active, on a fresh program directory
// holding the report definitions and the customer ACM-1 (Acme Supply).
// Going away, it closes every window still shown (previews, help, backup,
// About) and puts back the desktop check of the help window.
class MainWindowFixture : public ProgramFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();

    MDIIV *main() const;
    // The visible top-level window whose object name or class is name,
    // else the main window's child of that name; nullptr when neither.
    QWidget *window(const QString &name) const;

private:
    QPointer<MDIIV> m_main;
};

// In a test function of a class run on both back ends that is about the
// file itself (its locks, its pages, its replacement): skips the server row.
#define FILE_BACKEND_ONLY(why)                                                                     \
    do {                                                                                           \
        if (currentBackend() == Backend::Server)                                                   \
            QSKIP(why);                                                                            \
    } while (false)

// In init() of a class run on both back ends: skips a server row without a
// test server.
#define SKIP_WITHOUT_BACKEND()                                                                     \
    do {                                                                                           \
        if (currentBackend() == Backend::Server && !PgTestDatabase::available())                   \
            QSKIP(qPrintable(PgTestDatabase::skipReason()));                                       \
    } while (false)

namespace Fixtures {

// A customer with a full address (1 Main St, Springfield, IL 62701); the
// extra fields are added to it.
void addCustomer(const QString &id, const QString &name, const Fields &extra = {});
// Lays the repository's report definitions into the program directory, as
// the build does beside the program.
void copyReports(const QString &programDir);

} // namespace Fixtures

namespace Drive {

// Stops the test program, naming the control that was looked for.
[[noreturn]] void missingChild(const QObject *parent, const QString &name, const char *type);

// The control named name (its objectName, as in the window's .ui file) of
// type T below parent. A test reaches a window's controls only this way;
// when there is none (renamed, removed, another type) the test program
// stops with the name rather than going on with a null pointer.
template <class T> T *child(const QObject *parent, QAnyStringView name)
{
    const QString wanted = name.toString();
    T *found = parent ? parent->findChild<T *>(wanted) : nullptr;
    if (!found)
        missingChild(parent, wanted, T::staticMetaObject.className());
    return found;
}

// Shows a window and makes it active so focus moves as for a user.
void showActive(QWidget *window);
// Puts the focus in the widget as a Tab would.
void focus(QWidget *widget);
// Focus into the box, select what it holds and type the text.
void type(QWidget *box, const QString &text);
// The lines a list shows, in order.
QStringList lines(const QListWidget *list);
// The lines of a table, each as its cells with a tab between them.
QStringList lines(const LineTable *table);
// Clicks a line of a table (or double-clicks it).
void clickLine(LineTable *table, int row);
void doubleClickLine(LineTable *table, int row);
// Moves the focus on from whatever has it (a Tab keystroke).
void tab(QWidget *from);
// Clicks the visible toolbar button whose action is named key; fails the
// test when no such button is visible.
[[nodiscard]] bool pressToolbarKey(QToolBar *bar, const QString &key);
// The toolbar action named key (visible or not).
QAction *toolbarAction(QToolBar *bar, const QString &key);
bool toolbarKeyVisible(QToolBar *bar, const QString &key);

} // namespace Drive

// Puts the data layer's message into a failing check's output.
#define QVERIFY_DB(expr)                                                                           \
    do {                                                                                           \
        try {                                                                                      \
            expr;                                                                                  \
        } catch (const DbError &e) {                                                               \
            QFAIL(qPrintable(QStringLiteral("data layer: ") + e.message() + QStringLiteral(" [") + \
                             e.statement() + QLatin1Char(']')));                                   \
        }                                                                                          \
    } while (false)
