#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The ten tables of the database file, their fields in stored order, and
// how each field's values are kept. This table drives both the creation of
// a new file and the conversion of typed text into a field's type.
namespace Schema {

enum class FieldType {
    Text,     // TEXT, at most `size` characters
    Long,     // 32-bit whole number
    Integer,  // 16-bit whole number
    Double,   // 64-bit floating point
    Currency, // INTEGER ten-thousandths
    Date,     // ISO text yyyy-MM-dd
    YesNo,    // INTEGER 0/1, default 0
};

struct Field
{
    QString name;
    FieldType type;
    int size = 0;          // characters, for Text
    bool rtrimKey = false; // compared with trailing blanks ignored
};

struct Table
{
    QString name;
    std::vector<Field> fields;
};

const std::vector<Table> &tables();
// Case-insensitive lookups; nullptr when there is no such table or field.
const Table *findTable(QStringView name);
const Field *findField(const Table &table, QStringView name);

struct Index
{
    QString name;
    QString table;
    QString columns; // comma-separated field names
    bool unique = false;
    bool forReports = false; // gives a report its order (rebuilt by upgrades)
};

// Numbers and keys are unique: an invoice number or part number is never
// stored twice, whatever the windows do.
const std::vector<Index> &indexes();

// The rows a new database starts with: per table, its one field's values.
struct StarterRows
{
    QString table;
    QString field;
    QStringList values;
};
const std::vector<StarterRows> &starterRows();
// Fills in the days of the starter terms (after their rows are made).
QStringList starterTermDays();

// The SQL that creates the tables, indexes and starter rows of a new file.
QStringList creationStatements();

// The indexes that give the reports their order.
QStringList reportIndexStatements();
// What brings a file of an earlier version up to SchemaVersion: indexes,
// and columns added at the end of their tables (no stored value changes,
// except the days filled in for the starter terms).
QStringList upgradeStatements(int fromVersion);

// Marks a file as ours ("QVOR").
constexpr int ApplicationId = 0x51564F52;
// 2: report indexes. 3: ARINVDETAIL.Taxed, InvTerms.Days, COMPANY.Logo.
// 4: the index of a customer's invoices by date (ARINVOICE_CustDate).
constexpr int SchemaVersion = 4;

// The company's logo: a PNG, base64, in COMPANY.Logo.
constexpr int LogoSize = 1000000;

} // namespace Schema
