#pragma once

#include <QString>

// Ways a database file gets damaged that still let it open, for tests of
// what notices them. Each works on a file no connection holds.
namespace Damage {

// Adds a page that nothing in the file refers to (the header counts it):
// both the quick and the full check report it; every row still reads.
bool addUnusedPage(const QString &path);

// Makes the index's entries disagree with its table, as a flipped byte in
// an index page does: only the full check sees it.
bool breakIndex(const QString &path, const QString &index, const QString &otherColumn);

// Runs SQL on the file outside the program's data layer.
bool exec(const QString &path, const char *sql);

// Leaves a hot journal beside path, as a copy of the program killed in the
// middle of a large write does: the file holds half-written pages and the
// journal the pages to put back. sql is the write.
bool leaveHotJournal(const QString &path, const char *sql);

} // namespace Damage
