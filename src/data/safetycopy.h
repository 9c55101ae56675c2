#pragma once

#include "data/maintenancestore.h"

#include <QDateTime>
#include <QStringList>

// Safety copies made without asking when the program ends: a copy of the
// database file in use goes to the user's data folder under backups/ when
// the file changed since the newest copy, and only the newest few are kept.
class Session;

namespace SafetyCopy {

inline constexpr int kKept = 10;

struct Result
{
    enum class Status {
        Made,      // a new copy is in the backups folder
        Unchanged, // the newest copy already holds what the file holds
        NoFile,    // there is no database file yet
        Failed,    // see message; no partial copy was left behind
    };
    Status status = Status::Unchanged;
    QString file;    // the new copy (Made), or the newest one (Unchanged)
    QString message; // what went wrong and what to do (Failed)
};

// The copies of the file in use, newest first.
QStringList copies();

// Makes a copy named after the file in use and the time (for example
// quorvo-e-2026-12-12-204700.mdb) when the file differs from the newest
// copy, through MaintenanceStore::backupTo (a temporary name, flushed, then
// renamed), and removes all but the newest kKept. The writer is the
// backup's test seam for a disk that runs full.
Result makeIfChanged(Session &session, const QDateTime &now = QDateTime::currentDateTime(),
                     const MaintenanceStore::Writer &writer = {});

} // namespace SafetyCopy
