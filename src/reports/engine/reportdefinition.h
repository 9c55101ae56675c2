#pragma once

#include "data/reportdata.h"

#include <QHash>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A report definition file (Reports/*.rpt): the query, the groups, the bands
// and their items, the page. All lengths are in points (1/72 inch). The
// format is described in Reports/README.md.
namespace Report {

// A failure the user is told about: a missing or unreadable file, a bad
// formula, a file that refers to a field its query does not give.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class Format { Auto, Text, Money, Date, Integer, Number, YesNo };

struct Font
{
    QString family = QStringLiteral("Helvetica");
    qreal size = 9;
    bool bold = false;
    bool italic = false;
};

struct Item
{
    enum class Kind { Text, Field, Sum, Count, Line, Box, Image };
    Kind kind = Kind::Text;
    QString name; // for finding the item on a page; defaults to the field
    QRectF rect;  // within the band; a line runs from topLeft to bottomRight
    QString text; // Text: a template with {Column}, {page}, {today}, {title}
    // The template split once: each part a literal text, or a {name}
    // (name set, literal empty).
    struct Part
    {
        QString literal;
        QString name;
    };
    std::vector<Part> parts;
    QString field; // Field, Sum, Count: the column; Image: a column holding a base64 PNG
    QString per;   // Sum, Count: once per record of this group, not per row
    Format format = Format::Auto;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    // Wraps, and the band grows so the whole text shows; items below it
    // in the band move down with it.
    bool grow = false;
    // Read from older definitions; every one-line text is now printed
    // smaller (down to 5 points) rather than cut when too wide.
    bool fit = false;
    bool blankIfZero = false;
    qreal lineWidth = 0.5;
    int fillGray = -1; // Box: 0-255 fill, -1 none
    bool frame = true; // Box: draw the outline
    // Shown only when a total over the band's scope is as said: "is"
    // "positive" or "notPositive" for a sum of `field`, "one" or "notOne"
    // for a count (of `per` records, or rows). Empty `is`: always shown.
    struct Condition
    {
        Kind kind = Kind::Sum;
        QString field;
        QString per;
        QString is;
    } showIf;
};

struct Band
{
    bool present = false;
    qreal height = 0;
    std::vector<Item> items;
    QString visibleIf; // a column: the band shows only when it holds a value
};

struct Group
{
    QString name;
    QString by; // the column whose change starts a new group
    Band header;
    Band footer;
    bool newPageAfter = false;
    bool repeatHeader = false; // again at the top of each page the group runs onto
};

struct Labels
{
    int across = 3;
    int down = 10;
    qreal left = 0, top = 0; // from the paper's edge to the first label
    qreal width = 0, height = 0;
    qreal hgap = 0, vgap = 0;
};

struct Aging
{
    QString date;   // the column with the date the age runs from
    QString amount; // the column shared out to the buckets
    struct Bucket
    {
        QString name;
        int from = 0;
        int to = -1; // -1: no upper limit
    };
    std::vector<Bucket> buckets;
};

struct Definition
{
    QString path;
    QSizeF pageSize{612, 792};
    QMarginsF margins{36, 36, 36, 36};
    Font font;
    ReportData::QueryParts query;
    QString globalsSelect, globalsFrom;   // one-row query, e.g. the company
    QHash<QString, Format> columnFormats; // by lower-case column name
    std::optional<Aging> aging;
    std::optional<Labels> labels;
    Band reportHeader, reportFooter, pageHeader, pageFooter, details;
    std::vector<Group> groups;
    QString emptyText = QStringLiteral("There are no records for this report.");
    // Sending the report by e-mail: the column with the address and the
    // subject ({Column} from the first record). Empty: it is not sent.
    QString mailTo, mailSubject;
    // A summary after the report footer (the sales tax by rate): its own
    // query over the records the selection chose, a header and one band
    // per row.
    struct Summary
    {
        bool present = false;
        QString select, from, key, groupBy, orderBy;
        QHash<QString, Format> columnFormats;
        Band header, details;
    } summary;
};

// A text template split into its literal texts and its {name}s.
std::vector<Item::Part> templateParts(const QString &text);

// Reads a definition; throws ReportError naming the file on any problem.
Definition loadDefinition(const QString &path);
// The same, shared with every other run of the unchanged file.
std::shared_ptr<const Definition> loadSharedDefinition(const QString &path);

} // namespace Report
