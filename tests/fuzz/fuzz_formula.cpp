// Record selection formulas: parsing never crashes, and a formula that is
// accepted always becomes a condition the engine can prepare, with one
// bound value per '?' and nothing of the typed text pasted into it.
#include "data/schema.h"
#include "reports/engine/selectionformula.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>

namespace {

sqlite3 *schemaDb()
{
    static sqlite3 *db = [] {
        sqlite3 *raw = nullptr;
        sqlite3_open(":memory:", &raw);
        for (const QString &sql : Schema::creationStatements())
            sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        return raw;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SelectionFormula f = SelectionFormula::parse(text);
    if (!f.isValid()) {
        (void)f.errorMessage();
        if (f.reason().isEmpty() || f.position() < 1 || f.position() > text.size() + 1)
            abort();
        return 0;
    }
    if (f.selectsAll())
        return 0;
    const QString &where = f.sqlWhere();
    if (where.count(QLatin1Char('?')) != qsizetype(f.params().size()))
        abort();
    if (where.contains(QLatin1Char('\'')) || where.contains(QLatin1Char(';')) ||
        where.contains(QLatin1String("--")) || f.tables().isEmpty())
        abort();
    const QString sql =
        QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(f.tables().join(u','), where);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(schemaDb(), utf8.constData(), int(utf8.size()), &stmt, nullptr) !=
        SQLITE_OK)
        abort();
    if (sqlite3_bind_parameter_count(stmt) != int(f.params().size()))
        abort();
    sqlite3_finalize(stmt);
    return 0;
}
