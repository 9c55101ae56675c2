#pragma once

#include "data/keys.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

class Database;

// Long work on the file tells how far it has come, and may be stopped:
// `done` out of `total`; the callback returns false to stop the work.
using WorkProgress = std::function<bool(qint64 done, qint64 total)>;

class Session;

// Housekeeping on the database file: deleting invoices, compacting the
// file, and copying it to a backup. Failures of the deletes and of
// compacting are DbError exceptions; a backup reports how it ended.
class MaintenanceStore
{
public:
    explicit MaintenanceStore(Session &session) : m_session(session) {}

    // Rows removed from each of the three invoice tables.
    struct Deleted
    {
        int invoices = 0;
        int lines = 0;
        int payments = 0;
        int total() const { return invoices + lines + payments; }
    };

    // Every invoice row, line and payment row whose own Paid flag is set, in
    // one transaction. `progress` hears how far it has come.
    Deleted deleteAllPaid(const WorkProgress &progress = {});

    // The statements deleteAllPaid runs in its transaction: indexes dropped,
    // the three deletes (invoices, lines, payments), indexes built again.
    struct DeleteAllPlan
    {
        QStringList before;
        QStringList deletes;
        QStringList after;
    };
    static DeleteAllPlan deleteAllPaidStatements(Database &db);

    // Unpaid invoices with that number.
    int countOpenInvoices(InvoiceNumber number);

    // The invoice with that number, its lines and its payments, in one transaction.
    Deleted deleteInvoice(InvoiceNumber number);

    // The temporary file compacting writes beside the database file.
    static QString compactTempPath();

    // Rewrites the database file without the space deleted rows left behind.
    // The compacted copy is made beside it, checked and flushed to disk before
    // it takes the file's name in one rename; until then the file is untouched,
    // and a failure removes the copy and leaves the file as it was. `progress`
    // hears how far it has come; stopping it (before the rename) is a
    // failure of kind Cancelled, with the file as it was.
    void compact(const WorkProgress &progress = {});

    // How a backup ended.
    enum class BackupOutcome {
        Done,
        DiskFull,
        PermissionDenied,  // the destination is the database file or one of its companions
        FolderNotWritable, // the folder or an existing file there cannot be written
        BadPath,           // no file name, a folder, a name the file system refuses
        PathNotFound,      // the folder does not exist
        Failed,            // anything else; see the detail
    };

    struct BackupResult
    {
        BackupOutcome outcome = BackupOutcome::Done;
        QString detail; // what went wrong, for Failed
    };

    // Writes size bytes from data to the open file descriptor fd; returns 0,
    // or the errno of the failure. The copy goes through it so a test can make
    // the disk run full.
    using Writer = std::function<int(int fd, const char *data, std::size_t size)>;

    // Copies the database file byte for byte to destination (a full file path).
    // The copy is written under a private temporary name in the destination
    // folder, flushed, checked, given the database file's mode, owner and group,
    // and renamed to the destination, so a failure never leaves a partial file
    // under the chosen name (an older file there stays as it was). Other copies
    // of the program cannot write while the file is being read. The database
    // file itself and its journal files (-journal, -wal, -shm) are refused as
    // destinations, however the path reaches them.
    BackupResult backupTo(const QString &destination, const Writer &writer = {});

    // Removes what a copy of the program stopped in the middle of its work left
    // behind: the compacting copy beside the database (only while no copy holds
    // the database's write lock, which compacting keeps to the end) and
    // temporary backup copies in folder (only those no copy is still writing).
    // Never throws; a file that cannot be removed stays.
    static void removeLeftovers(const QString &folder = QString());

    // What the full check of the database file found.
    struct CheckResult
    {
        bool ok = false;
        QStringList problems; // the engine's own words, at most 100
    };

    // Runs the engine's full integrity check over the database file. progress
    // is asked now and then whether to go on (false: stop, DbError Cancelled).
    CheckResult checkDatabase(const std::function<bool()> &progress = {});

private:
    Session &m_session;
};
