#pragma once

#include "data/reportdata.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Session;

namespace Report {
class ReportDocument;
}

// The report control `Report1` of the main window, used by every command
// that prints. Callers set its properties and then Action = 1, which reads
// the database, lays out the report and shows it in a preview window. The
// control keeps every property between reports: a caller that does not set
// one gets the previous report's value.
class ReportControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ReportFileName READ ReportFileName WRITE setReportFileName)
    Q_PROPERTY(QString Connect READ Connect WRITE setConnect)
    Q_PROPERTY(QString SelectionFormula READ SelectionFormula WRITE setSelectionFormula)
    Q_PROPERTY(QString WindowTitle READ WindowTitle WRITE setWindowTitle)
    Q_PROPERTY(int WindowState READ WindowState WRITE setWindowState)
    Q_PROPERTY(int Action READ Action WRITE setAction)
public:
    // session: the program's, for the writes that follow printing.
    explicit ReportControl(Session *session = nullptr, QObject *parent = nullptr);
    ~ReportControl() override;

    Session *session() const { return m_session; }

    QString ReportFileName() const { return m_reportFileName; }
    void setReportFileName(const QString &path) { m_reportFileName = path; }
    // ";PWD=password;"
    QString Connect() const { return m_connect; }
    void setConnect(const QString &connect) { m_connect = connect; }
    QString DataFiles(int index) const;
    void setDataFiles(int index, const QString &path);
    QString SelectionFormula() const { return m_selectionFormula; }
    void setSelectionFormula(const QString &formula) { m_selectionFormula = formula; }
    QString WindowTitle() const { return m_windowTitle; }
    void setWindowTitle(const QString &title) { m_windowTitle = title; }
    // 0 normal, 1 minimized, 2 maximized.
    int WindowState() const { return m_windowState; }
    void setWindowState(int state) { m_windowState = state; }
    int Action() const { return m_action; }
    // 1: produce the report and show it. A failure (missing file, bad
    // formula, database error) is told to the user in a message.
    void setAction(int action);

    // Produces the report with the current properties; true when it was
    // shown. Setting Action = 1 does this.
    bool run();
    // Whether the last report produced was shown (false after a failure
    // the user was told about), so callers mark nothing printed then.
    bool lastRunShown() const { return m_lastRunShown; }

    // The password part of a Connect text (";PWD=...;"), empty when none.
    static QString passwordOf(const QString &connect);

    // Where a produced report goes. The default opens the preview window;
    // tests install their own so no window opens.
    using ShowHandler = std::function<void(std::shared_ptr<Report::ReportDocument> doc,
                                           const QString &title, int windowState)>;
    void setShowHandler(ShowHandler handler) { m_show = std::move(handler); }
    // The day the report runs as of (aging, printed date); today when unset.
    void setToday(QDate today) { m_today = today; }
    // Whether the next reports read their whole selection before they are
    // shown (once their first page is laid out), for a caller that changes
    // the selected records right after (marking them printed); otherwise it
    // is read as pages are laid out.
    void setWholeSelection(bool whole) { m_wholeSelection = whole; }
    // The keys of every record the last report selected, when it was run
    // with its whole selection and shown; empty otherwise.
    const std::vector<ReportData::Value> &selectedKeys() const { return m_selectedKeys; }

    // What a command adds to the next report beyond the properties; every
    // command sets them afresh (ReportCommands::runReport).
    struct Options
    {
        QString subtitle;            // the period the report covers
        QDate asOf;                  // aging and payments up to this day; unset: today
        bool byDueDate = false;      // aging counts from the due date
        std::vector<int> agingEdges; // the last day of each bucket but the last
        QString emptyText;           // instead of the definition's
        bool wholeSelection = false; // see setWholeSelection
    };
    void setOptions(Options options) { m_options = std::move(options); }

    // The preview windows this control has opened and that are still open.
    QList<QWidget *> previews() const;

private:
    void showPreview(std::shared_ptr<Report::ReportDocument> doc, const QString &title, int state);

    Session *m_session = nullptr;
    QString m_reportFileName;
    QString m_connect;
    QStringList m_dataFiles;
    QString m_selectionFormula;
    QString m_windowTitle;
    int m_windowState = 0;
    int m_action = 0;
    bool m_lastRunShown = false;
    QDate m_today;
    bool m_wholeSelection = false;
    std::vector<ReportData::Value> m_selectedKeys;
    Options m_options;
    ShowHandler m_show;
    QList<QPointer<QWidget>> m_previews;
};
