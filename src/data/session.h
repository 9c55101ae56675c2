#pragma once

#include "data/database.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

class ActiveLists;

// The program's one connection to its file. Opened and checked (our file,
// the right password) the first time something needs it, then kept: every
// store and window works through it instead of opening the file itself.
// Between user actions it holds no transaction, so other copies of the
// program on the same file see and take the locks as before.
class Session : public QObject
{
    Q_OBJECT
public:
    // The program's own file (where ProgramDir says now) with the program's password.
    explicit Session(QObject *parent = nullptr);
    Session(QString path, QString password, QObject *parent = nullptr);
    ~Session() override;

    const QString &path() const { return m_path; }
    // Whether this session's connection is the one to read that file with
    // that password (the same file, however named).
    bool serves(const QString &path, const QString &password) const;

    // The connection, opened at first need. A file replaced under its name
    // since (compacted or restored by another copy) is opened afresh.
    // Throws DbError when the file cannot be opened.
    Database &db();

    // Lets go of the connection; the next db() opens the file again. Used
    // after the file was replaced by compacting or restoring.
    void reopen();

    // A number that moves on with every commit of this session and, once
    // noticed by poll(), every commit of another connection or copy of the
    // program. A window keeps it beside a list it read to know when to read again.
    quint64 version() const { return m_version; }

    // Looks whether another connection wrote to the file since the last
    // look; if so moves version() on and emits changed(). Cheap: one pragma
    // on the open connection (nothing when the file was never opened).
    // Failures are left for the next real read to report.
    // Books on a server need no polling: the server announces each commit
    // of another clerk, and the session looks as soon as the notice
    // arrives (in the event loop), so changed() follows by itself.
    void poll();

    // The active customers and parts, shared by every window of the program.
    ActiveLists &lists();

Q_SIGNALS:
    // After every commit made through this session, and when poll() finds
    // a write of someone else.
    void changed();

private:
    void committed();
    // Keeps a watch on the server connection's socket for change notices
    // (again after a reconnect gave it a new socket).
    void watchServer();

    QString m_path;
    QString m_password;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ActiveLists> m_lists;
    std::unique_ptr<QSocketNotifier> m_notices;
    qint64 m_dataVersion = -1;
    quint64 m_version = 0;
};
