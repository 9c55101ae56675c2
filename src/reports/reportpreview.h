#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace Report {
class ReportDocument;
}

// The report preview: one page at a time, page by page, with zoom,
// printing on the system's printer and export to PDF.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreview(std::shared_ptr<Report::ReportDocument> doc, QWidget *parent = nullptr);
    ~ReportPreview() override;

    Report::ReportDocument &document() const { return *m_doc; }
    int currentPage() const { return m_page; } // 0-based
    void showPage(int index);
    // Zoom as a factor of the page's real size; 0 fits the page width.
    void setZoom(qreal factor);
    qreal zoom() const { return m_zoom; }

    // Test seams for the two dialogs: the save dialog gives a path (empty:
    // cancelled); the print dialog sets up the printer and accepts or not.
    void setSaveFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    void setCsvFileChooser(std::function<QString()> chooser) { m_chooseCsv = std::move(chooser); }
    // Starts the mail program with these arguments; false when there is no
    // mail program (the default runs xdg-email).
    using MailLauncher = std::function<bool(const QStringList &arguments)>;
    void setMailLauncher(MailLauncher launcher) { m_mail = std::move(launcher); }
    void setPrintDialog(std::function<bool(QPrinter &, int &from, int &to)> dialog)
    {
        m_printDialog = std::move(dialog);
    }

    void cmdFirst_Click() { showPage(0); }
    void cmdPrev_Click() { showPage(m_page - 1); }
    void cmdNext_Click() { showPage(m_page + 1); }
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdExport_Click();
    void cmdCsv_Click();
    // Writes the report to the chosen file (suffix added when missing) with
    // progress and Cancel; failures are told.
    using Exporter = bool (*)(Report::ReportDocument &, const QString &,
                              const std::function<bool(int)> &);
    void exportTo(QString path, const QString &suffix, Exporter exporter);
    void cmdMail_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void refresh();
    void updatePageLabel();
    qreal effectiveDpi() const;
    QAction *addCommand(const QString &name, const QString &text, const QString &tip);

    std::shared_ptr<Report::ReportDocument> m_doc;
    int m_page = 0;
    qreal m_zoom = 0;
    QToolBar *m_bar = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    std::function<QString()> m_chooseFile;
    std::function<QString()> m_chooseCsv;
    MailLauncher m_mail;
    std::function<bool(QPrinter &, int &, int &)> m_printDialog;
};
