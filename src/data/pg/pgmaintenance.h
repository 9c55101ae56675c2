#pragma once

#include "data/maintenancestore.h"

#include <QString>

// Compact and Backup when the books are on a database server.
namespace Pg {

// Lets the server reclaim the space of deleted rows and refresh its
// statistics (VACUUM (ANALYZE)). Throws DbError.
void compact(const QString &url);

// Writes the books into a new database file at destination (a file the
// program opens on its own, without a server), under a temporary name in
// the destination folder and renamed into place once checked. The caller
// has made sure the destination names a file in a folder that exists.
MaintenanceStore::BackupResult backupTo(const QString &url, const QString &destination);

} // namespace Pg
