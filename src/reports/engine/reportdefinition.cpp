/*
 * Reads report definitions from JSON files into Definition values and caches them per path.
 * loadSharedDefinition reads the file's bytes with POSIX calls into a per-thread buffer, using
 * QFile only to explain a failure. It returns the cached definition when the bytes equal those
 * parsed before, and otherwise parses them through parseDefinition. The parsing helpers throw
 * FileProblem with a message about the place in the file; band adds the item's position, and
 * parseDefinition turns the message into a ReportError naming the file. The mutex guards only the
 * cache lookup and the insert, so parsing runs unlocked.
 */
#include "reports/engine/reportdefinition.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Report {

namespace {

// A problem inside the file; the caller adds the file's name.
struct FileProblem
{
    QString what;
};

// Unwinds out of any depth of parsing; band catches it to add the item's place, and
// parseDefinition catches it to add the file's name.
[[noreturn]] void problem(const QString &what)
{
    throw FileProblem{what};
}

// A missing key gives the fallback, but a key that is present with any other JSON type, null
// included, is an error rather than being ignored.
qreal number(const QJsonObject &o, const char *key, qreal fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        problem(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return v.toDouble();
}

// An array is joined with single spaces, so ["SELECT a", "FROM t"] gives "SELECT a FROM t", and
// non-string entries become empty strings. Any other type, null included, is an error.
QString text(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (v.isString())
        return v.toString();
    // Long SQL reads better as a list of lines.
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue &p : v.toArray())
            parts << p.toString();
        return parts.join(u' ');
    }
    // problem never returns, so no value is needed after it.
    problem(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
}

bool flag(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        problem(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

// Names are matched after lowercasing, so "Money" works; an absent format reads as the empty
// string and so gives Auto. Any other name fails.
Format format(const QString &name)
{
    static const QHash<QString, Format> formats{
        {QStringLiteral(""), Format::Auto},         {QStringLiteral("auto"), Format::Auto},
        {QStringLiteral("text"), Format::Text},     {QStringLiteral("money"), Format::Money},
        {QStringLiteral("date"), Format::Date},     {QStringLiteral("integer"), Format::Integer},
        {QStringLiteral("number"), Format::Number}, {QStringLiteral("yesno"), Format::YesNo},
    };
    const auto it = formats.find(name.toLower());
    if (it == formats.end())
        problem(QStringLiteral("the format \"%1\" is not known").arg(name));
    return *it;
}

// Keys inside a "font" object are read first and then the same keys set directly on o, so a direct
// key wins: {"font":{"size":9},"size":11} gives 11. A missing or non-object "font" reads as empty,
// and every key not given keeps the value from base.
Font font(const QJsonObject &o, const Font &base)
{
    Font f = base;
    const QJsonObject inner = o.value(QLatin1String("font")).toObject();
    for (const QJsonObject *src : {&inner, &o}) {
        f.family = text(*src, "family", f.family);
        f.size = number(*src, "size", f.size);
        f.bold = flag(*src, "bold", f.bold);
        f.italic = flag(*src, "italic", f.italic);
    }
    return f;
}

// Builds one band item from its JSON object; when "type" is absent the item is text.
Item item(const QJsonObject &o, const Font &base)
{
    static const QHash<QString, Item::Kind> kinds{
        {QStringLiteral("text"), Item::Kind::Text},   {QStringLiteral("field"), Item::Kind::Field},
        {QStringLiteral("sum"), Item::Kind::Sum},     {QStringLiteral("count"), Item::Kind::Count},
        {QStringLiteral("line"), Item::Kind::Line},   {QStringLiteral("box"), Item::Kind::Box},
        {QStringLiteral("image"), Item::Kind::Image},
    };
    const QString type = text(o, "type", QStringLiteral("text"));
    if (!kinds.contains(type))
        problem(QStringLiteral("the item type \"%1\" is not known").arg(type));
    Item it;
    it.kind = kinds.value(type);
    const qreal x = number(o, "x", 0), y = number(o, "y", 0);
    // A line runs from (x, y) to (x2, y2), where x2 defaults to x + w and y2 to y, so
    // {"x":10,"w":50} is a horizontal line ending at x 60. Every other kind is a box of w by h,
    // 100 by 12 by default.
    if (it.kind == Item::Kind::Line) {
        const qreal w = number(o, "w", 0);
        it.rect = QRectF(QPointF(x, y), QPointF(number(o, "x2", x + w), number(o, "y2", y)));
    } else {
        it.rect = QRectF(x, y, number(o, "w", 100), number(o, "h", 12));
    }
    it.text = text(o, "text");
    // The text is split into literal and {name} parts once, at load time.
    it.parts = templateParts(it.text);
    it.field = text(o, "field");
    it.per = text(o, "per");
    // An item with only a "field" is named after that field.
    it.name = text(o, "name", it.field);
    it.format = format(text(o, "format"));
    it.font = font(o, base);
    const QString align = text(o, "align", QStringLiteral("left"));
    if (align == u"left")
        it.align = Qt::AlignLeft | Qt::AlignVCenter;
    else if (align == u"right")
        it.align = Qt::AlignRight | Qt::AlignVCenter;
    else if (align == u"center")
        it.align = Qt::AlignHCenter | Qt::AlignVCenter;
    else
        problem(QStringLiteral("the alignment \"%1\" is not left, right or center").arg(align));
    it.grow = flag(o, "grow", false);
    it.fit = flag(o, "fit", false);
    // grow forces wrap; wrapped text keeps its horizontal alignment but is placed at the top
    // instead of centred vertically.
    it.wrap = flag(o, "wrap", false) || it.grow;
    if (it.wrap)
        it.align = (it.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    it.blankIfZero = flag(o, "blankIfZero", false);
    it.lineWidth = number(o, "lineWidth", 0.5);
    // A fractional fill is truncated toward zero; it is -1 when absent.
    it.fillGray = int(number(o, "fill", -1));
    it.frame = flag(o, "frame", true);
    if (o.contains(QLatin1String("showIf"))) {
        const QJsonObject c = o.value(QLatin1String("showIf")).toObject();
        // A condition with a "sum" key is a sum condition; anything else is read as a count whose
        // field comes from "count". A non-object "showIf" reads as empty and then fails the "is"
        // check.
        it.showIf.kind = c.contains(QLatin1String("sum")) ? Item::Kind::Sum : Item::Kind::Count;
        it.showIf.field = text(c, it.showIf.kind == Item::Kind::Sum ? "sum" : "count");
        it.showIf.per = text(c, "per");
        it.showIf.is = text(c, "is");
        static const QStringList known{QStringLiteral("positive"), QStringLiteral("notPositive"),
                                       QStringLiteral("one"), QStringLiteral("notOne")};
        if (!known.contains(it.showIf.is))
            problem(QStringLiteral("\"showIf\" needs \"is\": positive, notPositive, one or "
                                   "notOne"));
    }
    // Text, count, line and box items may go without a field; field, sum and image items need one.
    if ((it.kind == Item::Kind::Field || it.kind == Item::Kind::Sum ||
         it.kind == Item::Kind::Image) &&
        it.field.isEmpty())
        problem(QStringLiteral("a %1 item needs a \"field\"").arg(type));
    return it;
}

// An absent key gives a Band left as default-constructed, with present unset. A band that is
// present defaults to 14 points high.
Band band(const QJsonObject &parent, const char *key, const Font &base)
{
    Band b;
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined())
        return b;
    if (!v.isObject())
        problem(QStringLiteral("the band \"%1\" must be an object").arg(QLatin1String(key)));
    const QJsonObject o = v.toObject();
    b.present = true;
    b.height = number(o, "height", 14);
    b.visibleIf = text(o, "visibleIf");
    const QJsonArray items = o.value(QLatin1String("items")).toArray();
    // Item problems are reported with a 1-based position, such as "in the band "details", item 3:
    // ...".
    for (int i = 0; i < items.size(); ++i) {
        try {
            b.items.push_back(item(items.at(i).toObject(), base));
        } catch (const FileProblem &p) {
            problem(QStringLiteral("in the band \"%1\", item %2: %3")
                        .arg(QLatin1String(key), QString::number(i + 1), p.what));
        }
    }
    return b;
}

// Defaults to Letter at 612 by 792 points. A two-number array sets the size outright, and a value
// that is not a string reads as "Letter" through toString's fallback. "landscape" swaps the sides,
// turning A4 into 841.89 by 595.28; any other orientation keeps portrait.
QSizeF pageSize(const QJsonObject &page)
{
    const QJsonValue size = page.value(QLatin1String("size"));
    QSizeF s(612, 792);
    if (size.isArray() && size.toArray().size() == 2)
        s = QSizeF(size.toArray().at(0).toDouble(), size.toArray().at(1).toDouble());
    else if (size.toString(QStringLiteral("Letter")) == u"A4")
        s = QSizeF(595.28, 841.89);
    else if (size.toString(QStringLiteral("Letter")) != u"Letter")
        problem(QStringLiteral("the page size must be \"Letter\", \"A4\" or [width, height]"));
    if (text(page, "orientation", QStringLiteral("portrait")) == u"landscape")
        s.transpose();
    return s;
}

// Each section is checked as it is read, so the first problem met is the one reported; the details
// band and the room on the page are checked last.
Definition parse(const QJsonObject &root, const QString &path)
{
    Definition d;
    d.path = path;
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    d.pageSize = pageSize(page);
    // Margins are taken only from an array of exactly four values, which QMarginsF reads as left,
    // top, right and bottom; anything else keeps the Definition's default.
    const QJsonArray m = page.value(QLatin1String("margins")).toArray();
    if (m.size() == 4)
        d.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    // Root-level font keys change the default font before any band is read, so every item inherits
    // them.
    d.font = font(root, d.font);

    const QJsonObject q = root.value(QLatin1String("query")).toObject();
    d.query.select = text(q, "select");
    d.query.from = text(q, "from");
    d.query.masterFrom = text(q, "masterFrom");
    d.query.where = text(q, "where");
    d.query.orderBy = text(q, "orderBy");
    d.query.detailOrder = text(q, "detailOrder");
    d.query.key = text(q, "key");
    if (d.query.select.isEmpty() || d.query.from.isEmpty() || d.query.key.isEmpty())
        problem(QStringLiteral("the query needs \"select\", \"from\" and \"key\""));

    const QJsonObject globals = root.value(QLatin1String("globals")).toObject();
    d.globalsSelect = text(globals, "select");
    d.globalsFrom = text(globals, "from");

    const QJsonObject columns = root.value(QLatin1String("columns")).toObject();
    // Column names are stored lowercased.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        d.columnFormats.insert(it.key().toLower(), format(it.value().toString()));

    if (root.contains(QLatin1String("aging"))) {
        const QJsonObject a = root.value(QLatin1String("aging")).toObject();
        Aging aging;
        aging.date = text(a, "date");
        aging.amount = text(a, "amount");
        // Each bucket's name also becomes a money column; "to" defaults to -1.
        for (const QJsonValue &b : a.value(QLatin1String("buckets")).toArray()) {
            const QJsonObject bo = b.toObject();
            aging.buckets.push_back(
                {text(bo, "name"), int(number(bo, "from", 0)), int(number(bo, "to", -1))});
            d.columnFormats.insert(aging.buckets.back().name.toLower(), Format::Money);
        }
        // Buckets are added before this check, so an aging section with no buckets fails here.
        if (aging.date.isEmpty() || aging.amount.isEmpty() || aging.buckets.empty())
            problem(QStringLiteral("the aging needs \"date\", \"amount\" and \"buckets\""));
        d.aging = aging;
    }

    if (root.contains(QLatin1String("labels"))) {
        const QJsonObject l = root.value(QLatin1String("labels")).toObject();
        Labels labels;
        labels.across = int(number(l, "across", 3));
        labels.down = int(number(l, "down", 10));
        labels.left = number(l, "left", 0);
        labels.top = number(l, "top", 0);
        labels.width = number(l, "width", 189);
        labels.height = number(l, "height", 72);
        labels.hgap = number(l, "hgap", 0);
        labels.vgap = number(l, "vgap", 0);
        // across and down are truncated to int first, so 0.5 counts as 0 and fails.
        if (labels.across < 1 || labels.down < 1)
            problem(QStringLiteral("labels need at least one across and one down"));
        d.labels = labels;
    }

    d.reportHeader = band(root, "reportHeader", d.font);
    d.pageHeader = band(root, "pageHeader", d.font);
    d.details = band(root, "details", d.font);
    d.pageFooter = band(root, "pageFooter", d.font);
    d.reportFooter = band(root, "reportFooter", d.font);
    d.emptyText = text(root, "emptyText", d.emptyText);
    const QJsonObject mail = root.value(QLatin1String("mail")).toObject();
    d.mailTo = text(mail, "to");
    d.mailSubject = text(mail, "subject");

    for (const QJsonValue &gv : root.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = gv.toObject();
        Group group;
        group.name = text(g, "name");
        group.by = text(g, "by");
        if (group.name.isEmpty() || group.by.isEmpty())
            problem(QStringLiteral("a group needs a \"name\" and a \"by\" column"));
        group.header = band(g, "header", d.font);
        group.footer = band(g, "footer", d.font);
        group.newPageAfter = flag(g, "newPageAfter", false);
        group.repeatHeader = flag(g, "repeatHeader", false);
        d.groups.push_back(group);
    }
    if (root.contains(QLatin1String("summary"))) {
        const QJsonObject sm = root.value(QLatin1String("summary")).toObject();
        d.summary.present = true;
        d.summary.select = text(sm, "select");
        d.summary.from = text(sm, "from");
        d.summary.key = text(sm, "key");
        d.summary.groupBy = text(sm, "groupBy");
        d.summary.orderBy = text(sm, "orderBy");
        const QJsonObject sc = sm.value(QLatin1String("columns")).toObject();
        for (auto it = sc.begin(); it != sc.end(); ++it)
            d.summary.columnFormats.insert(it.key().toLower(), format(it.value().toString()));
        d.summary.header = band(sm, "header", d.font);
        d.summary.details = band(sm, "details", d.font);
        if (d.summary.select.isEmpty() || d.summary.from.isEmpty() || d.summary.key.isEmpty() ||
            !d.summary.details.present)
            problem(QStringLiteral("the summary needs \"select\", \"from\", \"key\" and "
                                   "\"details\""));
    }
    if (!d.details.present)
        problem(QStringLiteral("the \"details\" band is missing"));
    // The height left for rows between the margins, the page header and the page footer: Letter
    // with 36-point margins and 20-point header and footer leaves 792 - 72 - 40 = 680. Label
    // layouts skip this check.
    const qreal body = d.pageSize.height() - d.margins.top() - d.margins.bottom() -
                       d.pageHeader.height - d.pageFooter.height;
    if (!d.labels && body < d.details.height)
        problem(QStringLiteral("the page leaves no room for the details"));
    return d;
}

// Counts the newlines before the byte offset, so an offset on the first line gives 1.
int lineOf(const QByteArray &bytes, int offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
}

// The definitions read so far, by the name they were asked for, with the
// bytes they were read from: a report run again (each preview, each invoice
// printed) does not parse its file again unless the file changed.
struct CachedDefinition
{
    QByteArray bytes;
    std::shared_ptr<const Definition> definition;
};

// A definition file's bytes, read with the system's own calls into a
// buffer the thread keeps: a report run again reads its file without
// allocating and compares it with what it read before.
class FileBytes
{
public:
    // False when the file does not open or read.
    bool read(const QByteArray &name)
    {
        // Reset first so a failed read leaves an empty view.
        m_size = 0;
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = true;
        for (;;) {
            // The buffer doubles from 16384 bytes only when it is full and never shrinks, so later
            // reads of files no larger than the biggest seen so far allocate nothing.
            if (m_size == m_buffer.size())
                m_buffer.resize(std::max<size_t>(16384, m_buffer.size() * 2));
            const ssize_t n = ::read(fd, m_buffer.data() + m_size, m_buffer.size() - m_size);
            if (n > 0) {
                m_size += size_t(n);
            } else if (n == 0 || errno != EINTR) {
                ok = n == 0;
                break;
            }
        }
        ::close(fd);
        return ok;
    }
    void assign(const QByteArray &bytes)
    {
        m_buffer.assign(bytes.begin(), bytes.end());
        m_size = m_buffer.size();
    }
    QByteArrayView view() const { return QByteArrayView(m_buffer.data(), qsizetype(m_size)); }

private:
    std::vector<char> m_buffer;
    size_t m_size = 0;
};

// A JSON syntax error reports the line of the offset where parsing stopped, counted from 1.
Definition parseDefinition(const QByteArray &bytes, const QString &shown, const QString &path)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw ReportError(
            QStringLiteral("The report file %1 is not a valid report definition: "
                           "line %2: %3.")
                .arg(shown, QString::number(lineOf(bytes, error.offset)), error.errorString()));
    }
    if (!doc.isObject())
        throw ReportError(
            QStringLiteral("The report file %1 is not a valid report definition.").arg(shown));
    try {
        return parse(doc.object(), path);
    } catch (const FileProblem &p) {
        throw ReportError(QStringLiteral("The report file %1 is not a valid report definition: %2.")
                              .arg(shown, p.what));
    }
}
} // namespace

std::vector<Item::Part> templateParts(const QString &text)
{
    // A marker is an identifier in braces; any other braces stay literal. "Total: {sum} due" gives
    // the literal "Total: ", the field "sum" and the literal " due". A part with empty text names
    // a field.
    static const QRegularExpression marker(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    std::vector<Item::Part> parts;
    qsizetype at = 0;
    for (auto m = marker.globalMatch(text); m.hasNext();) {
        const auto found = m.next();
        if (found.capturedStart() > at)
            parts.push_back({text.mid(at, found.capturedStart() - at), QString()});
        parts.push_back({QString(), found.captured(1)});
        at = found.capturedEnd();
    }
    if (at < text.size())
        parts.push_back({text.mid(at), QString()});
    return parts;
}

std::shared_ptr<const Definition> loadSharedDefinition(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, CachedDefinition> cache;
    // One buffer per thread, so reading needs no lock and each run on a thread reuses its
    // allocation.
    thread_local FileBytes bytes;
    // When the POSIX read fails, QFile opens the file again to tell a missing file from an
    // unreadable one; if QFile succeeds, its bytes are used instead.
    if (!bytes.read(QFile::encodeName(path))) {
        // QFile says why.
        const QString shown = QDir::toNativeSeparators(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (!file.exists())
                throw ReportError(
                    QStringLiteral("The report file %1 could not be found.").arg(shown));
            throw ReportError(QStringLiteral("The report file %1 could not be opened: %2.")
                                  .arg(shown, file.errorString()));
        }
        bytes.assign(file.readAll());
    }
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(path);
        // The whole content is compared rather than any timestamp, so a changed file is parsed
        // again and an unchanged one is not.
        if (it != cache.cend() && it->bytes == bytes.view())
            return it->definition;
    }
    // A copy taken out of the thread's buffer, because the cache keeps these bytes past this
    // thread's next read.
    const QByteArray read = bytes.view().toByteArray();
    auto d = std::make_shared<const Definition>(
        parseDefinition(read, QDir::toNativeSeparators(path), path));
    // Two threads loading the same changed file may both parse it; the last insert replaces the
    // other.
    QMutexLocker lock(&mutex);
    cache.insert(path, {read, d});
    return d;
}

Definition loadDefinition(const QString &path)
{
    // Returns a copy of the shared definition, so a caller can change it without touching the
    // cache.
    return *loadSharedDefinition(path);
}

} // namespace Report
