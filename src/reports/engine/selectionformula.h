#pragma once

#include "data/database.h"

#include <QString>
#include <QStringList>

// A record selection formula in the report language the program writes:
//   {ARINVOICE.Paid} = No
//   {Customer.CustID}='ALY-7'
//   {ARINVOICE.InvDate} in Date(2003,01,15) to Date (2003,02,15)
// combined with and / or / not and parentheses. It becomes an SQL condition
// whose values are all bound parameters; the text itself never reaches SQL.
// Table and field names are checked against the schema, any letter case.
class SelectionFormula
{
public:
    // An empty formula: every row.
    SelectionFormula() = default;
    static SelectionFormula parse(const QString &text);

    bool isValid() const { return m_reason.isEmpty(); }
    // True when the formula selects every row (it is empty or blank).
    bool selectsAll() const { return isValid() && m_where.isEmpty(); }

    const QString &text() const { return m_text; }
    // The condition (with '?' for each value) and its values, in order.
    const QString &sqlWhere() const { return m_where; }
    const Params &params() const { return m_params; }
    // The tables the formula names, in the schema's spelling.
    const QStringList &tables() const { return m_tables; }

    // Why the formula is not valid, and the 1-based character position
    // where reading it went wrong.
    const QString &reason() const { return m_reason; }
    int position() const { return m_position; }
    // The message for the user: the formula, the place and the reason.
    QString errorMessage() const;

private:
    friend class FormulaParser;
    QString m_text;
    QString m_where;
    Params m_params;
    QStringList m_tables;
    QString m_reason;
    int m_position = 0;
};
