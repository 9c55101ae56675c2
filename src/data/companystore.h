#pragma once

#include <QDate>
#include <QStringList>

#include <optional>

class Session;

// The company's own details: one record in COMPANY whose first nine
// fields (name, address, city, state, zip, phone, fax, e-mail, web site)
// are reached by their position in the table. Failures come out as DbError.
class CompanyStore
{
public:
    explicit CompanyStore(Session &session) : m_session(session) {}

    static constexpr int FieldCount = 9;

    // The nine positional fields of the first record, as texts (a field that
    // holds nothing reads as empty text); nullopt when the table is empty.
    std::optional<QStringList> load();

    enum class AddResult {
        Added,
        AlreadyExists, // a record is there already; nothing was added
    };
    // Adds the record with the given post date, unless the table holds one.
    AddResult add(const QStringList &fields, QDate postDate);

    // Overwrites the nine fields of the first record; false when there is none.
    bool update(const QStringList &fields);

    // The logo printed on invoices and statements: a PNG, base64; empty for none.
    QString logo();
    // Stores (empty: removes) the logo in the first record; false when there is none.
    bool setLogo(const QString &pngBase64);

private:
    Session &m_session;
};
