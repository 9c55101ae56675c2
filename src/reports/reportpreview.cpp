/*
 * Shows a ReportDocument one page at a time, asking the document to lay pages out only as they are
 * needed. showPage clamps the requested page and lays out one page ahead. refresh renders the
 * current page at the dpi of the chosen zoom. updatePageLabel then sets the page box range, the
 * count text and which navigation buttons are enabled. The toolbar commands print, export PDF or
 * CSV, and mail. They go through the file choosers, print dialog and mail launcher held in
 * function members set by the constructor. A DbError while reading further becomes a message, and
 * the pages already laid out stay viewable.
 */
#include "reports/reportpreview.h"

#include "data/database.h"
#include "forms_common/accessibility.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/keyboard.h"
#include "forms_common/messageservice.h"
#include "forms_common/workprogress.h"
#include "reports/engine/reportcsv.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportrender.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

ReportPreview::ReportPreview(std::shared_ptr<Report::ReportDocument> doc, QWidget *parent)
    : QWidget(parent, Qt::Window), m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("ReportPreview"));
    // Closing deletes the window, which turns ReportControl's QPointer to it null.
    setAttribute(Qt::WA_DeleteOnClose);
    applyStandardWindow(this);
    setWindowTitle(m_doc->title());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(m_bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    // Keeps the page centred across the width and against the top when the window is wider or
    // taller than the page.
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The label holds the rendered page as a pixmap; refresh replaces it.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAccessibleName(QStringLiteral("Report page"));
    m_view->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    // The holder's margins leave a dark border around the page and room for its shadow.
    holderLayout->setContentsMargins(16, 16, 16, 16);
    holderLayout->addWidget(m_view, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *shadow = new QGraphicsDropShadowEffect(m_view);
    shadow->setBlurRadius(12);
    shadow->setOffset(2, 2);
    m_view->setGraphicsEffect(shadow);
    m_scroll->setWidget(holder);
    m_scroll->setWidgetResizable(true);
    layout->addWidget(m_scroll, 1);

    // Offers the document title, or "Report" when it is empty, plus ".pdf" in the Documents
    // folder. An empty result means the user cancelled, and exportTo then does nothing.
    m_chooseFile = [this] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString name =
            (m_doc->title().isEmpty() ? QStringLiteral("Report") : m_doc->title()) +
            QStringLiteral(".pdf");
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export PDF"),
                                            QDir(dir).filePath(name),
                                            QStringLiteral("PDF Files (*.pdf)"));
    };
    m_chooseCsv = [this] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString name =
            (m_doc->title().isEmpty() ? QStringLiteral("Report") : m_doc->title()) +
            QStringLiteral(".csv");
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                            QDir(dir).filePath(name),
                                            QStringLiteral("CSV Files (*.csv)"));
    };
    m_mail = [this](const QStringList &arguments) {
        // An empty path means xdg-email is not on the search path; false makes the caller tell the
        // user where the file was saved.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        if (program.isEmpty())
            return false;
        // The desktop's mail program opens a new message; whether that worked
        // is known only when xdg-email ends.
        auto *process = new QProcess(this);
        const auto failed = [] {
            Messages::show(QStringLiteral("The mail program could not be started. Please "
                                          "check that an e-mail program is set up on this "
                                          "computer, or use Export PDF... and attach the "
                                          "file to a message yourself."),
                           MessageService::Icon::Warning);
        };
        connect(process, &QProcess::finished, this,
                [process, failed](int code, QProcess::ExitStatus st) {
                    process->deleteLater();
                    if (st != QProcess::NormalExit || code != 0)
                        failed();
                });
        connect(process, &QProcess::errorOccurred, this,
                [process, failed](QProcess::ProcessError e) {
                    // Only a failure to start is handled here, because in that case QProcess does
                    // not emit finished.
                    if (e == QProcess::FailedToStart) {
                        process->deleteLater();
                        failed();
                    }
                });
        process->start(program, arguments);
        return true;
    };
    m_printDialog = [this](QPrinter &printer, int &from, int &to) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print"));
        // Until every page is laid out, the real count is unknown, so the range is left open up to
        // 9999.
        dialog.setMinMax(1, m_doc->isComplete() ? m_doc->pagesLaidOut() : 9999);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        from = dialog.fromPage();
        to = dialog.toPage();
        return true;
    };
    setAccessibleRole(this, QAccessible::Window);
    closeOnEscape(this);
    addHelpKey(this, QStringLiteral("reports.html"));
    // Every command can be reached with Tab and pressed with Enter; the
    // page keys turn pages wherever the focus is.
    toolButtonsTakeFocus(this);
    pressFocusedButtonOnEnter(this);
    // Filters only the children that exist now; widgets added later are not watched.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    showPage(0);
}

ReportPreview::~ReportPreview() = default;

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is claimed too, so a focused child such as the page box does not take Page
    // Up or Down. Pages turn only on KeyPress, so one press turns one page.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_PageDown)
                    cmdNext_Click();
                else
                    cmdPrev_Click();
            }
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAction *ReportPreview::addCommand(const QString &name, const QString &text, const QString &tip)
{
    QAction *a = m_bar->addAction(text);
    a->setObjectName(name);
    a->setIconText(text); // keeps the "..." of the dialog commands on the button
    a->setToolTip(tip);
    return a;
}

void ReportPreview::buildToolbar()
{
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("Toolbar1"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(addCommand(QStringLiteral("cmdFirst"), QStringLiteral("|<"),
                       QStringLiteral("First page (Home)")),
            &QAction::triggered, this, &ReportPreview::cmdFirst_Click);
    connect(addCommand(QStringLiteral("cmdPrev"), QStringLiteral("<"),
                       QStringLiteral("Previous page (Page Up)")),
            &QAction::triggered, this, &ReportPreview::cmdPrev_Click);

    auto *pageLabel = new QLabel(QStringLiteral(" Page "), m_bar);
    m_pageBox = new QSpinBox(m_bar);
    m_pageBox->setObjectName(QStringLiteral("txtPage"));
    m_pageBox->setAccessibleName(QStringLiteral("Page"));
    m_pageBox->setRange(1, 1);
    // With keyboard tracking off, valueChanged fires when editing ends, not on each digit typed.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setMinimumWidth(70);
    pageLabel->setBuddy(m_pageBox);
    m_pageCount = new QLabel(m_bar);
    m_pageCount->setObjectName(QStringLiteral("labPageCount"));
    m_bar->addWidget(pageLabel);
    m_bar->addWidget(m_pageBox);
    m_bar->addWidget(m_pageCount);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        // updatePageLabel sets the value under a signal blocker; this check also skips a reload
        // when the value already equals the current page.
        if (v - 1 != m_page)
            showPage(v - 1);
    });

    connect(addCommand(QStringLiteral("cmdNext"), QStringLiteral(">"),
                       QStringLiteral("Next page (Page Down)")),
            &QAction::triggered, this, &ReportPreview::cmdNext_Click);
    connect(addCommand(QStringLiteral("cmdLast"), QStringLiteral(">|"),
                       QStringLiteral("Last page (End)")),
            &QAction::triggered, this, &ReportPreview::cmdLast_Click);
    m_bar->addSeparator();

    auto *zoomLabel = new QLabel(QStringLiteral(" Zoom "), m_bar);
    m_zoomBox = new QComboBox(m_bar);
    m_zoomBox->setObjectName(QStringLiteral("combZoom"));
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    zoomLabel->setBuddy(m_zoomBox);
    // 0.0 stands for page width; the percentages are stored as factors, so 125% is 1.25.
    m_zoomBox->addItem(QStringLiteral("Page width"), 0.0);
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_bar->addWidget(zoomLabel);
    m_bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 comes from a cleared combo and is ignored.
        if (index >= 0)
            setZoom(m_zoomBox->itemData(index).toDouble());
    });
    m_bar->addSeparator();

    connect(addCommand(QStringLiteral("cmdPrint"), QStringLiteral("Print..."),
                       QStringLiteral("Print the report")),
            &QAction::triggered, this, &ReportPreview::cmdPrint_Click);
    connect(addCommand(QStringLiteral("cmdExport"), QStringLiteral("Export PDF..."),
                       QStringLiteral("Save the report as a PDF file")),
            &QAction::triggered, this, &ReportPreview::cmdExport_Click);
    connect(addCommand(QStringLiteral("cmdCsv"), QStringLiteral("Export CSV..."),
                       QStringLiteral("Save the report's rows as a spreadsheet (CSV) file")),
            &QAction::triggered, this, &ReportPreview::cmdCsv_Click);
    // The mail button is added only for documents that can be mailed.
    if (m_doc->canMail()) {
        connect(addCommand(QStringLiteral("cmdMail"), QStringLiteral("E-mail..."),
                           QStringLiteral("Send the report as a PDF with your e-mail program")),
                &QAction::triggered, this, &ReportPreview::cmdMail_Click);
    }
    m_bar->addSeparator();
    connect(addCommand(QStringLiteral("cmdClose"), QStringLiteral("Close"),
                       QStringLiteral("Close the preview")),
            &QAction::triggered, this, &QWidget::close);
}

void ReportPreview::showPage(int index)
{
    try {
        WaitCursor wait;
        if (index < 0)
            index = 0;
        // Example: asking for page 10 (index 9) of a complete report with seven pages gets null,
        // so index becomes 6.
        if (!m_doc->page(index)) {
            // Past the end: the last page there is.
            index = std::max(0, m_doc->pagesLaidOut() - 1);
        }
        m_page = index;
        // One page ahead, so "Next" knows whether there is one.
        m_doc->page(index + 1);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The report could not be read further."), e);
    }
    // Runs even after an error, so the label and buttons show the pages that exist.
    refresh();
}

void ReportPreview::setZoom(qreal factor)
{
    m_zoom = factor;
    // Keeps the combo in step when the zoom is set from elsewhere; the blocker stops this from
    // calling setZoom again.
    const int i = m_zoomBox->findData(factor);
    if (i >= 0 && i != m_zoomBox->currentIndex()) {
        QSignalBlocker block(m_zoomBox);
        m_zoomBox->setCurrentIndex(i);
    }
    refresh();
}

qreal ReportPreview::effectiveDpi() const
{
    if (m_zoom > 0)
        return logicalDpiX() * m_zoom;
    // Page width: the page and its border fill the visible width.
    // Room for the scroll bar too, so the page never needs a sideways scroll.
    const int room =
        std::max(200, m_scroll->width() - 48 - m_scroll->verticalScrollBar()->sizeHint().width());
    return std::max(24.0, room * 72.0 / m_doc->pageSize().width());
}

void ReportPreview::refresh()
{
    // Renders only a page that has been laid out; otherwise the previous pixmap stays.
    const Report::Page *page = m_doc->pagesLaidOut() > m_page ? m_doc->page(m_page) : nullptr;
    if (page) {
        const qreal ratio = devicePixelRatioF();
        // Renders at physical pixels; with a ratio of 2, the image has twice the dpi and is shown
        // at its logical size, so it stays sharp.
        QImage image = Report::renderPage(*page, effectiveDpi() * ratio);
        image.setDevicePixelRatio(ratio);
        m_view->setPixmap(QPixmap::fromImage(image));
    }
    updatePageLabel();
}

void ReportPreview::updatePageLabel()
{
    // At least 1, so an empty report reads "of 1".
    const int laidOut = std::max(1, m_doc->pagesLaidOut());
    const bool complete = m_doc->isComplete();
    {
        QSignalBlocker block(m_pageBox);
        // While the report is incomplete, the box allows one page past the known ones. For
        // example, with 3 laid out and index 2 shown, the maximum is 4.
        m_pageBox->setRange(1, complete ? laidOut : std::max(laidOut, m_page + 1) + 1);
        m_pageBox->setValue(m_page + 1);
    }
    // While later pages are still to be laid out, the count is a lower bound.
    m_pageCount->setText(complete ? QStringLiteral(" of %1 ").arg(laidOut)
                                  : QStringLiteral(" of %1+ ").arg(laidOut));
    const bool hasNext = m_page + 1 < m_doc->pagesLaidOut() || !complete;
    // The buttons are found by the object names given in addCommand.
    for (QAction *a : m_bar->actions()) {
        if (a->objectName() == u"cmdFirst" || a->objectName() == u"cmdPrev")
            a->setEnabled(m_page > 0);
        else if (a->objectName() == u"cmdNext" || a->objectName() == u"cmdLast")
            a->setEnabled(hasNext);
    }
}

void ReportPreview::cmdLast_Click()
{
    try {
        WaitCursor wait;
        // Every page is laid out to find the last; stopping keeps those done.
        WorkProgressDialog progress(QStringLiteral("Laying out the report..."), true);
        while (!m_doc->isComplete()) {
            // Asking for the page at index pagesLaidOut lays out the next one.
            m_doc->page(m_doc->pagesLaidOut());
            progress.setLabel(QStringLiteral("Laying out page %1...").arg(m_doc->pagesLaidOut()));
            if (!progress.update(m_doc->pagesLaidOut(), 0))
                break;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The report could not be read further."), e);
    }
    // With no page laid out this asks for -1, which showPage clamps to 0.
    showPage(m_doc->pagesLaidOut() - 1);
}

void ReportPreview::cmdPrint_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer page matches the document's page size in points with no margins, so the print
    // matches the preview.
    printer.setPageLayout(QPageLayout(QPageSize(m_doc->pageSize(), QPageSize::Point),
                                      QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(m_doc->title());
    int from = 0, to = 0;
    if (!m_printDialog(printer, from, to))
        return;
    try {
        WaitCursor wait;
        WorkProgressDialog progress(QStringLiteral("Printing..."), true);
        // Example: pages 2 to 5 gives 4. A to of 0 means no range was chosen; the total then comes
        // from the document once it is complete.
        const int pages = to > 0 ? to - std::max(1, from) + 1 : 0;
        const bool printed = Report::printDocument(*m_doc, printer, from, to, [&](int done) {
            progress.setLabel(QStringLiteral("Printing page %1...").arg(done));
            return progress.update(
                done,
                pages > 0
                    ? pages
                    : (m_doc->isComplete() ? m_doc->pagesLaidOut() - std::max(1, from) + 1 : 0));
        });
        // Stopped by Cancel: the job was withdrawn, nothing to tell.
        if (!printed && !progress.wasCancelled())
            Messages::show(QStringLiteral("The report could not be sent to the printer."),
                           MessageService::Icon::Warning);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The report could not be printed."), e);
    }
    // Printing may have laid out more pages, so the count and buttons are updated.
    refresh();
}

void ReportPreview::cmdExport_Click()
{
    exportTo(m_chooseFile(), QStringLiteral(".pdf"), &Report::exportPdf);
}

void ReportPreview::cmdCsv_Click()
{
    exportTo(m_chooseCsv(), QStringLiteral(".csv"), &Report::exportCsv);
}

void ReportPreview::exportTo(QString path, const QString &suffix, Exporter exporter)
{
    if (path.isEmpty())
        return;
    // The suffix is added only when missing, in any case; "Q1" becomes "Q1.pdf", and "Q1.PDF"
    // stays as it is.
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    try {
        WaitCursor wait;
        // Stopping writes nothing: an existing file of that name stays as it was.
        WorkProgressDialog progress(QStringLiteral("Exporting the report..."), true);
        exporter(*m_doc, path, [&](int done) {
            progress.setLabel(QStringLiteral("Exporting page %1...").arg(done));
            // The total is known only once every page is laid out; before that, 0 is passed.
            return progress.update(done, m_doc->isComplete() ? m_doc->pagesLaidOut() : 0);
        });
    } catch (const Report::ReportError &e) {
        Messages::show(e.message(), MessageService::Icon::Warning);
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The report could not be exported."), e);
    }
    // Exporting lays out every page it writes, so the count may have grown.
    refresh();
}

void ReportPreview::cmdMail_Click()
{
    QString address, subject, path;
    try {
        WaitCursor wait;
        address = m_doc->mailAddress();
        subject = m_doc->mailSubject();
        // The mail program reads the file after this window may have closed,
        // so it stays in a folder of its own under the temporary folder.
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("quorvo-mail-XXXXXX")));
        if (!dir.isValid()) {
            Messages::show(QStringLiteral("The invoice could not be sent: no temporary file "
                                          "could be made (%1).")
                               .arg(dir.errorString()),
                           MessageService::Icon::Warning);
            return;
        }
        // Without this, the folder and the PDF would be removed when dir goes out of scope, before
        // the mail program reads them.
        dir.setAutoRemove(false);
        QString name = subject.isEmpty() ? QStringLiteral("Report") : subject;
        // A slash in the subject would name a subfolder; for example, "Invoice 12/3" becomes
        // "Invoice 12-3.pdf".
        name.replace(u'/', u'-');
        path = dir.filePath(name + QStringLiteral(".pdf"));
        Report::exportPdf(*m_doc, path);
    } catch (const Report::ReportError &e) {
        Messages::show(e.message(), MessageService::Icon::Warning);
        return;
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The invoice could not be sent."), e);
        return;
    }
    refresh();
    // The address, when added, comes last, after the subject and attachment options.
    QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--attach"), path};
    // Only a plain address: nothing the mail program could read as an option.
    if (address.contains(u'@') && !address.startsWith(u'-') && !address.contains(u' '))
        arguments << address;
    // False only when xdg-email was not found; a failure to start is reported later by the process
    // handlers.
    if (!m_mail(arguments))
        Messages::show(QStringLiteral("There is no e-mail program on this computer to send the "
                                      "invoice with. The invoice was saved as %1; attach that "
                                      "file to a message yourself.")
                           .arg(QDir::toNativeSeparators(path)),
                       MessageService::Icon::Warning);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        cmdNext_Click();
        return;
    case Qt::Key_PageUp:
        cmdPrev_Click();
        return;
    // Home and End are not taken by the event filter, so a focused child such as the page box may
    // handle them before they reach here.
    case Qt::Key_Home:
        cmdFirst_Click();
        return;
    case Qt::Key_End:
        cmdLast_Click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only page-width zoom depends on the window's size, so the other zooms need no new render.
    if (m_zoom <= 0)
        refresh();
}
