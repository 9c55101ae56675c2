#pragma once

#include <QtGlobal>

#include <functional>

class Database;

// Long work on the file tells how far it has come, and may be stopped.
// `done` out of `total` (in any unit; total 0 when not known); the callback
// returns false to stop the work.
using WorkProgress = std::function<bool(qint64 done, qint64 total)>;

// While it lives, SQLite calls `tick` every few thousand steps of whatever
// the connection runs; when tick returns false the statement stops with an
// error of kind Cancelled. So a single long statement (VACUUM INTO, a check
// of the whole file) keeps the window painted and can be stopped.
class ProgressHandler
{
public:
    ProgressHandler(Database &db, std::function<bool()> tick);
    ~ProgressHandler();
    ProgressHandler(const ProgressHandler &) = delete;
    ProgressHandler &operator=(const ProgressHandler &) = delete;

private:
    static int call(void *self);
    Database &m_db;
    std::function<bool()> m_tick;
};
