/*
 * Lays out a report definition page by page over records read lazily from the database. produce()
 * checks the selection formula and opens the data source and key stream. It reads the first
 * records and compiles every item against their columns, or reuses a Plan cached for the same
 * definition and columns. page(i) then calls step() until page i is closed and settled: each step
 * places group headers and footers, details and labels for one row that nextRow() hands out from
 * reads that grow as they go. The layout state is saved every CheckpointEvery pages so that a page
 * dropped from m_kept can be laid out again from the nearest earlier checkpoint. Document page
 * numbers are written as marks and filled in when a document ends, or earlier when countDocument()
 * can work out its page count.
 */
#include "reports/engine/reportdocument.h"

#include "data/dates.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/selectionformula.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Report {

namespace {

// Records read at once after the first page's worth.
constexpr size_t ChunkSize = 500;
// Rows read at a time from records that bring several rows: a page's worth
// first, growing fourfold up to the last.
constexpr size_t FirstRowRead = 64;
// Each further read of the same records' rows is four times the last, capped here: starting from
// min(FirstRowRead, m_pageKeys), say 30, the reads are 30, 120, 480, 1920, then 4096 each.
constexpr size_t MaxRowRead = 4096;
// Pages between two saved points of the layout: going back lays out at
// most this many pages again.
constexpr int CheckpointEvery = 8;

using ReportData::Value;

// A null, or a text of nothing but whitespace, counts as empty; any number, zero included, does
// not. placeBand uses this for a band's visibleIf column.
bool isEmptyValue(const Value &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return true;
    if (const auto *s = std::get_if<QString>(&v))
        return s->trimmed().isEmpty();
    return false;
}

// Keys compare with trailing blanks ignored, as the file compares them.
bool sameValue(const Value &a, const Value &b)
{
    // Only trailing spaces are chopped, so "AB " matches "AB" but " AB" does not.
    const auto *sa = std::get_if<QString>(&a);
    const auto *sb = std::get_if<QString>(&b);
    if (sa && sb) {
        QStringView va(*sa), vb(*sb);
        while (va.endsWith(u' '))
            va.chop(1);
        while (vb.endsWith(u' '))
            vb.chop(1);
        return va == vb;
    }
    // Values of different alternatives never match here, so a qint64 5 differs from a double 5.0
    // and from the text "5".
    return a == b;
}

// The smallest a text is printed to fit its place.
constexpr qreal MinFontSize = 5;

// Stand-ins for a document's page number and page count until its last
// page is known.
constexpr QChar DocPageMark(0xE000);
// Written into a page's texts by itemText; fillPageMarks replaces both marks in the text and the
// elided text once the document's count is known.
constexpr QChar DocPagesMark(0xE001);

} // namespace

// An index past the last bucket gives an empty text. The first bucket is always labelled
// "Current", whatever its range. An open-ended bucket shows one less than its start, so from 91
// with no limit gives "Over 90"; a bounded one gives "31-60" for 31 to 60.
QString bucketLabel(const Aging &aging, size_t index)
{
    if (index >= aging.buckets.size())
        return QString();
    const Aging::Bucket &b = aging.buckets[index];
    if (index == 0)
        return QStringLiteral("Current");
    if (b.to < 0)
        return QStringLiteral("Over %1").arg(b.from - 1);
    return QStringLiteral("%1-%2").arg(b.from).arg(b.to);
}

// One part of a compiled text template: a literal, a row column, a globals column, or a special
// that itemText fills in at layout time.
struct ReportDocument::Piece
{
    QString literal;
    int column = -1;
    int global = -1;
    // Besides the numbers listed, compileBand gives 9 to {asOf} and 10 to {agingBasis}; the bucket
    // number is set only for special 5.
    int special = 0; // 1 page, 2 today, 3 title, 4 subtitle, 5 bucket label, 6 document page,
                     // 7 document pages, 8 continued
    int bucket = 0;
    Format format = Format::Auto;
};

// All that step() needs to carry on from a point in the layout. save() fills it and restore()
// brings it back; checkpoints keep it without the rows of the chunk, which restore reads again by
// key.
struct ReportDocument::State
{
    // chunkFirst and chunkKeys give the range of m_keys whose rows are loaded; chunkPos is the
    // next row of the chunk to hand out.
    size_t chunkFirst = 0, chunkKeys = 0, chunkPos = 0;
    // chunkRow is the offset of the chunk's first row among all rows of those keys; chunkLimit is
    // the row limit of that read, 0 for none.
    size_t chunkRow = 0, chunkLimit = 0;
    // Set when the last read came back exactly at its limit, so more rows of the same keys may
    // follow.
    bool chunkPartial = false;
    // Filled only by save(true); an empty chunk with keys makes restore read the rows again.
    std::vector<Row> chunk;
    // One row per group scope plus one for the whole report, each holding one Accumulator per
    // aggregate.
    std::vector<std::vector<Accumulator>> acc;
    // Pages closed so far, which is also the index of the page being built.
    int closed = 0;
    Page current;
    qreal y = 0, bodyTop = 0;
    bool started = false, done = false, breakPending = false, hasPrev = false;
    // openLevels counts the groups whose header is placed and whose footer is not yet; openPage
    // repeats headers for these. labelIndex is the next slot on the current label sheet.
    int openLevels = 0, labelIndex = 0;
    Row prev;
    // Index of the first page of the document being laid out (one record of the newPageAfter
    // group).
    int docStart = 0;
    // Set when the document's group closes; the next closePage settles the document's page count.
    bool docEnding = false;
    // Indexes of closed pages of the current document that still hold document page marks.
    std::vector<int> pendingPages;
};

struct ReportDocument::Checkpoint
{
    // m_closed when saved, so the checkpoint lays out again from the page with this index onward.
    int page; // the page open at this point
    State state;
};

// What compileBand makes of one item: where its value comes from, its format, the aggregates it
// reads, and for a text its pieces.
struct ReportDocument::Compiled
{
    // column is an index into the row (bucket columns included), global an index into m_globals;
    // -1 where the name is not there.
    int column = -1;
    int global = -1;
    Format format = Format::Auto;
    // Index into m_aggregates for a Sum or Count item.
    int aggregate = -1;
    int condition = -1; // the aggregate showIf tests
    // The group index the item's band belongs to, or the number of groups for report-level bands;
    // it picks the row of m_acc that aggregates and showIf read.
    int scope = 0;
    std::vector<Piece> pieces;
    bool docMarks = false; // a piece is the document's page number or count
    // A text of the definition's own words alone (a column heading) prints
    // the same on every page: put together and fitted once.
    bool fixed = false;
    // For a fixed text: the joined, trimmed literals, the font size that fits the item's width
    // (the item's own size for wrapped text) and the elided text when even MinFontSize is too
    // wide.
    QString fixedText;
    qreal fixedSize = 0;
    QString fixedElided;
};

// What compiling a definition against the columns its reads give comes to,
// kept for the next run of the same definition over columns of the same
// names and types: a report run again (each preview, each invoice printed)
// does not compile its items again. Its hashes are shared with the runs
// that use it; a run that adds to one gets a copy of its own.
struct ReportDocument::Plan
{
    // What it was compiled from.
    std::weak_ptr<const Definition> definition;
    // Compared with sameColumns against a new run's columns before the plan is reused.
    std::vector<ReportData::Column> rowColumns, globalColumns, summaryColumns;

    // The query's columns followed by one CURRENCY column per aging bucket.
    std::vector<ReportData::Column> columns;
    // Lower-case column name to index; a bucket's name replaces a query column of the same name.
    QHash<QString, int> columnIndex;
    // agingDate and agingAmount are the columns the buckets are computed from; agingFirst is the
    // index of the first bucket column.
    int agingDate = -1, agingAmount = -1, agingFirst = -1;
    // Keyed by each Item's address inside the definition, which holds because a plan is reused
    // only while its definition is the run's very object.
    QHash<const Item *, std::shared_ptr<Compiled>> compiled;
    // For each band with visibleIf, the column that must hold a value for it to show.
    QHash<const Band *, int> visibleIf;
    // For each group, the column of its `by` (or -1 when only the globals have it).
    std::vector<int> groupColumn;
    // The first group that starts a new page after it; its records are the documents whose pages
    // are counted.
    int docGroup = -1;
    std::vector<Aggregate> aggregates;
    // Row columns written to a spreadsheet, in the order they first appear, with the format each
    // is written in.
    std::vector<int> csvColumns;
    std::vector<Format> csvFormats;
    // The column holding the e-mail address, -1 when the report is not mailed.
    int mailColumn = -1;
    // Whether countDocument may work out a document's page count before laying it out; set by
    // decideCounting.
    bool countable = false;
    // The detail band's growing Field items, whose longest texts countDocument asks for.
    std::vector<const Item *> growing;
};

// Texts of the page's text items with this name; an empty band matches every band.
QStringList Page::texts(const QString &name, const QString &band) const
{
    QStringList out;
    for (const PageItem &i : items) {
        if (i.kind == PageItem::Kind::Text && i.name == name && (band.isEmpty() || i.band == band))
            out << i.text;
    }
    return out;
}

// Every non-empty text on the page, in the order the items were placed.
QStringList Page::allTexts() const
{
    QStringList out;
    for (const PageItem &i : items) {
        if (i.kind == PageItem::Kind::Text && !i.text.isEmpty())
            out << i.text;
    }
    return out;
}

// m_def refers to the shared definition m_definition keeps alive, and m_columnFormats points at
// its formats until compileSummary switches it for a while.
ReportDocument::ReportDocument(Request request, std::shared_ptr<const Definition> def)
    : m_request(std::move(request)), m_definition(std::move(def)), m_def(*m_definition),
      m_columnFormats(&m_def.columnFormats)
{
}

// Defined here, where the nested types this file defines are complete, so the members holding them
// can be destroyed.
ReportDocument::~ReportDocument() = default;

namespace {

// Whether `text` has `word` as a whole word, in any case.
bool namesWord(const QString &text, const QString &word)
{
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    // Each case-insensitive match is tried in turn until one stands alone. For the word "Invoice"
    // in "Invoices i JOIN Invoice x" the match in "Invoices" fails (followed by "s") and the next,
    // at "Invoice ", succeeds. An empty word gives false.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0 && !word.isEmpty();
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !inWord(text[at - 1])) && (end >= text.size() || !inWord(text[end])))
            return true;
    }
    return false;
}

// The aging basis and the bucket edges the request asks for.
void applyAging(Definition &def, const Request &request)
{
    // Called only when the definition has an aging; an empty agingDate keeps the file's date
    // column.
    if (!request.agingDate.isEmpty())
        def.aging->date = request.agingDate;
    if (request.agingEdges.empty())
        return;
    auto &buckets = def.aging->buckets;
    // The request gives the upper edges of every bucket but the last. Edges {30, 60, 90} with four
    // buckets give 0-30, 31-60, 61-90 and 91 with no limit: each bucket starts one past the last
    // one's end.
    if (request.agingEdges.size() + 1 != buckets.size())
        throw ReportError(QStringLiteral("The report %1 has %2 aging columns, not %3.")
                              .arg(QFileInfo(request.reportFile).fileName())
                              .arg(buckets.size())
                              .arg(request.agingEdges.size() + 1));
    int from = 0;
    for (size_t i = 0; i < buckets.size(); ++i) {
        buckets[i].from = from;
        buckets[i].to = i < request.agingEdges.size() ? request.agingEdges[i] : -1;
        from = buckets[i].to + 1;
    }
}

} // namespace

// Loads the definition, checks the formula against it, opens the data, reads the first records and
// compiles against their columns. Throws ReportError for a bad file or formula, and the renamed
// DbError for failed reads.
std::unique_ptr<ReportDocument> ReportDocument::produce(const Request &request)
{
    // The same loaded definition is shared by every run of the file until it changes.
    std::shared_ptr<const Definition> shared = loadSharedDefinition(request.reportFile);
    const SelectionFormula formula = SelectionFormula::parse(request.formula);
    if (!formula.isValid())
        throw ReportError(formula.errorMessage());
    // The formula's tables must be read by the master query when there is one, else by the main
    // FROM.
    const QString master =
        shared->query.masterFrom.isEmpty() ? shared->query.from : shared->query.masterFrom;
    // Each table the formula names must appear in that text as a whole word, else its SQL would
    // refer to a table the query lacks.
    for (const QString &table : formula.tables()) {
        if (!namesWord(master, table)) {
            throw ReportError(
                QStringLiteral("The selection formula %1 cannot be used with the "
                               "report %2: the report does not read the table %3.")
                    .arg(formula.text(), QFileInfo(request.reportFile).fileName(), table));
        }
    }

    // The aging the user chose belongs to this run: a definition of its own.
    if (shared->aging && (!request.agingDate.isEmpty() || !request.agingEdges.empty())) {
        // A copy, so other runs keep the file's aging; its own address also keeps the compiled
        // plans of the two apart in compileFor.
        auto def = std::make_shared<Definition>(*shared);
        applyAging(*def, request);
        shared = std::move(def);
    }

    std::unique_ptr<ReportDocument> doc(new ReportDocument(request, std::move(shared)));
    // Named before the KeyStream and the reads get m_named, which they use as named values.
    doc->m_named.insert(QStringLiteral("asOf"), Dates::toIso(doc->asOf()));
    // Only DbError is renamed here; a ReportError from compiling goes to the caller as it is.
    try {
        doc->m_source = std::make_unique<ReportData::Source>(request.session, request.dataFile,
                                                             request.password);
        const Definition &d = doc->m_def;
        const ReportData::QueryParts &q = d.query;
        doc->m_stream = std::make_unique<ReportData::KeyStream>(q, formula.sqlWhere(),
                                                                formula.params(), doc->m_named);
        // A record that brings several rows (an invoice and its lines, a
        // customer and their history) may fill pages alone.
        const bool severalRows = ReportData::severalRowsPerRecord(q);
        // About as many records as one page shows and one more, which closes
        // the page: the first page needs one read.
        if (d.labels) {
            // One sheet of labels and one more: 3 across by 10 down gives 31. A zero or negative
            // product still gives 2.
            doc->m_pageKeys = size_t(std::max(1, d.labels->across * d.labels->down)) + 1;
        } else if (d.details.present && d.details.height > 0) {
            // Less what surely stands on page 1 as well: its header and
            // footer, the report's header and the first record's group
            // headers.
            qreal body = d.pageSize.height() - d.margins.top() - d.margins.bottom();
            // With a 792 page and 36 margins the body starts at 720; a 40 page header, 20 page
            // footer and 60 report header leave 600.
            for (const Band *band : {&d.pageHeader, &d.pageFooter, &d.reportHeader}) {
                if (band->present)
                    body -= band->height;
            }
            for (const Group &g : d.groups) {
                if (g.header.present)
                    body -= g.header.height;
            }
            // A record's rows may be grouped again (a customer's invoices),
            // each group with bands of its own. Reckoned at two rows a group,
            // the first read brings about what page 1 shows; a page that
            // needs more reads on.
            qreal perRow = d.details.height;
            if (severalRows) {
                // The key's column after the last dot, "Invoices.InvoiceID" giving "InvoiceID"; a
                // group by it is the record itself and adds nothing per row.
                const QString record = q.key.section(u'.', -1);
                for (const Group &g : d.groups) {
                    if (g.by.compare(record, Qt::CaseInsensitive) == 0)
                        continue;
                    // Each other group adds half its header and footer to a row's height: a 12
                    // detail with a 10 header and 14 footer counts 24 a row.
                    perRow += ((g.header.present ? g.header.height : 0) +
                               (g.footer.present ? g.footer.height : 0)) /
                              2;
                }
            }
            // Body over row height, truncated, at least 1, plus the record that closes the page:
            // 600 over 15 gives 41.
            doc->m_pageKeys = size_t(std::max(1.0, body / perRow)) + 1;
        }
        // Reports of several rows a record start with two records, the
        // second one's start closing the first page at the latest, and read
        // more each time.
        doc->m_nextChunk = severalRows ? 2 : doc->m_pageKeys;
        // A record that starts a page of its own (an invoice) closes page 1
        // alone: the next record's first row is all that page needs of it.
        doc->m_peekNext =
            severalRows && !d.groups.empty() && d.groups.front().newPageAfter &&
            d.groups.front().by.compare(q.key.section(u'.', -1), Qt::CaseInsensitive) == 0;
        // Room for what a page holds: the records of a page, each with its
        // detail items, and a few more.
        doc->m_pageRows = doc->m_pageKeys;
        // Reservations for a page's items and spreadsheet rows; closePage raises them to the
        // largest page seen.
        doc->m_pageItems = doc->m_pageKeys * d.details.items.size() + 16;
        // Rows read at a time for several-row records; 0 for one-row records, where readChunk then
        // never marks a chunk partial.
        doc->m_rowRead = severalRows ? std::min(FirstRowRead, doc->m_pageKeys) : 0;
        // A record of one row comes with its key: new records are read
        // whole, and only a page laid out again reads its rows by key.
        doc->m_readsRows = !severalRows && doc->m_stream->readsRows();
        // Every key for a whole selection; otherwise the first chunk of keys, unless the stream
        // reads rows, which takes none here.
        if (request.wholeSelection)
            doc->takeAllKeys();
        else if (!doc->m_readsRows)
            doc->takeKeys(doc->m_nextChunk);
        // Kept for the summary read in placeSummary and for groupFacts in countDocument.
        doc->m_filter = formula.sqlWhere();
        doc->m_filterParams = formula.params();
        if (d.summary.present) {
            const auto &sm = d.summary;
            // Read now because compileFor and compileSummary work from m_summary.columns;
            // placeSummary reads the rows themselves unless m_summaryRead is set.
            doc->m_summary = ReportData::fetchSummary(
                doc->m_source->db(), q, {sm.select, sm.from, sm.key, sm.groupBy, sm.orderBy},
                doc->m_filter, doc->m_filterParams, request.keepGoing, doc->m_named, true);
        }
        std::vector<ReportData::Column> globalColumns;
        if (!d.globalsSelect.isEmpty()) {
            ReportData::RowSet g =
                ReportData::fetchAll(doc->m_source->db(), d.globalsSelect, d.globalsFrom,
                                     request.keepGoing, doc->m_named);
            globalColumns = g.columns;
            // Globals are found by lower-case name; a globals query with no rows gives a row of
            // nulls so every index stays in range.
            for (size_t i = 0; i < g.columns.size(); ++i)
                doc->m_globalIndex.insert(g.columns[i].name.toLower(), int(i));
            doc->m_globals = g.rows.empty() ? Row(g.columns.size()) : g.rows.front();
        }
        // The first rows now: they give the columns.
        const size_t firstRead = doc->m_peekNext ? 1 : doc->m_nextChunk;
        // Never more than the keys taken: a selection with 3 keys and a first read of 41 reads 3.
        const size_t first = std::min(doc->m_keys.size(), firstRead);
        // Reads grow from there (see nextRow): a first page that needs a
        // few more records than it shows does not wait for a long read.
        doc->m_nextChunk = std::min(ChunkSize, severalRows ? size_t(4) : doc->m_pageKeys);
        // A row-reading stream with no keys taken yet reads records straight from the stream;
        // otherwise the first keys' rows are read by key.
        ReportData::RowSet set = doc->m_readsRows && doc->m_keys.empty()
                                     ? doc->readRecords(firstRead)
                                     : doc->readChunk(0, first, 0, doc->m_rowRead);
        // Compiling comes first: appendRows needs the aging columns compile sets, and compiling
        // needs the columns this read gave.
        doc->compileFor(set.columns, globalColumns);
        doc->appendRows(std::move(set));
    } catch (const DbError &e) {
        rethrowNamed(e, request.reportFile);
    }
    // The question belongs to the caller's wait; later pages read small
    // chunks, bounded by the time limit alone.
    doc->m_request.keepGoing = nullptr;
    return doc;
}

// Takes every key of the selection, which may mean reading them all.
qsizetype ReportDocument::recordCount()
{
    return qsizetype(selectedKeys().size());
}

// keepGoing applies only for this call and is cleared on both the normal and the failing path.
const std::vector<ReportData::Value> &
ReportDocument::selectedKeys(const ReportData::KeepGoing &keepGoing)
{
    m_request.keepGoing = keepGoing;
    try {
        takeAllKeys();
    } catch (const DbError &e) {
        m_request.keepGoing = nullptr;
        rethrowNamed(e, m_request.reportFile);
    }
    m_request.keepGoing = nullptr;
    return m_keys;
}

void ReportDocument::takeAllKeys()
{
    // Reads keys in batches of 100000 until takeKeys reports nothing more.
    while (takeKeys(100000)) {
    }
}

// Returns false with no stream, a stream at its end or an empty batch; true after appending at
// least one key.
bool ReportDocument::takeKeys(size_t limit)
{
    if (!m_stream || m_stream->atEnd())
        return false;
    std::vector<Value> more = m_stream->next(m_source->db(), int(limit), m_request.keepGoing);
    if (more.empty())
        return false;
    m_keys.insert(m_keys.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    return true;
}

ReportData::RowSet ReportDocument::readChunk(size_t first, size_t count, size_t rowOffset,
                                             size_t rowLimit)
{
    // The caller keeps first + count within m_keys.
    const std::vector<Value> keys(m_keys.begin() + qsizetype(first),
                                  m_keys.begin() + qsizetype(first + count));
    // Up to rowLimit rows of these keys, skipping rowOffset of them, so one long record can be
    // read in pieces.
    ReportData::RowSet set =
        ReportData::fetchRows(m_source->db(), m_def.query, keys, m_request.keepGoing, m_named,
                              qint64(rowLimit), qint64(rowOffset));
    // The window is recorded so nextRow can read on from it and save() can keep it.
    m_chunkFirst = first;
    m_chunkKeys = count;
    m_chunkRow = rowOffset;
    m_chunkLimit = rowLimit;
    // A read of 64 that gives 64 rows may have more behind it; 63 means the records are done.
    m_chunkPartial = rowLimit > 0 && set.rows.size() == rowLimit;
    return set;
}

// The stream brings keys and their rows together; the keys are kept so a page laid out again can
// read the same rows by key.
ReportData::RowSet ReportDocument::readRecords(size_t count)
{
    const size_t first = m_keys.size();
    ReportData::KeyStream::Records records =
        m_stream->nextRecords(m_source->db(), int(count), m_request.keepGoing);
    m_keys.insert(m_keys.end(), std::make_move_iterator(records.keys.begin()),
                  std::make_move_iterator(records.keys.end()));
    m_chunkFirst = first;
    m_chunkKeys = m_keys.size() - first;
    m_chunkRow = 0;
    m_chunkLimit = 0;
    m_chunkPartial = false;
    return std::move(records.rows);
}

// Replaces the chunk with the rows read, aging buckets added.
void ReportDocument::loadChunk(size_t first, size_t count, size_t rowOffset, size_t rowLimit)
{
    appendRows(readChunk(first, count, rowOffset, rowLimit));
}

// What the report's own rules stopped names the definition file, which is
// where the user (or whoever edited it) has to look.
void ReportDocument::rethrowNamed(const DbError &e, const QString &reportFile)
{
    // Always throws. Refused, TimedOut and Cancelled are thrown again with a message naming the
    // definition file and keeping the SQLite code; any other kind goes as it came.
    const QString file = QDir::toNativeSeparators(reportFile);
    switch (e.kind()) {
    case DbError::Kind::Refused:
        throw DbError(e.kind(),
                      QStringLiteral("The report definition %1 was refused: %2. Restore the file "
                                     "from the program's original Reports folder.")
                          .arg(file, e.message()),
                      e.sqliteCode());
    case DbError::Kind::TimedOut:
        throw DbError(e.kind(),
                      QStringLiteral("The report %1 was stopped: %2. Check its definition file or "
                                     "restore it from the program's original Reports folder.")
                          .arg(file, e.message()),
                      e.sqliteCode());
    case DbError::Kind::Cancelled:
        throw DbError(e.kind(), QStringLiteral("The report %1 was cancelled.").arg(file),
                      e.sqliteCode());
    default:
        throw e;
    }
}

namespace {

// Equal only with the same count of columns, each with the same name (case counts) and declared
// type, in order.
bool sameColumns(const std::vector<ReportData::Column> &a, const std::vector<ReportData::Column> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ReportData::Column &x, const ReportData::Column &y) {
                          return x.name == y.name && x.declaredType == y.declaredType;
                      });
}

} // namespace

// Compiles the items against these columns, or takes what an earlier run of the same definition
// over the same columns compiled, then sizes the accumulators.
void ReportDocument::compileFor(const std::vector<ReportData::Column> &rowColumns,
                                const std::vector<ReportData::Column> &globalColumns)
{
    // Shared by every document in the process and guarded by the mutex.
    static QMutex mutex;
    static QHash<const Definition *, std::shared_ptr<const Plan>> plans;
    std::shared_ptr<const Plan> plan;
    {
        QMutexLocker lock(&mutex);
        const auto it = plans.constFind(&m_def);
        // A plan is taken only for the very Definition object still alive (a new definition at a
        // reused address does not match) and columns the same in name and type.
        if (it != plans.cend() && (*it)->definition.lock() == m_definition &&
            sameColumns((*it)->rowColumns, rowColumns) &&
            sameColumns((*it)->globalColumns, globalColumns) &&
            sameColumns((*it)->summaryColumns, m_summary.columns))
            plan = *it;
    }
    // Compiled with no lock held; two runs compiling at once both insert, and the later one stays.
    if (!plan) {
        takeColumns(rowColumns);
        compile();
        compileSummary();
        auto made = std::make_shared<Plan>();
        made->definition = m_definition;
        made->rowColumns = rowColumns;
        made->globalColumns = globalColumns;
        made->summaryColumns = m_summary.columns;
        // Copies what compiling gave into the new plan.
        eachKept(*made, [](auto &kept, const auto &own) { kept = own; });
        QMutexLocker lock(&mutex);
        // Definitions of files changed since, or of one run's aging, go.
        if (plans.size() >= 64) {
            // At 64 plans, those whose definition is gone are dropped first; if none are, all go.
            plans.removeIf([](const auto &entry) { return entry.value()->definition.expired(); });
            if (plans.size() >= 64)
                plans.clear();
        }
        // Replaces any plan kept for this definition.
        plans.insert(&m_def, std::move(made));
        return;
    }
    // Takes the plan's parts as this run's own.
    eachKept(*plan, [](const auto &kept, auto &own) { own = kept; });
    // One row per group plus the report, each with an accumulator per aggregate, all zero.
    m_acc.assign(m_def.groups.size() + 1, std::vector<Accumulator>(m_aggregates.size()));
}

// What compiling comes to, each part beside the plan's copy of it, named
// once for keeping it and for taking it back.
template <typename P, typename F> void ReportDocument::eachKept(P &plan, F f)
{
    // Each pair is (the plan's part, this run's part); a member that compiling fills must appear
    // here or a reused plan leaves it unset.
    f(plan.columns, m_columns);
    f(plan.columnIndex, m_columnIndex);
    f(plan.agingDate, m_agingDate);
    f(plan.agingAmount, m_agingAmount);
    f(plan.agingFirst, m_agingFirst);
    f(plan.compiled, m_compiled);
    f(plan.visibleIf, m_visibleIf);
    f(plan.groupColumn, m_groupColumn);
    f(plan.docGroup, m_docGroup);
    f(plan.aggregates, m_aggregates);
    f(plan.csvColumns, m_csvColumns);
    f(plan.csvFormats, m_csvFormats);
    f(plan.mailColumn, m_mailColumn);
    f(plan.countable, m_countable);
    f(plan.growing, m_growing);
}

// The first of several columns with one name gets the name. For an aging report each bucket
// becomes a column after the query's, declared CURRENCY so columnFormat shows it as money.
void ReportDocument::takeColumns(const std::vector<ReportData::Column> &columns)
{
    m_columns = columns;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns[i].name.toLower();
        if (!m_columnIndex.contains(key))
            m_columnIndex.insert(key, int(i));
    }
    if (m_def.aging) {
        // columnIndex throws when the date or amount column is not in the query or the globals.
        m_agingDate = columnIndex(m_def.aging->date);
        m_agingAmount = columnIndex(m_def.aging->amount);
        m_agingFirst = int(m_columns.size());
        for (const Aging::Bucket &b : m_def.aging->buckets) {
            m_columnIndex.insert(b.name.toLower(), int(m_columns.size()));
            m_columns.push_back({b.name, QStringLiteral("CURRENCY")});
        }
    }
}

// Replaces the chunk and starts it at its first row. For an aging report it appends one value per
// bucket to every row, in bucket order, matching the columns takeColumns added.
void ReportDocument::appendRows(ReportData::RowSet &&set)
{
    m_chunk = std::move(set.rows);
    m_chunkPos = 0;
    if (!m_def.aging)
        return;
    // Each bucket column holds the amount when the record's age falls in it.
    const auto &buckets = m_def.aging->buckets;
    for (Row &row : m_chunk) {
        const Value &dv = row[size_t(m_agingDate)];
        const auto *iso = std::get_if<QString>(&dv);
        const auto date = iso ? Dates::fromIso(*iso) : std::nullopt;
        // An invoice without a date counts as current.
        const qint64 age = date ? date->daysTo(asOf()) : 0;
        // Copied: the row grows below, which may move its values.
        const Value amount = row[size_t(m_agingAmount)];
        for (const Aging::Bucket &b : buckets) {
            // With buckets 0-30, 31-60, 61-90 and 91 on, an age of 45 puts the amount in the
            // second and 0 in the rest. The first bucket also takes ages below its start, so an
            // invoice dated after asOf (age -5) is current.
            const bool in = (age >= b.from || &b == &buckets.front()) && (b.to < 0 || age <= b.to);
            row.push_back(in ? amount : Value(qint64(0)));
        }
    }
}

int ReportDocument::columnIndex(const QString &name) const
{
    // Returns -1 for a name only the globals have; throws when neither has it.
    const int i = m_columnIndex.value(name.toLower(), -1);
    if (i < 0 && m_globalIndex.value(name.toLower(), -1) < 0) {
        throw ReportError(QStringLiteral("The report file %1 is not a valid report definition: it "
                                         "uses the column %2, which its query does not give.")
                              .arg(QDir::toNativeSeparators(m_def.path), name));
    }
    return i;
}

int ReportDocument::globalIndex(const QString &name) const
{
    return m_globalIndex.value(name.toLower(), -1);
}

// A per-column format from the definition wins; else the declared type decides, and anything else,
// or column -1, is Text.
Format ReportDocument::columnFormat(int column) const
{
    if (column < 0)
        return Format::Text;
    // Looked up in m_columnFormats, which points at the summary's formats while compileSummary
    // runs.
    const auto it = m_columnFormats->find(m_columns[size_t(column)].name.toLower());
    if (it != m_columnFormats->end())
        return *it;
    const QString &decl = m_columns[size_t(column)].declaredType;
    if (decl == u"CURRENCY")
        return Format::Money;
    if (decl == u"DATE")
        return Format::Date;
    if (decl == u"BOOLEAN")
        return Format::YesNo;
    if (decl == u"INTEGER")
        return Format::Integer;
    if (decl == u"DOUBLE")
        return Format::Number;
    return Format::Text;
}

void ReportDocument::compile()
{
    // Report-level bands use the scope after the last group.
    const int reportScope = int(m_def.groups.size());
    for (const Group &g : m_def.groups)
        m_groupColumn.push_back(columnIndex(g.by));
    // m_docGroup is the first group with newPageAfter, or -1.
    for (size_t i = 0; i < m_def.groups.size() && m_docGroup < 0; ++i) {
        if (m_def.groups[i].newPageAfter)
            m_docGroup = int(i);
    }
    compileBand(m_def.reportHeader, reportScope);
    compileBand(m_def.pageHeader, reportScope);
    compileBand(m_def.details, reportScope);
    compileBand(m_def.pageFooter, reportScope);
    compileBand(m_def.reportFooter, reportScope);
    for (size_t i = 0; i < m_def.groups.size(); ++i) {
        compileBand(m_def.groups[i].header, int(i));
        compileBand(m_def.groups[i].footer, int(i));
    }
    // Sized after every band is compiled, since compiling adds the aggregates.
    m_acc.assign(size_t(reportScope) + 1, std::vector<Accumulator>(m_aggregates.size()));

    // A spreadsheet row: the columns the group headers and the detail line show.
    const auto addCsv = [&](const Band &band) {
        // Field items give their column and text items the columns of their pieces; globals and
        // specials have column -1 and are left out. Each column is added once, in the order met.
        for (const Item &item : band.items) {
            const Compiled &c = compiled(item);
            std::vector<int> cols;
            if (item.kind == Item::Kind::Field)
                cols.push_back(c.column);
            else if (item.kind == Item::Kind::Text)
                for (const Piece &p : c.pieces)
                    cols.push_back(p.column);
            for (int col : cols) {
                if (col >= 0 && std::find(m_csvColumns.begin(), m_csvColumns.end(), col) ==
                                    m_csvColumns.end()) {
                    m_csvColumns.push_back(col);
                    m_csvFormats.push_back(columnFormat(col));
                }
            }
        }
    };
    for (const Group &g : m_def.groups)
        addCsv(g.header);
    addCsv(m_def.details);
    // columnIndex throws when the mail column is missing from the query and the globals.
    if (!m_def.mailTo.isEmpty())
        m_mailColumn = columnIndex(m_def.mailTo);
    // Needs every item compiled, since it reads the detail items' formats.
    decideCounting();
}

void ReportDocument::decideCounting()
{
    const Definition &d = m_def;
    // One group, each of its records a document that starts a page, one
    // row per record, and nothing that only the last document has (a
    // report footer, a summary).
    if (d.labels || m_docGroup != 0 || d.groups.size() != 1 || m_groupColumn.front() < 0 ||
        !m_readsRows || d.reportFooter.present || d.summary.present)
        return;
    // The page header and footer and the repeated group header keep their
    // heights; the bands placed with a record may grow with its values or
    // stay away without them. Only the detail band's growing fields are
    // left to the file to vouch for.
    const Group &g = d.groups.front();
    // Any visibleIf on the bands placed with a record, or any growing item outside the detail
    // band, leaves the report uncounted.
    for (const Band *band : {&d.reportHeader, &g.header, &d.details, &g.footer}) {
        if (!band->visibleIf.isEmpty())
            return;
        for (const Item &item : band->items) {
            if (!item.grow)
                continue;
            const Compiled &c = compiled(item);
            // A growing detail item must be a Field of a real column shown as Text; the file then
            // gives its longest texts in countDocument.
            if (band != &d.details || item.kind != Item::Kind::Field || c.column < 0 ||
                c.format != Format::Text)
                return;
            m_growing.push_back(&item);
        }
    }
    m_countable = true;
}

QString ReportDocument::mailAddress()
{
    // Lays out every page, which collects the addresses; one address across all records is
    // returned, none or several give an empty text.
    pageCount();
    return m_mailAddresses.size() == 1 ? m_mailAddresses.front() : QString();
}

QString ReportDocument::mailSubject()
{
    // Lays out the first page so m_firstRow holds the first record's row.
    page(0);
    static const QRegularExpression marker(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString out = m_def.mailSubject;
    for (qsizetype from = 0;;) {
        // Each {Name} is replaced by the first record's value of that column, else by the global
        // of that name, else by nothing. From then on the search starts after the inserted text,
        // so a value holding braces is not read as a marker: "Invoice {No}" with " 1042 " gives
        // "Invoice 1042".
        const auto m = marker.match(out, from);
        if (!m.hasMatch())
            break;
        const int c = m_columnIndex.value(m.captured(1).toLower(), -1);
        const int g = globalIndex(m.captured(1));
        QString v;
        if (c >= 0 && size_t(c) < m_firstRow.size())
            v = formatValue(m_firstRow[size_t(c)], columnFormat(c));
        else if (g >= 0 && size_t(g) < m_globals.size())
            v = formatValue(m_globals[size_t(g)], Format::Text);
        out.replace(m.capturedStart(), m.capturedLength(), v.trimmed());
        from = m.capturedStart() + v.trimmed().size();
    }
    return out.simplified();
}

// Compiles the summary bands against the summary's own columns and formats, then puts the report's
// back.
void ReportDocument::compileSummary()
{
    if (!m_def.summary.present)
        return;
    // The summary's items name the summary's columns: compile them against those.
    const auto columns = std::move(m_columns);
    // The report's columns and index are moved aside and copied back at the end.
    const auto index = std::move(m_columnIndex);
    m_columns = m_summary.columns;
    m_columnIndex.clear();
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columnIndex.insert(m_columns[i].name.toLower(), int(i));
    m_columnFormats = &m_def.summary.columnFormats;
    const int scope = int(m_def.groups.size());
    compileBand(m_def.summary.header, scope);
    compileBand(m_def.summary.details, scope);
    m_columns = columns;
    m_columnIndex = index;
    m_columnFormats = &m_def.columnFormats;
    // Sized again because the summary's items may have added aggregates.
    m_acc.assign(size_t(scope) + 1, std::vector<Accumulator>(m_aggregates.size()));
}

void ReportDocument::placeSummary()
{
    if (!m_def.summary.present)
        return;
    // Read once; a page laid out again uses the rows already read.
    if (!m_summaryRead) {
        const auto &sm = m_def.summary;
        try {
            m_summary.rows =
                ReportData::fetchSummary(m_source->db(), m_def.query,
                                         {sm.select, sm.from, sm.key, sm.groupBy, sm.orderBy},
                                         m_filter, m_filterParams, m_request.keepGoing, m_named)
                    .rows;
        } catch (const DbError &e) {
            rethrowNamed(e, m_request.reportFile);
        }
        m_summaryRead = true;
    }
    if (m_summary.rows.empty())
        return;
    // The heading stays with the first row.
    const qreal need = m_def.summary.header.height + m_def.summary.details.height;
    // Breaks the page only when the header and the first row do not fit and the page already holds
    // something.
    if (m_y + need > bodyBottom() && m_y > m_bodyTop)
        newPage();
    placeBand(m_def.summary.header, QStringLiteral("summary:header"), nullptr);
    for (const Row &row : m_summary.rows)
        placeBand(m_def.summary.details, QStringLiteral("summary"), &row);
}

// The names of the spreadsheet columns, in the order csvRow writes their values.
QStringList ReportDocument::csvColumns() const
{
    QStringList out;
    for (int c : m_csvColumns)
        out << m_columns[size_t(c)].name;
    return out;
}

// The row here is one of Page::rows, already in m_csvColumns order; each value takes the format of
// its position.
QStringList ReportDocument::csvRow(const std::vector<Value> &row) const
{
    QStringList out;
    out.reserve(qsizetype(row.size()));
    for (size_t i = 0; i < row.size() && i < m_csvFormats.size(); ++i)
        out << csvValue(row[i], m_csvFormats[i]);
    return out;
}

QString ReportDocument::csvValue(const Value &v, Format f) const
{
    // Dates as ISO text and money as a plain decimal, whatever the pages show.
    if (f == Format::Date) {
        // A date column's value is its stored text, trimmed; a non-text value gives an empty text.
        const auto *s = std::get_if<QString>(&v);
        return s ? s->trimmed() : QString();
    }
    return formatValue(v, f);
}

// Compiles each item of the band into m_compiled for the given scope, adding aggregates for sums,
// counts and showIf conditions. Throws ReportError for an unknown column or group.
void ReportDocument::compileBand(const Band &band, int scope)
{
    // The column must exist in the query or the globals, else columnIndex throws.
    if (!band.visibleIf.isEmpty())
        m_visibleIf.insert(&band, columnIndex(band.visibleIf));
    for (const Item &item : band.items) {
        auto c = std::make_shared<Compiled>();
        c->scope = scope;
        switch (item.kind) {
        case Item::Kind::Text: {
            for (const Item::Part &part : item.parts) {
                if (part.name.isEmpty()) {
                    // A literal piece keeps only its text.
                    c->pieces.push_back({part.literal});
                    continue;
                }
                Piece p;
                const QString &name = part.name;
                // The texts the layout fills in, by their number in Piece::special.
                static const QHash<QString, int> specials = {
                    {QStringLiteral("page"), 1},       {QStringLiteral("today"), 2},
                    {QStringLiteral("title"), 3},      {QStringLiteral("subtitle"), 4},
                    {QStringLiteral("docPage"), 6},    {QStringLiteral("docPages"), 7},
                    {QStringLiteral("continued"), 8},  {QStringLiteral("asOf"), 9},
                    {QStringLiteral("agingBasis"), 10}};
                // "bucket2" gives special 5 with bucket 1; "bucket0" or "bucketX" are looked up as
                // columns.
                if (const int special = specials.value(name); special != 0)
                    p.special = special;
                else if (name.startsWith(u"bucket") && name.mid(6).toInt() > 0)
                    p.special = 5, p.bucket = name.mid(6).toInt() - 1;
                else {
                    p.column = columnIndex(name);
                    p.global = globalIndex(name);
                    p.format = p.column >= 0 ? columnFormat(p.column) : Format::Text;
                }
                c->docMarks = c->docMarks || p.special == 6 || p.special == 7;
                c->pieces.push_back(p);
            }
            // Only literals: true also for a template with no parts at all.
            c->fixed = std::all_of(c->pieces.begin(), c->pieces.end(), [](const Piece &p) {
                return p.special == 0 && p.column < 0 && p.global < 0;
            });
            if (c->fixed) {
                for (const Piece &p : c->pieces)
                    c->fixedText += p.literal;
                c->fixedText = std::move(c->fixedText).trimmed();
                c->fixedSize = item.font.size;
                // A wrapped text keeps the item's own size; an empty one needs no fitting.
                if (!item.wrap && !c->fixedText.isEmpty()) {
                    TextFitter::Fit fit =
                        TextFitter::fit(c->fixedText, item.font, item.rect.width(), MinFontSize);
                    c->fixedSize = fit.size;
                    c->fixedElided = std::move(fit.elided);
                }
            }
            break;
        }
        case Item::Kind::Field:
        case Item::Kind::Image:
            // Either may be -1; a name the globals alone have gives column -1 and its global
            // index.
            c->column = columnIndex(item.field);
            c->global = globalIndex(item.field);
            c->format = item.format != Format::Auto
                            ? item.format
                            : (c->column >= 0 ? columnFormat(c->column) : Format::Text);
            break;
        case Item::Kind::Sum:
        case Item::Kind::Count:
            // A new aggregate for each item, even when two items add up the same column.
            c->aggregate = addAggregate(item.kind, item.field, item.per);
            c->format = item.format != Format::Auto ? item.format
                                                    : m_aggregates[size_t(c->aggregate)].format;
            break;
        case Item::Kind::Line:
        case Item::Kind::Box:
            break;
        }
        // The condition is its own aggregate, totalled over the item's scope like any other.
        if (!item.showIf.is.isEmpty())
            c->condition = addAggregate(item.showIf.kind, item.showIf.field, item.showIf.per);
        // Keyed by the item's address, which must stay where it is while the document uses it.
        m_compiled.insert(&item, c);
    }
}

// Adds an aggregate and returns its index. An empty field counts rows (or records of `per`); a
// field the query lacks, or a `per` naming no group, throws. With two groups of one name, the
// later one is taken.
int ReportDocument::addAggregate(Item::Kind kind, const QString &field, const QString &per)
{
    Aggregate a;
    a.kind = kind;
    a.column = field.isEmpty() ? -1 : columnIndex(field);
    if (field.size() && a.column < 0)
        throw ReportError(QStringLiteral("The report file %1 is not a valid report "
                                         "definition: it adds up %2, which is not a "
                                         "column of its query.")
                              .arg(QDir::toNativeSeparators(m_def.path), field));
    a.perLevel = -1;
    if (!per.isEmpty()) {
        for (size_t g = 0; g < m_def.groups.size(); ++g) {
            if (m_def.groups[g].name == per)
                a.perLevel = int(g);
        }
        if (a.perLevel < 0)
            throw ReportError(QStringLiteral("The report file %1 is not a valid report "
                                             "definition: there is no group named %2.")
                                  .arg(QDir::toNativeSeparators(m_def.path), per));
    }
    // A count always prints as an integer; a sum prints in its column's format, Text when there is
    // no column.
    a.format = kind == Item::Kind::Count ? Format::Integer : columnFormat(a.column);
    m_aggregates.push_back(a);
    return int(m_aggregates.size()) - 1;
}

// Read as the item is placed, so a footer tests the totals of the group it closes. With is "one"
// and a count of 1 the item shows; with 2 it does not.
bool ReportDocument::shows(const Item &item, const Compiled &c) const
{
    if (c.condition < 0)
        return true;
    const Aggregate &agg = m_aggregates[size_t(c.condition)];
    const Accumulator &acc = m_acc[size_t(c.scope)][size_t(c.condition)];
    const QString &is = item.showIf.is;
    if (is == u"one" || is == u"notOne")
        return (acc.count == 1) == (is == u"one");
    // Money sums compare their money total, others their real total; a total of exactly 0 is not
    // positive.
    const bool positive = agg.format == Format::Money ? acc.money > Money() : acc.real > 0;
    return positive == (is == u"positive");
}

// Null shows as nothing. A format that does not apply to the value's type falls through to plain
// text: an integer under Number prints as an integer.
QString ReportDocument::formatValue(const Value &v, Format f) const
{
    if (std::holds_alternative<std::monostate>(v))
        return QString();
    const auto *n = std::get_if<qint64>(&v);
    const auto *d = std::get_if<double>(&v);
    const auto *s = std::get_if<QString>(&v);
    switch (f) {
    case Format::Money:
        if (n)
            return Money::fromRaw(*n).toFixed2();
        if (d)
            return Money::fromDouble(*d).value_or(Money()).toFixed2();
        // A text that does not parse as money shows 0.00, as does a double Money does not take.
        return s ? Money::parse(*s).value_or(Money()).toFixed2() : QString();
    case Format::Date:
        if (s) {
            const auto date = Dates::fromIso(*s);
            // A text that is not an ISO date shows as it is.
            return date ? Dates::toText(*date) : *s;
        }
        return QString();
    case Format::YesNo:
        // A text is always "No".
        return (n ? *n != 0 : d ? *d != 0 : false) ? QStringLiteral("Yes") : QStringLiteral("No");
    case Format::Integer:
        if (d)
            return QString::number(qint64(std::llround(*d)));
        break;
    case Format::Number:
        if (d)
            return QString::number(*d, 'g', 12);
        break;
    case Format::Auto:
    case Format::Text:
        break;
    }
    if (n)
        return QString::number(*n);
    if (d)
        return QString::number(*d, 'g', 12);
    return *s;
}

// ---------------------------------------------------------------- rows

const ReportDocument::Row *ReportDocument::nextRow()
{
    // Hands out the next row, reading on as needed; nullptr when the selection is done. The
    // pointer stays valid until the next read replaces m_chunk.
    while (m_chunkPos >= m_chunk.size()) {
        if (m_chunkPartial) {
            // The same records go on: their rows after those read.
            const size_t row = m_chunkRow + m_chunk.size();
            // The rows of the same keys continue at the offset after those read: a chunk starting
            // at row 0 with 64 rows goes on at 64. Row-read growth is frozen while replaying,
            // since restore does not bring back m_rowRead or m_nextChunk.
            if (!m_replaying)
                m_rowRead = std::min(MaxRowRead, m_rowRead * 4);
            try {
                loadChunk(m_chunkFirst, m_chunkKeys, row, m_rowRead);
            } catch (const DbError &e) {
                rethrowNamed(e, m_request.reportFile);
            }
            continue;
        }
        // The first key after the loaded range.
        const size_t from = m_chunkFirst + m_chunkKeys;
        try {
            if (from < m_keys.size()) {
                // The first time, only one row of the next record is read: enough for step() to
                // see a new record and close page 1.
                const bool peek = m_peekNext && !m_replaying;
                if (peek)
                    m_peekNext = false;
                // Each read is capped at the keys already taken.
                loadChunk(from, std::min(m_nextChunk, m_keys.size() - from), 0,
                          peek ? 1 : m_rowRead);
            } else if (m_replaying) {
                // Laying a page out again never reads past where the layout stands.
                return nullptr;
            } else if (m_readsRows) {
                // The stream gives keys and rows together; an end or an empty read ends the
                // report.
                if (m_stream->atEnd())
                    return nullptr;
                ReportData::RowSet set = readRecords(m_nextChunk);
                if (set.rows.empty())
                    return nullptr;
                appendRows(std::move(set));
            } else {
                // Takes more keys, then reads their rows.
                if (!takeKeys(m_nextChunk))
                    return nullptr;
                loadChunk(from, std::min(m_nextChunk, m_keys.size() - from), 0, m_rowRead);
            }
        } catch (const DbError &e) {
            rethrowNamed(e, m_request.reportFile);
        }
        // Records per read grow fourfold up to ChunkSize: 41, 164, then 500.
        if (!m_replaying)
            m_nextChunk = std::min(ChunkSize, m_nextChunk * 4);
    }
    return &m_chunk[m_chunkPos++];
}

// --------------------------------------------------------------- layout

ReportDocument::State ReportDocument::save(bool withChunk)
{
    // Copies the layout state; with withChunk the loaded rows are moved in and m_chunk is left
    // empty, which only layOutAgain does, since it restores right after.
    State s;
    s.chunkFirst = m_chunkFirst;
    s.chunkKeys = m_chunkKeys;
    s.chunkPos = m_chunkPos;
    s.chunkRow = m_chunkRow;
    s.chunkLimit = m_chunkLimit;
    s.chunkPartial = m_chunkPartial;
    // Checkpoints save without the rows and read them again on restore.
    if (withChunk)
        s.chunk = std::move(m_chunk);
    // Accumulators, page and previous row are copied, so later layout does not change a
    // checkpoint.
    s.acc = m_acc;
    s.closed = m_closed;
    s.current = m_current;
    s.y = m_y;
    s.bodyTop = m_bodyTop;
    s.started = m_started;
    s.done = m_done;
    s.breakPending = m_breakPending;
    s.hasPrev = m_hasPrev;
    s.openLevels = m_openLevels;
    s.labelIndex = m_labelIndex;
    s.prev = m_prev;
    s.docStart = m_docStart;
    s.docEnding = m_docEnding;
    s.pendingPages = m_pendingPages;
    return s;
}

// Puts back a saved state. When the rows were not kept, the same window is read again by key,
// offset and limit; the same data gives the same rows.
void ReportDocument::restore(State &&s)
{
    // A state with no keys loaded has nothing to read.
    if (!s.chunk.empty() || s.chunkKeys == 0) {
        m_chunk = std::move(s.chunk);
        m_chunkFirst = s.chunkFirst;
        m_chunkKeys = s.chunkKeys;
        m_chunkRow = s.chunkRow;
        m_chunkLimit = s.chunkLimit;
        m_chunkPartial = s.chunkPartial;
    } else {
        // May throw DbError; the callers rename it.
        loadChunk(s.chunkFirst, s.chunkKeys, s.chunkRow, s.chunkLimit);
    }
    m_chunkPos = s.chunkPos;
    m_acc = std::move(s.acc);
    m_closed = s.closed;
    m_current = std::move(s.current);
    m_y = s.y;
    m_bodyTop = s.bodyTop;
    m_started = s.started;
    m_done = s.done;
    m_breakPending = s.breakPending;
    m_hasPrev = s.hasPrev;
    m_openLevels = s.openLevels;
    m_labelIndex = s.labelIndex;
    m_prev = std::move(s.prev);
    m_docStart = s.docStart;
    m_docEnding = s.docEnding;
    m_pendingPages = std::move(s.pendingPages);
    // Between two records the repeated headers show the last record.
    m_context = m_hasPrev ? &m_prev : nullptr;
}

void ReportDocument::layOutAgain(int index)
{
    // The last checkpoint at or before the page: with checkpoints at 0, 8 and 16, page 13 is laid
    // out again from page 8 up to 13.
    auto at = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), index,
                               [](int i, const Checkpoint &c) { return i < c.page; });
    // No checkpoint means nothing to start from, and the page stays missing from m_kept.
    if (at == m_checkpoints.begin())
        return;
    --at;
    // The forward layout is set aside and restored in the end, whatever happens; the pages laid
    // out again stay in m_kept.
    State whereWeAre = save(true);
    // A copy, so the checkpoint stays usable for later pages.
    State from = at->state;
    // While set, nextRow reads only keys already taken, grows no reads, and countDocument does
    // nothing.
    m_replaying = true;
    try {
        try {
            restore(std::move(from));
        } catch (const DbError &e) {
            rethrowNamed(e, m_request.reportFile);
        }
        while (m_closed <= index && !m_done)
            step();
    } catch (...) {
        // Puts the forward state back before passing the error on, so later calls still work.
        m_replaying = false;
        restore(std::move(whereWeAre));
        throw;
    }
    m_replaying = false;
    restore(std::move(whereWeAre));
}

// Lays out until the page is closed and settled, then returns it from m_kept, laying it out again
// if it was dropped; nullptr for a negative index or one past the last page.
const Page *ReportDocument::page(int index)
{
    if (index < 0)
        return nullptr;
    // A page of a document not finished yet waits for its page count.
    while ((m_closed <= index || m_settled <= index) && !m_done) {
        // A closed page that waits only for its count: if countDocument works it out, the loop
        // checks again without laying out more.
        if (m_closed > index && countDocument())
            continue;
        // A checkpoint at page 0 and every 8 pages after, taken before the step that may close the
        // next page.
        if (m_checkpoints.empty() || m_closed >= m_checkpoints.back().page + CheckpointEvery)
            m_checkpoints.push_back({m_closed, save(false)});
        step();
    }
    auto kept = m_kept.find(index);
    if (kept == m_kept.end()) {
        // A page closed earlier but dropped from m_kept is laid out again.
        if (index < m_closed)
            layOutAgain(index);
        kept = m_kept.find(index);
        if (kept == m_kept.end())
            return nullptr;
    }
    // Moved to the end of the recently used list, which closePage uses to choose pages to drop.
    if (m_recent.empty() || m_recent.back() != index) {
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), index), m_recent.end());
        m_recent.push_back(index);
    }
    return &kept->second;
}

int ReportDocument::pageCount()
{
    // Every page is laid out anyway: counting a document's rows first would
    // only add a read.
    const auto restore = qScopeGuard(
        [this, countable = std::exchange(m_countable, false)] { m_countable = countable; });
    // Counting ahead is off while every page is laid out; the scope guard turns it back on,
    // exceptions included.
    while (!m_done)
        page(m_closed);
    return m_closed;
}

qreal ReportDocument::bodyBottom() const
{
    // The lowest y a band may reach: the page height less the bottom margin and the page footer.
    return m_def.pageSize.height() - m_def.margins.bottom() -
           (m_def.pageFooter.present ? m_def.pageFooter.height : 0);
}

// Handles one row: the first call opens the first page and places the report header. With no row
// left it finishes the report.
void ReportDocument::step()
{
    if (!m_started) {
        m_started = true;
        openPage();
        placeBand(m_def.reportHeader, QStringLiteral("reportHeader"), nullptr);
    }
    const Row *row = nextRow();
    if (!row) {
        finish();
        return;
    }

    if (m_def.labels) {
        const Labels &l = *m_def.labels;
        if (m_labelIndex == l.across * l.down) {
            newPage();
            m_labelIndex = 0;
        }
        const int col = m_labelIndex % l.across;
        const int line = m_labelIndex / l.across;
        emitItems(m_def.details, QStringLiteral("details"),
                  QPointF(l.left + col * (l.width + l.hgap), l.top + line * (l.height + l.vgap)),
                  row);
        ++m_labelIndex;
        // Labels have no groups: every row counts at level 0.
        accumulate(*row, 0);
        m_hasPrev = true;
        return;
    }

    // The first group whose value changed; on the first row 0, so every group header is placed.
    const int level = m_hasPrev ? changedLevel(*row) : 0;
    if (m_hasPrev)
        closeGroups(level);
    const int groups = int(m_def.groups.size());
    // A newPageAfter break waits for the next row, so the footer of the finished page shows the
    // group that ended there, and its header and the new page's headers show the new row.
    if (m_breakPending) {
        // The finished page's footer still shows the group that ended on it.
        m_breakPending = false;
        closePage();
        m_context = row;
        openPage();
    }
    m_context = row;
    // A group header stays with its first row.
    qreal need = m_def.details.height;
    // Every header about to open plus one detail line must fit, or the page breaks first: at y 700
    // with a bottom of 720, a 10 header and a 15 line need 25 and break.
    for (int i = level; i < groups; ++i)
        need += m_def.groups[size_t(i)].header.present ? m_def.groups[size_t(i)].header.height : 0;
    // Only when a group opens, and never on a page that is still empty.
    if (level < groups && m_y + need > bodyBottom() && m_y > m_bodyTop)
        newPage();
    for (int i = level; i < groups; ++i) {
        const Group &g = m_def.groups[size_t(i)];
        placeBand(g.header, QStringLiteral("group:%1:header").arg(g.name), row);
        // Each header placed opens its group for openPage's repeated headers.
        m_openLevels = i + 1;
    }
    // After the headers and before the detail line, so the detail band's totals include this row.
    accumulate(*row, level);
    placeBand(m_def.details, QStringLiteral("details"), row);
    // Copied: changedLevel, closeGroups and countDocument read it after the chunk has moved on.
    m_prev = *row;
    m_hasPrev = true;
}

void ReportDocument::finish()
{
    // Labels for nobody say so rather than print a blank sheet.
    if (!m_def.labels || !m_hasPrev) {
        // After records: every group closes; a page break after the last group is not wanted.
        if (m_hasPrev) {
            closeGroups(0);
            m_breakPending = false;
        } else {
            // A one-item band for a selection with no records, compiled here and dropped from
            // m_compiled before its item goes out of scope.
            Band empty;
            empty.present = true;
            empty.height = 24;
            Item note;
            note.rect = QRectF(
                0, 6, m_def.pageSize.width() - m_def.margins.left() - m_def.margins.right(), 14);
            note.text = m_request.emptyText.isEmpty() ? m_def.emptyText : m_request.emptyText;
            note.parts = templateParts(note.text);
            note.name = QStringLiteral("emptyText");
            note.font = m_def.font;
            note.font.italic = true;
            empty.items.push_back(note);
            compileBand(empty, int(m_def.groups.size()));
            // On a label sheet the note sits at the first label's place, but at least 36 points
            // from the paper's edge.
            if (m_def.labels) // a sheet of labels has no margins of its own
                emitItems(empty, QStringLiteral("empty"),
                          QPointF(std::max<qreal>(m_def.labels->left, 36),
                                  std::max<qreal>(m_def.labels->top, 36)),
                          nullptr);
            else
                placeBand(empty, QStringLiteral("empty"), nullptr);
            m_compiled.remove(&empty.items.front());
        }
        m_context = m_hasPrev ? &m_prev : nullptr;
        // The report footer shows the last row's values.
        placeBand(m_def.reportFooter, QStringLiteral("reportFooter"), m_context);
        if (m_hasPrev)
            placeSummary();
    }
    // The last page ends the last document, so closePage settles its page count.
    m_docEnding = true;
    closePage();
    m_done = true;
}

int ReportDocument::changedLevel(const Row &row) const
{
    // With groups by customer and by invoice, a new invoice of the same customer gives 1 and a new
    // customer 0; no change gives the number of groups.
    for (size_t i = 0; i < m_groupColumn.size(); ++i) {
        const int c = m_groupColumn[i];
        if (c >= 0 && !sameValue(row[size_t(c)], m_prev[size_t(c)]))
            return int(i);
    }
    return int(m_groupColumn.size());
}

void ReportDocument::closeGroups(int level)
{
    m_context = &m_prev;
    // Footers close from the innermost group out, each showing the previous row and its totals.
    for (int i = int(m_def.groups.size()) - 1; i >= level; --i) {
        const Group &g = m_def.groups[size_t(i)];
        placeBand(g.footer, QStringLiteral("group:%1:footer").arg(g.name), &m_prev);
        m_openLevels = i;
        // Resets the scopes of this group and those inside it, but never the report's last row:
        // with two groups, closing level 1 resets scope 1, closing level 0 resets 0 and 1.
        for (size_t s = size_t(i); s + 1 < m_acc.size(); ++s)
            m_acc[s].assign(m_aggregates.size(), Accumulator());
        if (g.newPageAfter)
            m_breakPending = true;
        // The end of a document group makes the next closePage settle its page count.
        if (i == m_docGroup)
            m_docEnding = true;
    }
}

void ReportDocument::accumulate(const Row &row, int level)
{
    // Adds the row to every scope of each aggregate. A per-group figure is skipped on rows that do
    // not start a new record of that group: per the group at level 1, rows of level 2 are skipped,
    // rows of level 0 or 1 count.
    for (size_t a = 0; a < m_aggregates.size(); ++a) {
        const Aggregate &agg = m_aggregates[a];
        // A per-group figure counts once, on the group's first row.
        if (agg.perLevel >= 0 && agg.perLevel < level)
            continue;
        const Value *v = agg.column >= 0 ? &row[size_t(agg.column)] : nullptr;
        // A null value is neither counted nor summed.
        if (v && std::holds_alternative<std::monostate>(*v))
            continue;
        for (auto &scope : m_acc) {
            Accumulator &acc = scope[a];
            ++acc.count;
            if (agg.kind != Item::Kind::Sum || !v)
                continue;
            // An integer adds to all three totals; for money it is taken as Money's raw value.
            if (const auto *n = std::get_if<qint64>(v)) {
                if (agg.format == Format::Money)
                    acc.money += Money::fromRaw(*n);
                acc.integer += *n;
                acc.real += double(*n);
            } else if (const auto *d = std::get_if<double>(v)) {
                if (agg.format == Format::Money)
                    acc.money += Money::fromDouble(*d).value_or(Money());
                acc.real += *d;
            }
        }
    }
}

void ReportDocument::openPage()
{
    // The new page's number is one more than the pages closed.
    m_current = Page();
    m_current.number = m_closed + 1;
    m_current.size = m_def.pageSize;
    m_current.items.reserve(m_pageItems);
    m_current.rows.reserve(m_pageRows);
    m_y = m_def.margins.top();
    // While set, {continued} prints, and only on a page after its document's first.
    m_openingPage = true;
    if (m_def.pageHeader.present) {
        emitItems(m_def.pageHeader, QStringLiteral("pageHeader"),
                  QPointF(m_def.margins.left(), m_y), m_context);
        m_y += m_def.pageHeader.height;
    }
    // The open groups' headers again on a page they run onto.
    for (int i = 0; i < m_openLevels; ++i) {
        const Group &g = m_def.groups[size_t(i)];
        // Repeated only with a row to show.
        if (g.repeatHeader && g.header.present && m_context) {
            emitItems(g.header, QStringLiteral("group:%1:header").arg(g.name),
                      QPointF(m_def.margins.left(), m_y), m_context);
            m_y += g.header.height;
        }
    }
    m_openingPage = false;
    // A band placed at bodyTop never breaks the page, however tall.
    m_bodyTop = m_y;
}

void ReportDocument::closePage()
{
    if (m_def.pageFooter.present) {
        emitItems(m_def.pageFooter, QStringLiteral("pageFooter"),
                  QPointF(m_def.margins.left(), bodyBottom()), m_context);
    }
    // Places the page footer, keeps the page, fills its document marks when the count is already
    // known, and drops old settled pages beyond KeptPages.
    const int index = m_closed++;
    m_pageItems = std::max(m_pageItems, m_current.items.size());
    m_pageRows = std::max(m_pageRows, m_current.rows.size());
    // A page laid out again replaces the one kept before.
    m_kept.insert_or_assign(index, std::move(m_current));
    m_current = Page();
    // Pages still waiting for their document's page count are never let go.
    Page &closed = m_kept[index];
    // Laid out again after its document was counted: the marks are filled at once.
    if (const auto known = m_docPages.constFind(m_docStart); known != m_docPages.cend())
        fillPageMarks(closed, m_docStart, *known); // laid out again: the count is known
    else if (closed.waitsForCount)
        m_pendingPages.push_back(index);
    // The document ends on this page: its pages are counted and the next document starts after it.
    if (m_docEnding)
        settleDocument();
    // With no page waiting, every page closed is final.
    if (m_pendingPages.empty())
        m_settled = std::max(m_settled, m_closed);
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), index), m_recent.end());
    m_recent.push_back(index);
    // Drops the least recently used pages while more than KeptPages are kept, but only settled
    // ones; pages waiting for a count stay.
    for (auto it = m_recent.begin(); int(m_recent.size()) > KeptPages && it != m_recent.end();) {
        if (*it < m_settled) {
            m_kept.erase(*it);
            it = m_recent.erase(it);
        } else {
            ++it;
        }
    }
}

// Tries to work out the current document's page count before its last page, so its pages need not
// wait. Returns true when the count was filled in; any doubt leaves it to the layout.
bool ReportDocument::countDocument()
{
    // Tried once per document, never while replaying and never before its first row.
    if (!m_countable || m_replaying || !m_hasPrev || m_countTried == m_docStart ||
        m_docPages.contains(m_docStart))
        return false;
    m_countTried = m_docStart;
    // A growing text that fits on its line adds nothing to its band, nor
    // does an empty one: the file gives the texts of the document that are
    // not surely short, and each is measured as the layout measures it.
    std::vector<ReportData::TextColumn> texts;
    for (const Item *item : m_growing) {
        // An item whose single line overflows its place grows even when short: counting is given
        // up for the report.
        if (growPad(*item) + lineHeight(*item) - item->rect.height() > 0) {
            m_countable = false;
            return false;
        }
        // For each growing item, its column and how many plain letters fit on its line.
        texts.push_back(
            {item->field, TextFitter::plainLettersThatFit(item->font, item->rect.width())});
    }
    std::optional<ReportData::GroupFacts> facts;
    try {
        // Rows and long texts of the document the last placed row belongs to; no facts turn
        // counting off for good.
        facts = ReportData::groupFacts(
            m_source->db(), m_def.query, m_filter, m_filterParams, m_def.groups.front().by,
            m_prev[size_t(m_groupColumn.front())], texts, m_request.keepGoing, m_named);
    } catch (const DbError &e) {
        rethrowNamed(e, m_request.reportFile);
    }
    if (!facts) {
        m_countable = false;
        return false;
    }
    for (size_t i = 0; i < m_growing.size(); ++i) {
        const Item &item = *m_growing[i];
        const Format format = compiled(item).format;
        // Each long text is measured as growthOf would measure it; one that grows the band leaves
        // the count to the layout.
        for (const Value &v : facts->texts[i]) {
            if (growPad(item) + textHeight(item, formatValue(v, format)) - item.rect.height() > 0)
                return false;
        }
    }
    // Fewer pages than laid out already: the rows changed since they were
    // read (another clerk's invoice), and only the layout can tell.
    const int count = pagesOfDocument(facts->rows, m_docStart == 0);
    // A count no larger than the pages already closed cannot be trusted: the layout finishes the
    // document.
    if (count <= m_closed - m_docStart)
        return false;
    fillDocumentCount(count);
    m_settled = std::max(m_settled, m_closed);
    return true;
}

// Adds the heights of one document's bands in the layout's order and breaks pages by the same
// rule, giving its page count. With rows of 0 only the report header, if any, counts.
int ReportDocument::pagesOfDocument(qint64 rows, bool first) const
{
    // The heights step(), placeBand(), openPage() and closeGroups() add up,
    // added in the same order, so that each page breaks where the layout
    // breaks it.
    const Definition &d = m_def;
    const Group &g = d.groups.front();
    const qreal bottom = bodyBottom();
    int pages = 1;
    bool groupOpen = false;
    qreal y = 0, bodyTop = 0;
    const auto openPage = [&] {
        y = d.margins.top();
        if (d.pageHeader.present)
            y += d.pageHeader.height;
        if (groupOpen && g.repeatHeader && g.header.present)
            y += g.header.height;
        bodyTop = y;
    };
    const auto place = [&](const Band &band) {
        if (!band.present)
            return;
        // The same break rule as placeBand: a band that does not fit moves to a new page unless
        // the page is empty.
        if (y + band.height > bottom && y > bodyTop) {
            ++pages;
            openPage();
        }
        y += band.height;
    };
    openPage();
    if (first)
        place(d.reportHeader);
    if (rows <= 0)
        return pages;
    // The group's header stays with its first row.
    qreal need = d.details.height;
    need += g.header.present ? g.header.height : 0;
    // The header and first row stay together, as step() keeps them.
    if (y + need > bottom && y > bodyTop) {
        ++pages;
        openPage();
    }
    place(g.header);
    groupOpen = true;
    // Every row one detail band tall, since growing texts were shown to fit on their line.
    for (qint64 row = 0; row < rows; ++row)
        place(d.details);
    place(g.footer);
    return pages;
}

// Fills the marks of a waiting page; a page without marks is left as it is.
void ReportDocument::fillPageMarks(Page &page, int docStart, int count)
{
    if (!page.waitsForCount)
        return;
    page.waitsForCount = false;
    const QString pages = QString::number(count);
    // The page's number within its document: a document starting at index 4 has page number 5 as
    // its page 1.
    const QString number = QString::number(page.number - docStart);
    for (PageItem &item : page.items) {
        item.text.replace(DocPageMark, number);
        item.text.replace(DocPagesMark, pages);
        if (!item.elided.isEmpty()) {
            item.elided.replace(DocPageMark, number);
            item.elided.replace(DocPagesMark, pages);
        }
    }
}

void ReportDocument::fillDocumentCount(int count)
{
    // Kept by the document's first page, for pages laid out again later.
    m_docPages.insert(m_docStart, count);
    for (const int index : m_pendingPages) {
        const auto it = m_kept.find(index);
        if (it != m_kept.end())
            fillPageMarks(it->second, m_docStart, count);
    }
    m_pendingPages.clear();
}

void ReportDocument::settleDocument()
{
    // The pages closed since the document began: from index 4 with 7 closed, 3 pages.
    fillDocumentCount(m_closed - m_docStart);
    m_docStart = m_closed;
    m_docEnding = false;
}

void ReportDocument::newPage()
{
    // The footer closes the page before the next opens with the headers.
    closePage();
    openPage();
}

void ReportDocument::placeBand(const Band &band, const QString &tag, const Row *row)
{
    if (!band.present)
        return;
    const auto vis = m_visibleIf.find(&band);
    // A band with visibleIf shows only with a row whose column holds a value.
    if (vis != m_visibleIf.end() && (!row || isEmptyValue((*row)[size_t(*vis)])))
        return;
    // Growth is measured first so the whole grown band fits or moves to a new page.
    const qreal growth = growthOf(band, row);
    if (m_y + band.height + growth > bodyBottom() && m_y > m_bodyTop)
        newPage();
    emitItems(band, tag, QPointF(m_def.margins.left(), m_y), row, growth);
    m_y += band.height + growth;
}

qreal ReportDocument::lineHeight(const Item &item) const
{
    return TextFitter::lineHeight(item.font);
}

qreal ReportDocument::growPad(const Item &item) const
{
    // The space above a centred line: a 20 high item with a 12 line has 4.
    return std::max<qreal>(0, (item.rect.height() - lineHeight(item)) / 2);
}

qreal ReportDocument::textHeight(const Item &item, const QString &text) const
{
    // Most texts of a growing item fit on its one line.
    if (!text.isEmpty() && !text.contains(u'\n') && !text.contains(QChar::LineSeparator) &&
        !text.contains(QChar::ParagraphSeparator) &&
        TextFitter::fitsOnOneLine(text, item.font, item.rect.width()))
        return lineHeight(item);
    // Text with line breaks, empty text, or text too wide for one line is measured wrapped.
    return wrappedHeight(text, item.font, item.rect.width());
}

// The most any growing item of the band needs beyond its own height: a 20 high item with pad 4 and
// three 12 lines needs 4 + 36 - 20 = 16.
qreal ReportDocument::growthOf(const Band &band, const Row *row) const
{
    qreal growth = 0;
    for (const Item &item : band.items) {
        if (!item.grow)
            continue;
        const QString text = itemText(item, compiled(item), row);
        growth = std::max(growth, growPad(item) + textHeight(item, text) - item.rect.height());
    }
    return growth;
}

void ReportDocument::emitItems(const Band &band, const QString &tag, QPointF origin, const Row *row,
                               qreal growth)
{
    // Items below a growing text move down with it.
    qreal growFrom = std::numeric_limits<qreal>::max();
    // Growth moves the items whose top lies at or below the highest bottom of a growing item.
    if (growth > 0) {
        for (const Item &item : band.items) {
            if (item.grow)
                growFrom = std::min(growFrom, item.rect.bottom());
        }
    }
    for (const Item &item : band.items) {
        const Compiled &c = compiled(item);
        if (!shows(item, c))
            continue;
        PageItem &p = m_current.items.emplace_back();
        p.name = item.name;
        p.band = tag;
        p.font = item.font;
        p.align = item.align;
        p.wrap = item.wrap;
        p.lineWidth = item.lineWidth;
        p.fillGray = item.fillGray;
        p.frame = item.frame;
        p.rect = item.rect.translated(origin);
        // A growing item keeps its top pad and takes all the growth; items below it move down by
        // the growth, with 0.01 of slack for rounding.
        if (item.grow) {
            // The first line sits where a one-line text of the band sits.
            p.rect.setTop(p.rect.top() + growPad(item));
            // The text of the item itself stretches by the band's growth.
            p.rect.setHeight(item.rect.height() - growPad(item) + growth);
        } else if (growth > 0 && std::min(item.rect.top(), item.rect.bottom()) >= growFrom - 0.01)
            p.rect.translate(0, growth);
        switch (item.kind) {
        case Item::Kind::Line:
            p.kind = PageItem::Kind::Line;
            break;
        case Item::Kind::Box:
            p.kind = PageItem::Kind::Box;
            break;
        case Item::Kind::Image: {
            p.kind = PageItem::Kind::Image;
            const Value v = c.column >= 0 ? (row ? (*row)[size_t(c.column)] : Value())
                            : c.global >= 0 && size_t(c.global) < m_globals.size()
                                ? m_globals[size_t(c.global)]
                                : Value();
            if (const auto *s = std::get_if<QString>(&v))
                p.text = *s;
            break;
        }
        default:
            // A fixed text was joined and fitted when compiled.
            if (c.fixed) {
                p.text = c.fixedText;
                p.font.size = c.fixedSize;
                p.elided = c.fixedElided;
                break;
            }
            p.text = itemText(item, c, row);
            // A page with document marks waits for its document's page count.
            m_current.waitsForCount = m_current.waitsForCount || c.docMarks;
            if (!p.wrap && !p.text.isEmpty()) {
                // A text wider than its place prints smaller, down to
                // MinFontSize, rather than lose its end (a name, an amount);
                // only one too wide even then ends in "...".
                TextFitter::Fit fit = TextFitter::fit(p.text, p.font, p.rect.width(), MinFontSize);
                p.font.size = fit.size;
                p.elided = std::move(fit.elided);
            }
            break;
        }
    }
    // The first row placed, for mailSubject.
    if (row && m_firstRow.empty())
        m_firstRow = *row;
    // Collection stops at two distinct addresses, which is enough for mailAddress to decline.
    if (row && m_mailColumn >= 0 && m_mailAddresses.size() < 2) {
        // A record without an address counts as one more (empty) address.
        const auto *value = std::get_if<QString>(&(*row)[size_t(m_mailColumn)]);
        const QString address = value ? value->trimmed() : QString();
        if (!m_mailAddresses.contains(address))
            m_mailAddresses << address;
    }
    // Each detail line adds its spreadsheet row to the page.
    if (tag == u"details" && row) {
        // Written out only when the report goes to a spreadsheet.
        std::vector<Value> values;
        values.reserve(m_csvColumns.size());
        for (const int column : m_csvColumns)
            values.push_back((*row)[size_t(column)]);
        m_current.rows.push_back(std::move(values));
    }
}

// The text an item shows for this row, or without one; only texts, fields and aggregates have one.
QString ReportDocument::itemText(const Item &item, const Compiled &c, const Row *row) const
{
    static const Value none;
    const auto valueOf = [&](int column, int global) -> const Value & {
        if (column >= 0)
            return row ? (*row)[size_t(column)] : none;
        if (global >= 0 && size_t(global) < m_globals.size())
            return m_globals[size_t(global)];
        return none;
    };
    switch (item.kind) {
    case Item::Kind::Text: {
        bool anyValue = false, allEmpty = true;
        // The pieces' texts first, then put together in one allocation: a
        // text value and the template's own texts are not copied on the way.
        QVarLengthArray<QString, 8> made;
        // `texts` holds pointers into `made`; each piece adds at most one made text, so this
        // reservation keeps `made` from moving.
        made.reserve(qsizetype(c.pieces.size())); // `texts` points into it
        QVarLengthArray<const QString *, 8> texts;
        qsizetype size = 0;
        const auto add = [&](const QString &text) {
            size += text.size();
            texts.push_back(&text);
        };
        const auto addMade = [&](QString text) {
            made.push_back(std::move(text));
            add(made.back());
        };
        for (const Piece &p : c.pieces) {
            if (p.special == 1) {
                addMade(QString::number(m_current.number));
            } else if (p.special == 2) {
                addMade(Dates::toText(m_request.today));
            } else if (p.special == 3) {
                add(m_request.title);
            } else if (p.special == 4) {
                add(m_request.subtitle);
            } else if (p.special == 5) {
                if (m_def.aging)
                    addMade(bucketLabel(*m_def.aging, size_t(p.bucket)));
            } else if (p.special == 6) {
                addMade(QString(DocPageMark));
            } else if (p.special == 7) {
                addMade(QString(DocPagesMark));
            } else if (p.special == 8) {
                if (m_openingPage && m_current.number - 1 > m_docStart)
                    addMade(QStringLiteral("(continued)"));
            } else if (p.special == 9) {
                addMade(Dates::toText(asOf()));
            } else if (p.special == 10) {
                if (m_def.aging)
                    addMade(m_def.aging->date.compare(u"DueDate", Qt::CaseInsensitive) == 0
                                ? QStringLiteral("due date")
                                : QStringLiteral("invoice date"));
            } else if (p.column >= 0 || p.global >= 0) {
                anyValue = true;
                const Value &v = valueOf(p.column, p.global);
                const auto *text = std::get_if<QString>(&v);
                if (text && (p.format == Format::Text || p.format == Format::Auto))
                    add(*text); // as formatValue gives it
                else
                    addMade(formatValue(v, p.format));
                // Looks at the text just added, whichever list it lives in.
                allEmpty = allEmpty && QStringView(*texts.back()).trimmed().isEmpty();
            } else {
                add(p.literal);
            }
        }
        // "{CustCity}, {CustState} {CustZip}" with nothing filled in shows nothing.
        if (anyValue && allEmpty)
            return QString();
        // A single text is returned trimmed without joining.
        if (texts.size() == 1)
            return texts.front()->trimmed();
        if (size == 0)
            return QString();
        // One allocation of the total size; the pieces are copied in and the result trimmed.
        QString out(size, Qt::Uninitialized);
        QChar *to = out.data();
        for (const QString *text : texts)
            to = std::copy(text->begin(), text->end(), to);
        return std::move(out).trimmed();
    }
    case Item::Kind::Field: {
        const Value &v = valueOf(c.column, c.global);
        // Only an integer 0 is blanked; a double 0.0 still shows.
        if (item.blankIfZero && v == Value(qint64(0)))
            return QString();
        return formatValue(v, c.format);
    }
    case Item::Kind::Sum:
    case Item::Kind::Count: {
        QString out = aggregateText(c);
        // Blanks an aggregate that prints as 0 or 0.00.
        if (item.blankIfZero && (out == u"0" || out == u"0.00"))
            return QString();
        return out;
    }
    default:
        return QString();
    }
}

// The total of the item's aggregate over its scope: a count as a whole number, a sum by its
// format.
QString ReportDocument::aggregateText(const Compiled &c) const
{
    const Aggregate &agg = m_aggregates[size_t(c.aggregate)];
    const Accumulator &acc = m_acc[size_t(c.scope)][size_t(c.aggregate)];
    if (agg.kind == Item::Kind::Count)
        return QString::number(acc.count);
    switch (c.format) {
    case Format::Money:
        return acc.money.toFixed2();
    case Format::Integer:
        return QString::number(acc.integer);
    default:
        return QString::number(acc.real, 'g', 12);
    }
}

} // namespace Report
