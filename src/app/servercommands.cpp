/*
 * Handles the two command-line commands that run without a window: making the books in an empty
 * PostgreSQL database, and copying a database file's books into one. wantsCommand is a cheap
 * prefix check on the raw arguments. run calls it first and returns nullopt so normal startup goes
 * on. Otherwise it parses the arguments with QCommandLineParser and returns an exit code: 0 on
 * success, 2 for bad usage, 1 when the database layer throws DbError. Reports go to stdout and
 * errors to stderr.
 */
#include "app/servercommands.h"

#include "data/database.h"
#include "data/pg/pgbooks.h"
#include "data/pg/pgconnection.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace ServerCommands {

namespace {

// Option names are written without dashes. QCommandLineParser adds them itself, while wantsCommand
// prefixes "--" on its own.
const QString CreateOption = QStringLiteral("create-database");
const QString CopyOption = QStringLiteral("copy-books");

// This is a function-local static, made on first use and shared by all later writes; Qt::endl
// flushes after each line.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

} // namespace

bool wantsCommand(const QStringList &arguments)
{
    // This is a prefix test, so both "--copy-books FILE" and "--copy-books=FILE" count.
    for (const QString &a : arguments) {
        if (a.startsWith(QLatin1String("--") + CreateOption) ||
            a.startsWith(QLatin1String("--") + CopyOption))
            return true;
    }
    return false;
}

std::optional<int> run(const QStringList &arguments)
{
    if (!wantsCommand(arguments))
        return std::nullopt;
    QCommandLineParser parser;
    parser.addOption({CreateOption,
                      QStringLiteral("Makes the books, with their starter rows, in the empty "
                                     "database at URL (postgresql://...)."),
                      QStringLiteral("URL")});
    parser.addOption({CopyOption,
                      QStringLiteral("Copies the books of the database file FILE into the empty "
                                     "database at URL, checked row for row."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("URL"),
                                 QStringLiteral("With --copy-books: the database to copy into."));
    // parse rather than process: an unknown option is printed here and gives exit code 2, instead
    // of Qt ending the program itself.
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl;
        return 2;
    }
    try {
        // Create wins when both options are given. The copy branch below runs only when create is
        // not set.
        if (parser.isSet(CreateOption)) {
            const QString url = parser.value(CreateOption);
            if (!Pg::isUrl(url)) {
                err() << "--create-database needs a postgresql:// URL (a database file is "
                         "made by starting the program on it)."
                      << Qt::endl;
                return 2;
            }
            Pg::createBooks(url);
            out() << "The books were made in " << Pg::displayName(url) << "." << Qt::endl;
            return 0;
        }
        const QString file = parser.value(CopyOption);
        const QStringList rest = parser.positionalArguments();
        if (rest.size() != 1 || !Pg::isUrl(rest.first())) {
            err() << "usage: quorvo --copy-books FILE postgresql://..." << Qt::endl;
            return 2;
        }
        const QString url = rest.first();
        // The callback prints each table's row count as it is copied, and the returned counts are
        // summed for the closing line.
        const auto counts = Pg::copyBooks(file, DatabaseFile::password(), url,
                                          [](const QString &table, qint64 rows) {
                                              out() << table << ": " << rows << " rows" << Qt::endl;
                                          });
        qint64 total = 0;
        for (const auto &c : counts)
            total += c.rows;
        out() << "Copied " << total << " rows into " << Pg::displayName(url)
              << "; every row was checked against the file." << Qt::endl;
        return 0;
    } catch (const DbError &e) {
        err() << e.message() << Qt::endl;
        return 1;
    }
}

} // namespace ServerCommands
