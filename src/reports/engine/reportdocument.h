#pragma once

#include "data/reportdata.h"
#include "reports/engine/pagemodel.h"
#include "reports/engine/reportdefinition.h"

#include <QDate>
#include <QHash>

#include <deque>
#include <map>
#include <memory>
#include <vector>

// One produced report: its definition, the records the selection chose,
// and its pages, laid out as far as someone has asked for. Only the last
// few pages asked for are kept; an earlier one is laid out again from the
// nearest saved point of the layout, so memory stays flat however long the
// report is.
class Session;

namespace Report {

struct Request
{
    QString reportFile;
    QString dataFile;
    QString password;
    QString formula;
    QString title;
    // The program's session, read through when the report reads its file.
    Session *session = nullptr;
    QDate today = QDate::currentDate(); // aging, @asOf and the printed date run from here
    // Read the whole selection when the report runs, for a caller that
    // changes the selected records right after (marking them printed);
    // otherwise the keys are read a page's worth at a time as pages are laid
    // out.
    bool wholeSelection = false;
    QString subtitle; // {subtitle}: the period the report covers
    // The day aging counts to and payments are counted up to (@asOf,
    // {asOf}); today when not set.
    QDate asOf;
    QString emptyText;           // instead of the definition's, when set
    QString agingDate;           // the column aging runs from, instead of the definition's
    std::vector<int> agingEdges; // the last day of each bucket but the last (30, 60, 90)
    // Asked now and then while produce() reads the data; false cancels the
    // report (DbError Cancelled).
    ReportData::KeepGoing keepGoing;
};

// The heading of a bucket of days: "Current", "31-60", "Over 90".
QString bucketLabel(const Aging &aging, size_t index);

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
    // How many records the selection chose (reads the rest of it).
    qsizetype recordCount();
    // The key of every record the selection chose, in report order (reads
    // the rest of it). keepGoing as in Request.
    const std::vector<ReportData::Value> &selectedKeys(const ReportData::KeepGoing &keepGoing = {});

    // The page at a 0-based index, laid out on demand; nullptr past the
    // last page. The page stays valid until KeptPages other pages have been
    // asked for. May throw DbError when reading more rows fails.
    const Page *page(int index);
    // Lays out every page (keeping only the last few); the number of pages.
    int pageCount();
    // Pages laid out so far (all of them once isComplete()).
    int pagesLaidOut() const { return m_closed; }
    bool isComplete() const { return m_done; }

    // Pages kept laid out; the pages of a document still waiting for its
    // page count are kept besides.
    static constexpr int KeptPages = 12;

    // Whether the definition says how to send the report by e-mail.
    bool canMail() const { return !m_def.mailSubject.isEmpty(); }
    // The address to send the whole report to: the one address its records
    // have, empty when they have none or several. Lays out every page.
    QString mailAddress();
    QString mailSubject();

    // The names of the columns each page's `rows` hold, for a spreadsheet.
    QStringList csvColumns() const;
    // One of a page's `rows` as a spreadsheet shows it: dates as ISO text,
    // money as a plain decimal.
    QStringList csvRow(const std::vector<ReportData::Value> &row) const;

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

    struct Plan;
    // Calls f(plan's part, this run's part) for each part of a compilation
    // a plan keeps.
    template <typename P, typename F> void eachKept(P &plan, F f);

    explicit ReportDocument(Request request, std::shared_ptr<const Definition> def);
    [[noreturn]] static void rethrowNamed(const DbError &e, const QString &reportFile);
    void compileFor(const std::vector<ReportData::Column> &rowColumns,
                    const std::vector<ReportData::Column> &globalColumns);
    void takeColumns(const std::vector<ReportData::Column> &columns);
    void appendRows(ReportData::RowSet &&set);
    void compile();
    void compileBand(const Band &band, int scope);
    int columnIndex(const QString &name) const;
    int globalIndex(const QString &name) const;
    Format columnFormat(int column) const;
    QString formatValue(const ReportData::Value &v, Format f) const;

    struct State; // where the layout stands between two records
    struct Checkpoint;
    State save(bool withChunk);
    void restore(State &&state);
    void layOutAgain(int index);
    bool takeKeys(size_t limit);
    void takeAllKeys();
    ReportData::RowSet readChunk(size_t first, size_t count, size_t rowOffset, size_t rowLimit);
    ReportData::RowSet readRecords(size_t count);
    void loadChunk(size_t first, size_t count, size_t rowOffset, size_t rowLimit);
    const Row *nextRow();
    void step();
    void finish();
    void openPage();
    void closePage();
    void newPage();
    void placeBand(const Band &band, const QString &tag, const Row *row);
    void emitItems(const Band &band, const QString &tag, QPointF origin, const Row *row,
                   qreal growth = 0);
    qreal growthOf(const Band &band, const Row *row) const;
    qreal growPad(const Item &item) const;
    qreal lineHeight(const Item &item) const;
    qreal textHeight(const Item &item, const QString &text) const;
    // The current document has `count` pages: its pages kept waiting show it.
    void fillDocumentCount(int count);
    void settleDocument();
    QString csvValue(const ReportData::Value &v, Format f) const;
    QString itemText(const Item &item, const Compiled &c, const Row *row) const;
    QString aggregateText(const Compiled &c) const;
    int addAggregate(Item::Kind kind, const QString &field, const QString &per);
    bool shows(const Item &item, const Compiled &c) const;
    QDate asOf() const { return m_request.asOf.isValid() ? m_request.asOf : m_request.today; }
    int changedLevel(const Row &row) const;
    void closeGroups(int level);
    void accumulate(const Row &row, int level);
    qreal bodyBottom() const;

    Request m_request;
    // Shared with the other runs of the same definition file.
    std::shared_ptr<const Definition> m_definition;
    const Definition &m_def;
    // The formats columnFormat() finds by column name: the definition's,
    // the summary's while its items are compiled.
    const QHash<QString, Format> *m_columnFormats = nullptr;

    // The one connection the report reads through, the selection's keys
    // taken so far and the rows of the records being laid out.
    std::unique_ptr<ReportData::Source> m_source;
    std::unique_ptr<ReportData::KeyStream> m_stream;
    std::vector<ReportData::Value> m_keys;
    size_t m_pageKeys = 50;   // about a page's worth of records
    size_t m_nextChunk = 50;  // records the next read takes
    bool m_readsRows = false; // new records come with their rows (KeyStream::nextRecords)
    size_t m_chunkFirst = 0, m_chunkKeys = 0;
    // Records that bring several rows are read a page's worth of rows at a
    // time (m_rowRead, growing; 0 for one row per record): the chunk holds
    // rows m_chunkRow.. of its records, and more follow when it came full.
    size_t m_rowRead = 0;
    size_t m_chunkRow = 0, m_chunkLimit = 0;
    bool m_chunkPartial = false;
    // The first read takes one record, and the next read only the next
    // record's first row (see produce).
    bool m_peekNext = false;
    std::vector<Row> m_chunk;
    size_t m_chunkPos = 0;
    std::vector<ReportData::Column> m_columns;
    QHash<QString, int> m_columnIndex; // lower-case name
    Row m_globals;
    QHash<QString, int> m_globalIndex;
    int m_agingDate = -1, m_agingAmount = -1, m_agingFirst = -1;

    QHash<const Item *, std::shared_ptr<Compiled>> m_compiled;
    const Compiled &compiled(const Item &item) const { return **m_compiled.constFind(&item); }
    QHash<const Band *, int> m_visibleIf;
    std::vector<int> m_groupColumn;
    std::vector<Aggregate> m_aggregates;
    std::vector<std::vector<Accumulator>> m_acc; // [scope][aggregate]; last scope = whole report

    // The pages kept, the order they were asked for, and saved points of
    // the layout to lay an earlier page out again from.
    std::map<int, Page> m_kept;
    std::deque<int> m_recent;
    std::vector<Checkpoint> m_checkpoints;
    bool m_replaying = false;

    // Layout state.
    int m_closed = 0; // pages finished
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
    // What the pages laid out so far held at most: room kept on a new page.
    size_t m_pageItems = 0, m_pageRows = 0;

    // Page "n of m" within one document (an invoice, a statement: the
    // outermost group that starts a new page after it; else the report).
    // Its pages keep stand-ins for the two numbers until its last page is
    // laid out, or its pages are counted (countDocument); pages before
    // m_settled are final. The page count of each
    // document laid out, by its first page, serves a page laid out again.
    static void fillPageMarks(Page &page, int docStart, int count);
    int m_docGroup = -1;
    int m_docStart = 0;
    bool m_docEnding = false;
    int m_settled = 0;
    std::vector<int> m_pendingPages;
    QHash<int, int> m_docPages;
    bool m_openingPage = false; // {continued} holds on a page a document runs onto
    // A document whose bands all keep their heights has as many pages as
    // its number of rows gives: a page waiting for the count asks the file
    // how many rows the document has rather than laying them all out. The
    // detail band's growing texts are told to keep it so by the file (see
    // countDocument).
    void decideCounting();
    bool countDocument();
    int pagesOfDocument(qint64 rows, bool first) const;
    bool m_countable = false;
    std::vector<const Item *> m_growing; // the detail band's growing items
    int m_countTried = -1;               // the document (first page) last counted
    std::vector<int> m_csvColumns;
    std::vector<Format> m_csvFormats; // of each of m_csvColumns, found once
    int m_mailColumn = -1;
    QStringList m_mailAddresses; // the different ones seen, up to two
    Row m_firstRow;
    ReportData::NamedValues m_named;
    // The summary's columns (read before page 1, to compile its bands) and
    // its rows, read when the layout reaches the report's end. The
    // selection's condition is kept for that read.
    ReportData::RowSet m_summary;
    bool m_summaryRead = false;
    QString m_filter;
    Params m_filterParams;
    void compileSummary();
    void placeSummary();
};

} // namespace Report
