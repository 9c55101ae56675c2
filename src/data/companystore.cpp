#include "data/companystore.h"

#include "data/session.h"

#include "data/database.h"
#include "data/schema.h"

using AddResult = CompanyStore::AddResult;

namespace {

const QString Table = QStringLiteral("COMPANY");

// The nine fields by position: their names come from the table's own
// field order, so the window never has to know them.
Fields positionalFields(const QStringList &values)
{
    const Schema::Table *table = Schema::findTable(Table);
    if (!table || table->fields.size() < size_t(CompanyStore::FieldCount))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The COMPANY table is not as expected."));
    Fields fields;
    for (int i = 0; i < CompanyStore::FieldCount; ++i)
        fields.emplace_back(table->fields[size_t(i)].name, values.value(i));
    return fields;
}

const QString FirstRecord = QStringLiteral("rowid = (SELECT MIN(rowid) FROM COMPANY)");

} // namespace

std::optional<QStringList> CompanyStore::load()
{
    Database &db = m_session.db();
    Query q = db.query(QStringLiteral("SELECT * FROM COMPANY ORDER BY rowid LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    QStringList values;
    for (int i = 0; i < CompanyStore::FieldCount; ++i)
        values << q.text(i);
    return values;
}

AddResult CompanyStore::add(const QStringList &values, QDate postDate)
{
    Database &db = m_session.db();
    // The check and the insert in one transaction, so two copies of the
    // program cannot both add a record.
    Transaction tx(db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).value_or(0) > 0)
        return AddResult::AlreadyExists;
    Fields fields = positionalFields(values);
    fields.emplace_back(QStringLiteral("PostDate"), SqlValue(postDate));
    fields.emplace_back(QStringLiteral("CompID"), QStringLiteral("crsk"));
    db.insertRecord(Table, fields);
    tx.commit();
    return AddResult::Added;
}

bool CompanyStore::update(const QStringList &values)
{
    Database &db = m_session.db();
    return db.updateRecord(Table, positionalFields(values), FirstRecord) > 0;
}

QString CompanyStore::logo()
{
    Database &db = m_session.db();
    // A file too old to hold a logo (opened read-only) has none.
    if (!db.hasColumn(QStringLiteral("COMPANY"), QStringLiteral("Logo")))
        return QString();
    Query q = db.query(QStringLiteral("SELECT Logo FROM COMPANY ORDER BY rowid LIMIT 1"));
    return q.next() ? q.text(0) : QString();
}

bool CompanyStore::setLogo(const QString &pngBase64)
{
    Database &db = m_session.db();
    return db.execute(QStringLiteral("UPDATE COMPANY SET Logo=? WHERE ") + FirstRecord,
                      {pngBase64.isEmpty() ? SqlValue() : SqlValue(pngBase64)}) > 0;
}
