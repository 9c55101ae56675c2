#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// What went wrong in the data layer, in kinds the windows can act on.
class DbError : public std::exception
{
public:
    enum class Kind {
        NoCurrentRecord, // a field read where the result has no row
        FileNotFound,
        WrongPassword,
        NotADatabase, // not a database, or not one of ours
        Busy,         // another copy of the program holds the file
        ReadOnly,
        DiskFull,
        Constraint, // a key already exists, a text is too long ...
        Io,
        Corrupt,
        Refused,   // a statement the connection's rules do not allow
        Cancelled, // stopped by the user
        TimedOut,  // stopped for running past its time limit
        Other,
    };

    // statement: the SQL that failed, when there was one.
    DbError(Kind kind, QString message, int sqliteCode = 0, QString statement = QString());

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    int sqliteCode() const { return m_code; }
    // The SQL that failed, for the log and the tests; never shown to the user.
    const QString &statement() const { return m_statement; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_message;
    int m_code;
    QString m_statement;
    QByteArray m_utf8;
};
