/*
 * Implements the test support: a message service that records each box and answers from queues,
 * the per-back-end data rows, and fixtures that point the program's directory settings at a
 * temporary directory (and, for the server back end, at a fresh test database) before a Session is
 * made. MainWindowFixture builds on ProgramFixture, so the directory and database are set before
 * its reports, customer and main window are created. The Drive helpers send real key and mouse
 * events and then process events, so a test sees the widgets' reactions at once. The fixture
 * destructors undo the global settings in reverse order.
 */
#include "support/testsupport.h"

#include "app/helpwindow.h"
#include "app/mdiiv.h"
#include "data/pg/pgbooks.h"
#include "data/programdir.h"
#include "forms_common/linetable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QWidget>

// Every call is recorded first. An Ok-only box never takes a queued answer, so queued answers are
// kept for real questions. With the queue empty a question gets Yes.
MessageService::Answer ScriptedMessages::message(const QString &text, Buttons buttons, Icon icon)
{
    m_shown.push_back({text, buttons, icon});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.empty())
        return Answer::Yes;
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

MessageService::Answer ScriptedMessages::titledMessage(const QString &title, const QString &text,
                                                       Buttons buttons, Icon icon)
{
    // message() has just appended this box, so back() is its record. The title set here replaces
    // the default title the record was given.
    const Answer a = message(text, buttons, icon);
    m_shown.back().title = title;
    return a;
}

// The prompt is recorded even when no text is queued. An empty queue gives an empty string, which
// the caller sees as Cancel.
QString ScriptedMessages::input(const QString &prompt)
{
    m_prompts << prompt;
    if (m_inputs.empty())
        return QString();
    const QString text = m_inputs.front();
    m_inputs.pop_front();
    return text;
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

// Only the records are cleared; answers and inputs still queued stay for later boxes.
void ScriptedMessages::clear()
{
    m_shown.clear();
    m_prompts.clear();
}

void addBackends()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

Backend currentBackend()
{
    // qGlobalData gives the current global row's value, or null when the class has no "onServer"
    // column; null counts as the file back end.
    const auto *onServer =
        static_cast<const bool *>(QTest::qGlobalData("onServer", QMetaType::Bool));
    return onServer && *onServer ? Backend::Server : Backend::File;
}

ProgramFixture::ProgramFixture(Backend backend)
{
    // A missing temporary directory makes every later step meaningless, so the run stops here.
    if (!m_dir.isValid())
        qFatal("cannot make a temporary program directory");
    ProgramDir::setPath(m_dir.path());
    ProgramDir::setUserDataPath(m_dir.path() + QStringLiteral("/userdata"));
    // Clearing the database file before the back-end choice leaves the file back end on the
    // program directory's own file.
    ProgramDir::setDatabaseFile(QString());
    if (backend == Backend::Server) {
        m_server = std::make_unique<PgTestDatabase>();
        // The books are made in the new server database before the program is pointed at its URL.
        Pg::createBooks(m_server->url());
        ProgramDir::setDatabaseFile(m_server->url());
    }
    // The message service is installed before the Session exists, so any box raised while the
    // session is set up goes to the scripted messages.
    MessageService::install(&m_messages);
    m_session = std::make_unique<Session>();
}

ProgramFixture::~ProgramFixture()
{
    // The session goes first, so its connection is closed before the database setting is cleared
    // and the server database is dropped.
    m_session.reset();
    ProgramDir::setDatabaseFile(QString());
    m_server.reset();
    MessageService::install(nullptr);
    ProgramDir::setPath(QString());
    ProgramDir::setUserDataPath(QString());
    // A statement hook left by a test would otherwise stay installed for the next fixture.
    Database::setStatementHook(nullptr);
}

MainWindowFixture::MainWindowFixture()
{
    // The base constructor has already set the program directory, so these writes reach this
    // test's directory and database.
    Fixtures::copyReports(dir());
    Fixtures::addCustomer(QStringLiteral("ACM-1"), QStringLiteral("Acme Supply"));
    m_main = new MDIIV;
    Drive::showActive(m_main);
}

MainWindowFixture::~MainWindowFixture()
{
    HelpWindow::setDesktopViewerCheck(nullptr);
    // data() is null when the window was already deleted, and deleting null does nothing.
    delete m_main.data();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->close();
    }
    // Objects closed here may have been queued with deleteLater; flushing those events removes
    // them before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MDIIV *MainWindowFixture::main() const
{
    return m_main;
}

QWidget *MainWindowFixture::window(const QString &name) const
{
    QWidget *found = nullptr;
    // Each visible top-level window is checked and the last match wins; a name matches either the
    // object name or, through inherits(), a class name.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (top->objectName() == name || top->inherits(qPrintable(name))))
            found = top;
    }
    return found ? found : m_main->findChild<QWidget *>(name);
}

QString ProgramFixture::databasePath() const
{
    return ProgramDir::databasePath();
}

Database ProgramFixture::db() const
{
    return Database::open();
}

QList<QStringList> ProgramFixture::rows(const QString &sql, const Params &params) const
{
    Database d = db();
    Query q = d.query(sql, params);
    QList<QStringList> out;
    // Each field of each row is turned into text with Query::text, column by column.
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i)
            row << q.text(i);
        out << row;
    }
    return out;
}

QString ProgramFixture::value(const QString &sql, const Params &params) const
{
    const auto r = rows(sql, params);
    // Both an empty result and a row without fields give an empty string.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

qint64 ProgramFixture::count(const QString &table) const
{
    Database d = db();
    // The table name goes into the statement text as given; value_or(0) gives 0 when the count
    // yields no value.
    return d.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).value_or(0);
}

namespace Fixtures {

void addCustomer(const QString &id, const QString &name, const Fields &extra)
{
    Fields fields{{QStringLiteral("CustID"), id},
                  {QStringLiteral("CustName"), name},
                  {QStringLiteral("CustAdd"), QStringLiteral("1 Main St")},
                  {QStringLiteral("CustCity"), QStringLiteral("Springfield")},
                  {QStringLiteral("CustState"), QStringLiteral("IL")},
                  {QStringLiteral("CustZip"), QStringLiteral("62701")}};
    // Extra fields come after the default address fields, in their given order.
    fields.insert(fields.end(), extra.begin(), extra.end());
    Database::open().insertRecord(QStringLiteral("Customer"), fields);
}

void copyReports(const QString &programDir)
{
    const QDir source(QStringLiteral(QUORVO_SOURCE_DIR "/Reports"));
    // mkdir reports failure when the folder already exists; that result is not checked.
    QDir(programDir).mkdir(QStringLiteral("Reports"));
    // Only files matching *.rpt are copied; QFile::copy does not overwrite a file already present
    // in the target.
    const auto files = source.entryList({QStringLiteral("*.rpt")}, QDir::Files);
    for (const QString &f : files)
        QFile::copy(source.filePath(f), programDir + QStringLiteral("/Reports/") + f);
}

} // namespace Fixtures

namespace Drive {

void missingChild(const QObject *parent, const QString &name, const char *type)
{
    // The window is named by its object name, by its class name when it has none, or as "no
    // window" for a null parent.
    const QString where = !parent ? QStringLiteral("no window")
                          : parent->objectName().isEmpty()
                              ? QString::fromLatin1(parent->metaObject()->className())
                              : parent->objectName();
    qFatal("%s has no %s named \"%s\"", qPrintable(where), type, qPrintable(name));
}

void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window->window());
    // Waits up to 2000 ms; a window that never becomes active only gives a warning, and the test
    // goes on.
    if (!QTest::qWaitForWindowActive(window->window(), 2000))
        qWarning("window did not become active");
}

void focus(QWidget *widget)
{
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

void type(QWidget *box, const QString &text)
{
    focus(box);
    // Selecting a line edit's text makes the typed text replace it; other widgets receive the keys
    // wherever their cursor stands.
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    QTest::keyClicks(box, text);
}

void tab(QWidget *from)
{
    // The key goes to the widget that holds the focus now, and to from only when nothing has the
    // focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : from;
    QTest::keyClick(target, Qt::Key_Tab);
    QApplication::processEvents();
}

QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList lines(const LineTable *table)
{
    QStringList out;
    for (int i = 0; i < table->count(); ++i)
        out << table->lineText(i);
    return out;
}

void clickLine(LineTable *table, int row)
{
    // Scrolling first keeps the line's rectangle inside the viewport, so the click at its centre
    // lands on that line.
    table->scrollTo(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->lineRect(row).center());
    QApplication::processEvents();
}

void doubleClickLine(LineTable *table, int row)
{
    table->scrollTo(table->model()->index(row, 0));
    const QPoint at = table->lineRect(row).center();
    // A single click comes before the double click, as a mouse sends it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

QAction *toolbarAction(QToolBar *bar, const QString &key)
{
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        // The first action whose object name equals key is returned; nullptr when none does.
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}

bool toolbarKeyVisible(QToolBar *bar, const QString &key)
{
    QAction *a = toolbarAction(bar, key);
    QWidget *button = a ? bar->widgetForAction(a) : nullptr;
    // isVisibleTo(bar) checks the button relative to the bar, so the answer does not depend on
    // whether the bar's own window is shown.
    return a && a->isVisible() && button && button->isVisibleTo(bar);
}

bool pressToolbarKey(QToolBar *bar, const QString &key)
{
    // Returns false without any click when the button is not visible.
    if (!toolbarKeyVisible(bar, key))
        return false;
    QWidget *button = bar->widgetForAction(toolbarAction(bar, key));
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    return true;
}

} // namespace Drive
