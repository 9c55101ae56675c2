#pragma once

#include <QString>

#include <cstddef>
#include <functional>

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
    // one transaction.
    Deleted deleteAllPaid();

    // Unpaid invoices with that number.
    int countOpenInvoices(qint64 number);

    // The invoice with that number, its lines and its payments, in one transaction.
    Deleted deleteInvoice(qint64 number);

    // The temporary file compacting writes in the program directory.
    QString compactTempPath() const;

    // Rewrites the database file without the space deleted rows left behind.
    // The compacted copy is made beside it, checked and flushed to disk before
    // it takes the file's name in one rename; until then the file is untouched,
    // and a failure removes the copy and leaves the file as it was.
    void compact();

    // How a backup ended.
    enum class BackupOutcome {
        Done,
        DiskFull,
        PermissionDenied, // also: the destination is the database file itself
        BadPath,          // no file name, a folder, a name the file system refuses
        PathNotFound,     // the folder does not exist
        Failed,           // anything else; see the detail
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
    // The copy is written under a temporary name in the destination folder,
    // flushed, and renamed to the destination, so a failure never leaves a
    // partial file under the chosen name (an older file there stays as it was).
    // Other copies of the program cannot write while the file is being read.
    BackupResult backupTo(const QString &destination, const Writer &writer = {});

private:
    Session &m_session;
};
