/*
 * Installs an SQLite progress callback for the object's lifetime, passing this as context so the
 * static call reaches m_tick; the destructor removes it.
 */
#include "data/progresshandler.h"

#include "data/database.h"

#include <sqlite3.h>

namespace {

// About a millisecond of work between two calls.
constexpr int StepsPerTick = 20000;

} // namespace

ProgressHandler::ProgressHandler(Database &db, std::function<bool()> tick)
    : m_db(db), m_tick(std::move(tick))
{
    sqlite3_progress_handler(m_db.handle(), StepsPerTick, &ProgressHandler::call, this);
}

ProgressHandler::~ProgressHandler()
{
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

int ProgressHandler::call(void *self)
{
    auto *h = static_cast<ProgressHandler *>(self);
    // A nonzero return makes SQLite stop the statement; an empty m_tick never stops it.
    return h->m_tick && !h->m_tick() ? 1 : 0;
}
