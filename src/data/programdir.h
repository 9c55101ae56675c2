#pragma once

#include <QString>

// The program directory: where the executable, the database file, the
// Reports folder and the help file live. Tests point it elsewhere.
namespace ProgramDir {

QString path();
void setPath(const QString &dir); // empty: back to the executable's folder

// The database named on the command line (--database): a file, or a
// postgresql:// URL for books on a server; empty: quorvo-e.mdb here.
void setDatabaseFile(const QString &file);
QString databasePath(); // quorvo-e.mdb
QString reportsPath();  // Reports
QString helpFilePath(); // quorvohelp.chm

} // namespace ProgramDir
