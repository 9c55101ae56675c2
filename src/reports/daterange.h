#pragma once

#include <QDate>
#include <QString>

// The date texts of the two "By Date" report windows, without widgets.
namespace DateRange {

enum class Check {
    Valid,       // a date in mm/dd/yy form (or an empty box, which Get Report asks for)
    Reformatted, // six digits, written with slashes: 011503 -> 01/15/03
    Invalid,     // anything else: the user is warned, the text stays
};

struct Checked
{
    Check check = Check::Valid;
    QString text; // what the box holds afterwards
};

// What a date box shows when it loses the focus.
Checked checkDateText(const QString &text, QDate today = QDate::currentDate());

// The selection of invoices dated from start to end, both days included:
// {ARINVOICE.InvDate} in Date(2003,01,15) to Date (2003,02,15)
QString selectionFormula(QDate start, QDate end);

} // namespace DateRange
