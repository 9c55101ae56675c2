#pragma once

#include "data/database.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportcontrol.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class MDIIV;
class ProgramFixture;
class ScriptedMessages;

// A small file for the report tests, written through the data layer.
// Today is 06/30/24; the invoice dates sit on the aging boundaries:
//   ALY-1  1002 05/01/24 age 60  balance  13.31 (31-60)
//          1001 06/20/24 age 10  balance  46.63 (current; 66.63 less 20.00 paid)
//   BOS-3  1007 05/30/24 age 31  balance  45.00 (31-60), printed
//          1006 05/31/24 age 30  balance 133.13 (current)
//          1005 06/01/24 paid in full
//   OBR-2  1003 03/31/24 age 91  balance 150.00 (over 90; 180.00 less 30.00 paid)
//          1004 04/01/24 age 90  balance  13.31 (61-90)
//   ZEA-4  inactive, on credit hold, no invoices
namespace ReportFixture {

// The repository's report definitions.
inline QString reportsDir()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../Reports/");
}

// A column's texts over every page laid out, top to bottom.
inline QStringList column(Report::ReportDocument &doc, const QString &name,
                          const QString &band = QString())
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out += doc.page(i)->texts(name, band);
    return out;
}

inline QDate today()
{
    return QDate(2024, 6, 30);
}

// Writes the file described above.
void insert(Database &db);

// The program's main window on fx's directory, which now holds the file
// above and the report definitions. Its Report1 runs as of today() and
// hands each report to show instead of opening a preview window.
std::unique_ptr<MDIIV> mainWindow(ProgramFixture &fx, ReportControl::ShowHandler show);

// Runs a definition of reportsDir() on the program's file as the report
// control does for a command, as of today(), and gives what it would show;
// null, with a warning that names the message the user saw, when it showed
// nothing.
std::shared_ptr<Report::ReportDocument> run(const ScriptedMessages &messages, const QString &file,
                                            const QString &formula,
                                            const ReportControl::Options &options = {});

} // namespace ReportFixture
