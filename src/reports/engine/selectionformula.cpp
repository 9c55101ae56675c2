/*
 * Turns a record selection formula into an SQL condition with bound values by recursive descent.
 * Lexer cuts the text into tokens on demand, one token ahead of the parser; FormulaParser pulls
 * them, checks each field against Schema, and builds the condition text bottom-up, pushing each
 * literal onto m_params in the order its '?' appears. Any failure, from either class, is a
 * ParseError carrying a 0-based position. SelectionFormula::parse catches it, empties the results
 * and keeps the reason with a 1-based position for errorMessage.
 */
#include "reports/engine/selectionformula.h"

#include "data/dates.h"
#include "data/money.h"
#include "data/schema.h"

#include <QDate>

#include <limits>

namespace {

struct Token
{
    // End is both the token after the last character and the default, so a Lexer at the end of its
    // text keeps returning End.
    enum Kind { End, Field, Number, String, Word, Op, LParen, RParen, Comma };
    Kind kind = End;
    QString text;  // word (lower case), operator, number text, string value
    QString table; // Field: the table as written
    QString field; // Field: the field as written
    // pos, tablePos and fieldPos are 0-based offsets into the formula text; a wrong table or field
    // name is reported at tablePos or fieldPos, so the error points at the name itself rather than
    // at the brace.
    int pos = 0;   // 0-based start
    int tablePos = 0;
    int fieldPos = 0;
};

// Thrown by Lexer and FormulaParser alike and caught only in SelectionFormula::parse, which turns
// pos into a 1-based position.
struct ParseError
{
    QString reason;
    int pos; // 0-based
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Holds a reference to the text, which must outlive it; parse gives it the SelectionFormula's own
// m_text. Tokens are read only as the parser advances, so an error late in the text is found only
// once parsing reaches it.
class Lexer
{
public:
    explicit Lexer(const QString &text) : m_s(text) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = int(m_i);
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == u'{')
            return fieldRef(t);
        if (c == u'\'')
            return string(t);
        // A minus sign directly before a digit begins a negative number, so '-5' is one Number
        // token; a minus anywhere else falls to the default case and is rejected.
        if (c.isDigit() || (c == u'-' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit()))
            return number(t);
        if (isNameStart(c)) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && isNameChar(m_s[m_i]))
                ++m_i;
            t.kind = Token::Word;
            // Words are lowered so that and, OR, Yes, Date and so on match in any letter case.
            t.text = m_s.mid(start, m_i - start).toLower();
            return t;
        }
        ++m_i;
        switch (c.unicode()) {
        case u'(':
            t.kind = Token::LParen;
            return t;
        case u')':
            t.kind = Token::RParen;
            return t;
        case u',':
            t.kind = Token::Comma;
            return t;
        case u'=':
            t.kind = Token::Op;
            t.text = QStringLiteral("=");
            return t;
        case u'<':
        case u'>':
            t.kind = Token::Op;
            t.text = c;
            // Joins '<=', '>=' and '<>'; '=>' is read as two operators, and the parser then
            // rejects the '>' where a value is expected.
            if (m_i < m_s.size() && (m_s[m_i] == u'=' || (c == u'<' && m_s[m_i] == u'>')))
                t.text += m_s[m_i++];
            return t;
        default:
            throw ParseError{QStringLiteral("the character %1 is not part of the formula language")
                                 .arg(QString(c)),
                             t.pos};
        }
    }

private:
    QString name(const char *what)
    {
        // Only plain spaces are skipped inside braces, while next() skips any white space.
        while (m_i < m_s.size() && m_s[m_i] == u' ')
            ++m_i;
        const qsizetype start = m_i;
        if (m_i >= m_s.size() || !isNameStart(m_s[m_i]))
            throw ParseError{QStringLiteral("a %1 name was expected").arg(QLatin1String(what)),
                             int(m_i)};
        while (m_i < m_s.size() && isNameChar(m_s[m_i]))
            ++m_i;
        return m_s.mid(start, m_i - start);
    }

    Token fieldRef(Token t)
    {
        ++m_i; // {
        t.kind = Token::Field;
        while (m_i < m_s.size() && m_s[m_i] == u' ')
            ++m_i;
        t.tablePos = int(m_i);
        t.table = name("table");
        // The point must follow the table name directly: '{A .B}' fails here, while a space after
        // the point is skipped by name().
        if (m_i >= m_s.size() || m_s[m_i] != u'.')
            throw ParseError{QStringLiteral("a field is written {TABLE.Field}: the point after the "
                                            "table name is missing"),
                             int(m_i)};
        ++m_i;
        t.fieldPos = int(m_i);
        t.field = name("field");
        while (m_i < m_s.size() && m_s[m_i] == u' ')
            ++m_i;
        if (m_i >= m_s.size() || m_s[m_i] != u'}')
            throw ParseError{QStringLiteral("the closing } of the field is missing"), int(m_i)};
        ++m_i;
        return t;
    }

    Token string(Token t)
    {
        ++m_i; // opening quote
        t.kind = Token::String;
        for (;;) {
            // The error points at the opening quote, not at the end of the text, so the user sees
            // which text was left open.
            if (m_i >= m_s.size())
                throw ParseError{QStringLiteral("the text is not closed with a single quote"),
                                 t.pos};
            const QChar c = m_s[m_i++];
            if (c == u'\'') {
                // A doubled quote inside the text stands for one quote.
                if (m_i < m_s.size() && m_s[m_i] == u'\'') {
                    t.text += u'\'';
                    ++m_i;
                    continue;
                }
                return t;
            }
            t.text += c;
        }
    }

    Token number(Token t)
    {
        const qsizetype start = m_i;
        if (m_s[m_i] == u'-')
            ++m_i;
        while (m_i < m_s.size() && m_s[m_i].isDigit())
            ++m_i;
        // A fraction is read only when a digit follows the point: '1.25' is one number, while '1.'
        // stops before the point, which next() then rejects.
        if (m_i + 1 < m_s.size() && m_s[m_i] == u'.' && m_s[m_i + 1].isDigit()) {
            ++m_i;
            while (m_i < m_s.size() && m_s[m_i].isDigit())
                ++m_i;
        }
        t.kind = Token::Number;
        t.text = m_s.mid(start, m_i - start);
        return t;
    }

    const QString &m_s;
    qsizetype m_i = 0;
};

} // namespace

class FormulaParser
{
public:
    explicit FormulaParser(const QString &text) : m_lexer(text) { advance(); }

    void run(SelectionFormula &out)
    {
        // Precedence comes from the call chain: or binds loosest, then and, then not; 'A or B and
        // C' becomes (A OR (B AND C)).
        QString where = orExpr();
        // Anything left over means two conditions stand side by side without and/or, as in
        // '{A.B}=1 {A.C}=2', which fails at the second brace.
        if (m_tok.kind != Token::End)
            throw ParseError{QStringLiteral("\"and\" or \"or\" was expected here"), m_tok.pos};
        out.m_where = where;
        out.m_params = std::move(m_params);
        out.m_tables = std::move(m_tables);
    }

private:
    void advance() { m_tok = m_lexer.next(); }
    bool isWord(const char *w) const
    {
        return m_tok.kind == Token::Word && m_tok.text == QLatin1String(w);
    }
    void expect(Token::Kind kind, const char *what)
    {
        if (m_tok.kind != kind)
            throw ParseError{QStringLiteral("%1 was expected here").arg(QLatin1String(what)),
                             m_tok.pos};
        advance();
    }

    QString orExpr()
    {
        QString left = andExpr();
        while (isWord("or")) {
            advance();
            // Each pair is wrapped in parentheses, so the generated SQL never depends on SQL's own
            // precedence.
            left = QStringLiteral("(%1 OR %2)").arg(left, andExpr());
        }
        return left;
    }

    QString andExpr()
    {
        QString left = notExpr();
        while (isWord("and")) {
            advance();
            left = QStringLiteral("(%1 AND %2)").arg(left, notExpr());
        }
        return left;
    }

    QString notExpr()
    {
        if (isWord("not")) {
            advance();
            return QStringLiteral("(NOT %1)").arg(notExpr());
        }
        if (m_tok.kind == Token::LParen) {
            advance();
            QString inner = orExpr();
            expect(Token::RParen, "\")\"");
            // No parentheses are added here: the inner text already has them whenever it combines
            // more than one comparison.
            return inner;
        }
        return comparison();
    }

    QString comparison()
    {
        if (m_tok.kind != Token::Field)
            throw ParseError{
                m_tok.kind == Token::End
                    ? QStringLiteral("the formula ends where a field such as "
                                     "{ARINVOICE.Paid} was expected")
                    : QStringLiteral("a field such as {ARINVOICE.Paid} was expected here"),
                m_tok.pos};
        // The column is built from the schema's spelling of table and field, never from what the
        // user typed.
        const Schema::Table *table = Schema::findTable(m_tok.table);
        if (!table)
            throw ParseError{QStringLiteral("there is no table named %1").arg(m_tok.table),
                             m_tok.tablePos};
        const Schema::Field *field = Schema::findField(*table, m_tok.field);
        if (!field)
            throw ParseError{
                QStringLiteral("the table %1 has no field named %2").arg(table->name, m_tok.field),
                m_tok.fieldPos};
        // Each table is listed once, in the order the formula first names it.
        if (!m_tables.contains(table->name))
            m_tables << table->name;
        const QString column = table->name + u'.' + field->name;
        const QString shown = u'{' + table->name + u'.' + field->name + u'}';
        advance();

        if (isWord("in")) {
            if (field->type == Schema::FieldType::YesNo)
                throw ParseError{
                    QStringLiteral("the Yes/No field %1 cannot take a range").arg(shown),
                    m_tok.pos};
            advance();
            m_params.push_back(value(*field, shown));
            if (!isWord("to"))
                throw ParseError{QStringLiteral("\"to\" was expected here"), m_tok.pos};
            advance();
            m_params.push_back(value(*field, shown));
            // Both bounds are bound in order, low then high, matching the two '?' in BETWEEN.
            return QStringLiteral("(%1 BETWEEN ? AND ?)").arg(column);
        }
        if (m_tok.kind != Token::Op)
            throw ParseError{
                QStringLiteral("a comparison (=, <>, <, >, <=, >=) or \"in\" was expected after %1")
                    .arg(shown),
                m_tok.pos};
        const QString op = m_tok.text;
        const int opPos = m_tok.pos;
        // op is one of =, <, >, <=, >=, <>, the only operator texts the lexer yields, so it is put
        // into the SQL text as written.
        if (field->type == Schema::FieldType::YesNo && op != u"=" && op != u"<>")
            throw ParseError{
                QStringLiteral("the Yes/No field %1 compares only with = or <>").arg(shown), opPos};
        advance();
        m_params.push_back(value(*field, shown));
        return QStringLiteral("%1 %2 ?").arg(column, op);
    }

    // One literal of the field's type, as a bound value.
    SqlValue value(const Schema::Field &field, const QString &shown)
    {
        using FT = Schema::FieldType;
        // The token is copied before any advance(), so the value and any error position come from
        // the literal itself.
        const Token t = m_tok;
        switch (field.type) {
        case FT::Text:
            if (t.kind != Token::String)
                throw ParseError{
                    QStringLiteral("the text field %1 compares with a text in single quotes")
                        .arg(shown),
                    t.pos};
            advance();
            return SqlValue(t.text);
        case FT::YesNo:
            if (t.kind == Token::Word) {
                if (t.text == u"yes" || t.text == u"true") {
                    advance();
                    return SqlValue(true);
                }
                if (t.text == u"no" || t.text == u"false") {
                    advance();
                    return SqlValue(false);
                }
            }
            throw ParseError{
                QStringLiteral("the Yes/No field %1 compares with Yes, No, True or False")
                    .arg(shown),
                t.pos};
        case FT::Date:
            return date(shown);
        case FT::Long:
        case FT::Integer: {
            bool ok = false;
            const qint64 n = t.kind == Token::Number ? t.text.toLongLong(&ok) : 0;
            if (t.kind != Token::Number || !ok || t.text.contains(u'.'))
                throw ParseError{
                    QStringLiteral("the field %1 compares with a whole number").arg(shown), t.pos};
            // Example: for an Integer field 40000 is past 32767 and rejected while -32768 is the
            // lowest accepted; a Long field allows the qint32 range. A number with a point is
            // refused as not whole.
            const qint64 limit = field.type == FT::Long ? std::numeric_limits<qint32>::max()
                                                        : std::numeric_limits<qint16>::max();
            if (n > limit || n < -limit - 1)
                throw ParseError{QStringLiteral("the number %1 is too large for the field %2")
                                     .arg(t.text, shown),
                                 t.pos};
            advance();
            return SqlValue(n);
        }
        case FT::Currency: {
            // The number's text goes to Money::parse; no result, or a token that is not a number,
            // is reported at the literal.
            const auto m = t.kind == Token::Number ? Money::parse(t.text) : std::nullopt;
            if (!m)
                throw ParseError{QStringLiteral("the field %1 compares with an amount").arg(shown),
                                 t.pos};
            advance();
            return SqlValue(*m);
        }
        case FT::Double: {
            bool ok = false;
            const double d = t.kind == Token::Number ? t.text.toDouble(&ok) : 0.0;
            if (!ok)
                throw ParseError{QStringLiteral("the field %1 compares with a number").arg(shown),
                                 t.pos};
            advance();
            return SqlValue(d);
        }
        }
        throw ParseError{QStringLiteral("the field %1 cannot be compared").arg(shown), t.pos};
    }

    // Date(yyyy,mm,dd), a blank allowed before the parenthesis.
    SqlValue date(const QString &shown)
    {
        const int start = m_tok.pos;
        if (!isWord("date"))
            throw ParseError{
                QStringLiteral("the date field %1 compares with a date written Date(yyyy,mm,dd)")
                    .arg(shown),
                start};
        advance();
        expect(Token::LParen, "\"(\"");
        // Each part must be a single Number token; toInt refuses '2003.5', and '01' reads as 1.
        int parts[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                expect(Token::Comma, "\",\"");
            bool ok = false;
            parts[i] = m_tok.kind == Token::Number ? m_tok.text.toInt(&ok) : 0;
            if (!ok)
                throw ParseError{QStringLiteral("a whole number was expected in the date"),
                                 m_tok.pos};
            advance();
        }
        expect(Token::RParen, "\")\"");
        const QDate d(parts[0], parts[1], parts[2]);
        // QDate checks the day against the month and year, so Date(2003,02,30) fails; years below
        // 1 are refused as well.
        if (!d.isValid() || parts[0] < 1)
            throw ParseError{QStringLiteral("Date(%1,%2,%3) is not a date")
                                 .arg(parts[0])
                                 .arg(parts[1])
                                 .arg(parts[2]),
                             start};
        // Dates are bound as text in the form Dates::toIso gives.
        return SqlValue(Dates::toIso(d));
    }

    Lexer m_lexer;
    Token m_tok;
    Params m_params;
    QStringList m_tables;
};

SelectionFormula SelectionFormula::parse(const QString &text)
{
    SelectionFormula f;
    f.m_text = text;
    // A blank formula is valid and leaves m_where empty, which selectsAll reads as every row.
    if (text.trimmed().isEmpty())
        return f;
    try {
        FormulaParser parser(f.m_text);
        parser.run(f);
    } catch (const ParseError &e) {
        // On any error sqlWhere, params and tables are all empty, so no partial condition is ever
        // kept with an invalid formula.
        f.m_where.clear();
        f.m_params.clear();
        f.m_tables.clear();
        f.m_reason = e.reason;
        // An error at the first character becomes position 1.
        f.m_position = e.pos + 1;
    }
    return f;
}

QString SelectionFormula::errorMessage() const
{
    if (isValid())
        return QString();
    // Example: for a formula ending right after '=', the error lies at its end, rest is empty and
    // the message says 'at its end'; otherwise at most 30 characters from the error on are quoted.
    const QString rest = m_text.mid(m_position - 1).trimmed();
    const QString near = rest.isEmpty() ? QStringLiteral("at its end")
                                        : QStringLiteral("near \"%1\"").arg(rest.left(30));
    // One arg() call: a % in the formula text is not read as a place marker.
    return QStringLiteral("The selection formula %1 is not valid at position %2 (%3): %4.")
        .arg(m_text, QString::number(m_position), near, m_reason);
}
