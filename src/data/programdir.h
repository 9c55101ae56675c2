#pragma once

#include <QString>

// Where the program finds its files: the one place that answers which
// database file is in use, where the report definitions and the help file
// are, and where the user's own data folder is. Tests point every part of
// it at a temporary directory through the setters, never the environment.
namespace ProgramDir {

// The folder that holds the executable (or the one a test set).
QString path();
void setPath(const QString &dir); // empty: back to the executable's folder

// The user's data folder (QStandardPaths::AppDataLocation, for example
// ~/.local/share/Quorvo): the database file of an installed program, and
// the safety copies under backups/.
QString userDataPath();
void setUserDataPath(const QString &dir); // empty: back to the standard one

// The file named on the command line (--database); empty: chosen as below.
void setDatabaseFile(const QString &file);

enum class DatabasePlace {
    Named,         // --database
    ProgramFolder, // beside the program: there already, or the folder is writable
    UserData,      // installed, or the program folder cannot be written
};

// Which file is in use, decided once per setting: a named file; else, for a
// program that is not installed, the file beside it when it is there or
// the folder is writable (a portable copy); else the user's data folder,
// which is created when missing.
QString databasePath();
DatabasePlace databasePlace();
// The folder of the database file: compacting's temporary file goes there.
QString databaseFolder();

// Test seam: whether a folder may be written (root may write anywhere, so
// a test run as root cannot make a folder read-only). nullptr: ask the OS.
using WritableCheck = bool (*)(const QString &dir);
void setWritableCheck(WritableCheck check);

// Installed under a prefix: the program sits in <prefix>/bin and its data
// in <prefix>/share/quorvo.
bool isInstalled();
QString installedDataPath(); // <prefix>/share/quorvo, also when missing

QString reportsPath();  // Reports beside the program, else in the installed data
QString helpFilePath(); // quorvohelp.chm, likewise
QString backupsPath();  // <user data>/backups

} // namespace ProgramDir
