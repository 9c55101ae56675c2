#pragma once

#include "reports/engine/pagemodel.h"
#include "reports/engine/reportdefinition.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <vector>

// One produced report: its definition, the records the selection chose
// when it ran, and its pages, laid out as far as someone has asked for.
namespace Report {

struct Request
{
    QString reportFile;
    QString dataFile;
    QString password;
    QString formula;
    QString title;
    QDate today = QDate::currentDate(); // aging and the printed date run from here
    // Asked now and then while produce() reads the data; false cancels the
    // report (DbError Cancelled).
    ReportData::KeepGoing keepGoing;
};

class ReportDocument
{
public:
    // Reads the definition, checks the formula and takes the selection.
    // Throws ReportError (file, definition, formula) or DbError (database).
    static std::unique_ptr<ReportDocument> produce(const Request &request);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    const Definition &definition() const { return m_def; }
    const QString &title() const { return m_request.title; }
    QSizeF pageSize() const { return m_def.pageSize; }
    // How many records the selection chose.
    qsizetype recordCount() const { return qsizetype(m_keys.size()); }

    // The page at a 0-based index, laid out on demand; nullptr past the
    // last page. May throw DbError when reading more rows fails.
    const Page *page(int index);
    // Lays out every page.
    int pageCount();
    int pagesLaidOut() const { return int(m_pages.size()); }
    bool isComplete() const { return m_done; }

private:
    using Row = std::vector<ReportData::Value>;
    struct Piece; // a part of a text template
    struct Compiled;
    struct Aggregate
    {
        Item::Kind kind;
        int column;   // -1: count rows
        int perLevel; // -1: every row
        Format format;
    };
    struct Accumulator
    {
        Money money;
        qint64 integer = 0;
        double real = 0;
        qint64 count = 0;
    };

    explicit ReportDocument(Request request, Definition def);
    [[noreturn]] static void rethrowNamed(const DbError &e, const QString &reportFile);
    void takeColumns(const ReportData::RowSet &set);
    void appendRows(ReportData::RowSet &&set);
    void compile();
    void compileBand(const Band &band, int scope);
    int columnIndex(const QString &name) const;
    int globalIndex(const QString &name) const;
    Format columnFormat(int column) const;
    QString formatValue(const ReportData::Value &v, Format f) const;

    const Row *nextRow();
    void step();
    void finish();
    void openPage();
    void closePage();
    void newPage();
    void placeBand(const Band &band, const QString &tag, const Row *row);
    void emitItems(const Band &band, const QString &tag, QPointF origin, const Row *row);
    QString itemText(const Item &item, const Compiled &c, const Row *row) const;
    QString aggregateText(const Compiled &c) const;
    int changedLevel(const Row &row) const;
    void closeGroups(int level);
    void accumulate(const Row &row, int level);
    qreal bodyBottom() const;

    Request m_request;
    Definition m_def;

    // The selection and the rows read so far.
    std::vector<ReportData::Value> m_keys;
    size_t m_nextKey = 0;
    std::vector<Row> m_chunk;
    size_t m_chunkPos = 0;
    std::vector<ReportData::Column> m_columns;
    QHash<QString, int> m_columnIndex; // lower-case name
    Row m_globals;
    QHash<QString, int> m_globalIndex;
    int m_agingDate = -1, m_agingAmount = -1, m_agingFirst = -1;

    QHash<const Item *, std::shared_ptr<Compiled>> m_compiled;
    QHash<const Band *, int> m_visibleIf;
    std::vector<int> m_groupColumn;
    std::vector<Aggregate> m_aggregates;
    std::vector<std::vector<Accumulator>> m_acc; // [scope][aggregate]; last scope = whole report

    // Layout state.
    std::vector<Page> m_pages;
    Page m_current;
    qreal m_y = 0;
    qreal m_bodyTop = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_breakPending = false;
    int m_openLevels = 0;
    Row m_prev;
    bool m_hasPrev = false;
    const Row *m_context = nullptr; // the row repeated group headers show
    int m_labelIndex = 0;
};

} // namespace Report
