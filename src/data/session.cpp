#include "data/session.h"

#include "data/activelists.h"
#include "data/programdir.h"

#include <QFileInfo>

Session::Session(QObject *parent)
    : Session(ProgramDir::databasePath(), DatabaseFile::password(), parent)
{
}

Session::Session(QString path, QString password, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_password(std::move(password))
{
}

Session::~Session() = default;

bool Session::serves(const QString &path, const QString &password) const
{
    if (password != m_password)
        return false;
    // The program's reports name the file as the session does: no need to
    // follow links to see it is the same.
    if (path == m_path)
        return QFileInfo::exists(m_path);
    const QString mine = QFileInfo(m_path).canonicalFilePath();
    return !mine.isEmpty() && mine == QFileInfo(path).canonicalFilePath();
}

Database &Session::db()
{
    if (m_db && m_db->fileReplaced())
        reopen();
    if (!m_db) {
        m_db = std::make_unique<Database>(Database::open(m_path, m_password));
        m_db->setCommitListener([this] { committed(); });
        m_dataVersion = m_db->dataVersion();
    }
    watchServer();
    // The seam tests use to shorten the wait applies to a connection opened before it.
    m_db->applyBusyTimeout();
    return *m_db;
}

void Session::reopen()
{
    if (!m_db)
        return;
    m_notices.reset();
    m_db.reset();
    m_dataVersion = -1;
    // What the old connection read may differ from the new file.
    ++m_version;
    Q_EMIT changed();
}

void Session::poll()
{
    if (!m_db)
        return;
    try {
        if (m_db->fileReplaced()) {
            reopen();
            return;
        }
        const qint64 v = m_db->dataVersion();
        watchServer();
        if (v == m_dataVersion)
            return;
        m_dataVersion = v;
    } catch (const DbError &) {
        return;
    }
    ++m_version;
    Q_EMIT changed();
}

ActiveLists &Session::lists()
{
    if (!m_lists)
        m_lists = std::make_unique<ActiveLists>(*this);
    return *m_lists;
}

void Session::committed()
{
    ++m_version;
    Q_EMIT changed();
}

void Session::watchServer()
{
    const int socket = m_db ? m_db->changeSocket() : -1;
    if (m_notices && m_notices->socket() == socket)
        return;
    // A lost connection has no socket; the next action connects again and
    // the watch follows the new one.
    m_notices.reset();
    if (socket < 0)
        return;
    m_notices = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_notices.get(), &QSocketNotifier::activated, this, &Session::poll);
}
