/*
 * ReportControl stores the properties that callers set and, on run(), packs them with the current
 * Options into a Report::Request. It then produces a ReportDocument under a cancellable progress
 * dialog and lays out the first page. When asked, it also reads every selected key before showing
 * the document. The result goes to the installed show handler, or else to a new ReportPreview
 * window. Opened previews are tracked through QPointer, so closed ones turn null; those still open
 * are deleted with the control.
 */
#include "reports/reportcontrol.h"

#include "data/database.h"
#include "forms_common/formutils.h"
#include "forms_common/messageservice.h"
#include "forms_common/workprogress.h"
#include "reports/engine/reportdocument.h"
#include "reports/reportpreview.h"

#include <QWidget>

ReportControl::ReportControl(Session *session, QObject *parent)
    : QObject(parent), m_session(session)
{
    setObjectName(QStringLiteral("Report1"));
}

ReportControl::~ReportControl()
{
    // A preview that has closed has a null pointer here, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(m_previews))
        delete w.data();
}

QString ReportControl::DataFiles(int index) const
{
    // An index outside the list gives an empty path rather than an error.
    return index >= 0 && index < m_dataFiles.size() ? m_dataFiles.at(index) : QString();
}

void ReportControl::setDataFiles(int index, const QString &path)
{
    if (index < 0)
        return;
    // Pads with empty entries; for example, setDataFiles(2, p) on an empty list gives ["", "", p].
    while (m_dataFiles.size() <= index)
        m_dataFiles << QString();
    m_dataFiles[index] = path;
}

void ReportControl::setAction(int action)
{
    m_action = action;
    // Any other value is only stored.
    if (action == 1)
        run();
}

QString ReportControl::passwordOf(const QString &connect)
{
    // Example: ";PWD=abc;" splits into "PWD=abc", which gives "abc". Everything after the first
    // '=' is kept, so "PWD=a=b" gives "a=b".
    const auto parts = connect.split(u';', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        // eq > 0 skips a part that starts with '='; the key is trimmed and matched in any case.
        if (eq > 0 &&
            part.left(eq).trimmed().compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return QString();
}

bool ReportControl::run()
{
    // Reset first, so any early return leaves "not shown" and no keys from an earlier run.
    m_lastRunShown = false;
    m_selectedKeys.clear();
    Report::Request request;
    request.reportFile = m_reportFileName;
    request.dataFile = DataFiles(0);
    request.password = passwordOf(m_connect);
    request.session = m_session;
    request.formula = m_selectionFormula;
    request.title = m_windowTitle;
    // When today is unset, the request keeps its own default.
    if (m_today.isValid())
        request.today = m_today;
    request.subtitle = m_options.subtitle;
    request.asOf = m_options.asOf;
    // An empty aging field leaves the choice to the request's default.
    request.agingDate = m_options.byDueDate ? QStringLiteral("DueDate") : QString();
    request.agingEdges = m_options.agingEdges;
    request.emptyText = m_options.emptyText;

    std::shared_ptr<Report::ReportDocument> doc;
    try {
        WaitCursor wait;
        WorkProgressDialog progress(QStringLiteral("Reading the data for the report..."), true,
                                    qobject_cast<QWidget *>(parent()));
        // The dialog's Cancel reaches the document through this callback; a cancel comes back as a
        // DbError of kind Cancelled.
        request.keepGoing = progress.keepGoingCallback();
        doc = Report::ReportDocument::produce(request);
        // The first page now, so a failure shows here and the preview opens on it.
        doc->page(0);
        if (m_wholeSelection)
            m_selectedKeys = doc->selectedKeys(request.keepGoing);
    } catch (const Report::ReportError &e) {
        Messages::show(e.message(), MessageService::Icon::Warning);
        return false;
    } catch (const DbError &e) {
        // The user pressed Cancel and knows.
        if (e.kind() == DbError::Kind::Cancelled)
            return false;
        Messages::showError(QStringLiteral("The report could not be produced."), e);
        return false;
    }
    if (m_show)
        m_show(doc, m_windowTitle, m_windowState);
    else
        showPreview(doc, m_windowTitle, m_windowState);
    // Set only once the document has been handed on, which is what lastRunShown reports.
    m_lastRunShown = true;
    return true;
}

void ReportControl::showPreview(std::shared_ptr<Report::ReportDocument> doc, const QString &title,
                                int state)
{
    // A window of its own, owned by the main window so it closes with it.
    auto *preview = new ReportPreview(std::move(doc), qobject_cast<QWidget *>(parent()));
    preview->setWindowTitle(title);
    // Drops the entries of previews that have closed before adding the new one.
    m_previews.removeAll(QPointer<QWidget>());
    m_previews << preview;
    if (state == 2)
        preview->showMaximized();
    else if (state == 1)
        preview->showMinimized();
    else
        preview->show();
    preview->raise();
    preview->activateWindow();
}

QList<QWidget *> ReportControl::previews() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_previews) {
        if (w)
            out << w.data();
    }
    return out;
}
