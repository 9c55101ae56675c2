/*
 * Runs the backup window: the user types or browses to a destination path, and the Backup button
 * passes it to MaintenanceStore::backupTo along with the session and the shared writer. It then
 * shows the outcome as a message and closes the window. The file dialog and the writer sit in
 * function-local statics, so setFileDialog and setCopyWriter change them for every Backup window
 * at once. The window stays on top from Form_Load until the result is about to be shown or the
 * window closes, and Enter in the path box presses Backup.
 */
#include "maintenance/backup.h"

#include "forms_common/accessibility.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/messageservice.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWindow>

namespace {

// Builds a save dialog that accepts a file not yet present, shows only .mdb files and adds that
// suffix when none is typed; gives the first selected path, or empty text when the user cancels.
QString showSaveDialog(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("db Files (*.mdb)"));
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
    dialog.selectFile(QStringLiteral("quorvo.mdb"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives empty text instead of failing if no file came back.
    return dialog.selectedFiles().value(0);
}

// Shared by every Backup window; while it holds no function, cmdBrowes_Click falls back to
// showSaveDialog.
Backup::FileDialog &fileDialog()
{
    static Backup::FileDialog dialog;
    return dialog;
}

// Shared writer handed to every backup; setCopyWriter replaces it for all windows.
MaintenanceStore::Writer &copyWriter()
{
    static MaintenanceStore::Writer writer;
    return writer;
}

// Words each outcome for the user; for FolderNotWritable the folder part of the destination is
// named, so D:/bk/a.mdb shows D:\bk on Windows, followed by the store's detail.
QString outcomeMessage(const MaintenanceStore::BackupResult &result, const QString &destination)
{
    using O = MaintenanceStore::BackupOutcome;
    switch (result.outcome) {
    case O::Done:
        return QStringLiteral("Database has been backedup to: ") + destination;
    case O::DiskFull:
        return QStringLiteral("Disk is full!");
    case O::PermissionDenied:
        return QStringLiteral(
            "You can not save the database in the same directory as this program,\n"
            "please select a different directory to backup the database!");
    case O::FolderNotWritable:
        return QStringLiteral("The folder %1 cannot be written (%2). Choose a folder you may "
                              "write to, or ask for write permission on it.")
            .arg(QDir::toNativeSeparators(QFileInfo(destination).absolutePath()), result.detail);
    case O::BadPath:
        return QStringLiteral("Please enter a valid path!");
    case O::PathNotFound:
        return QStringLiteral("Path not found");
    // Failed, and any value not listed, leave the switch for the general text with the store's
    // detail.
    case O::Failed:
        break;
    }
    // Never let a failed backup pass without a word.
    return QStringLiteral("The database could not be backed up to %1: %2")
        .arg(destination, result.detail);
}

} // namespace

// No parent (nullptr with Qt::Window), so m_main only positions the window; WA_DeleteOnClose frees
// it once closed, and the event filter catches Enter in the path box.
Backup::Backup(std::shared_ptr<Session> session, QWidget *mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_session(std::move(session)), m_main(mainWindow)
{
    ui.setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui.txtDrivePath->installEventFilter(this);
    connect(ui.cmdBrowes, &QPushButton::clicked, this, &Backup::cmdBrowes_Click);
    connect(ui.cmdBackup, &QPushButton::clicked, this, &Backup::cmdBackup_Click);
    // Runs after setupUi because it sizes the window from the built layout's sizeHint.
    Form_Load();
}

Backup::~Backup() = default;

void Backup::setFileDialog(FileDialog dialog)
{
    // cmdBrowes_Click reads this on each click, so a change reaches windows already open.
    fileDialog() = std::move(dialog);
}

void Backup::setCopyWriter(MaintenanceStore::Writer writer)
{
    copyWriter() = std::move(writer);
}

void Backup::Form_Load()
{
    applyStandardWindow(this, false);
    // A window of its own that asks for a file: a dialog to screen readers.
    setAccessibleRole(this, QAccessible::Dialog);
    addHelpKey(this, QStringLiteral("backup.html"));
    // Width at least 460 pixels, height as the layout asks, then fixed so it cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    // m_main is a QPointer and becomes null once the main window is gone; then the window keeps
    // the place Qt gives it.
    if (m_main) {
        const QRect frame = m_main->frameGeometry();
        // Centres over the main window: a frame centred at (800,500) and a 460x200 window give a
        // top-left of (570,400).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    SetTopmost();
}

void Backup::Form_Unload()
{
    ClearTopmost();
}

void Backup::closeEvent(QCloseEvent *event)
{
    // Drops the on-top flag before the close is accepted.
    Form_Unload();
    event->accept();
}

void Backup::SetTopmost()
{
    setStaysOnTop(true);
}

void Backup::ClearTopmost()
{
    setStaysOnTop(false);
}

void Backup::setStaysOnTop(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Nothing to do when the flag already has the wanted value, as when closing after
    // cmdBackup_Click already cleared it.
    if (flags == windowFlags())
        return;
    if (isVisible() && windowHandle()) {
        // Changed on the native window in place: setWindowFlags would hide it.
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
    } else {
        // Before it is shown there is no native window yet, so the usual setWindowFlags is enough.
        setWindowFlags(flags);
    }
}

bool Backup::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the path box are taken; true swallows the event, false lets the box
    // handle it as usual.
    if (watched == ui.txtDrivePath && event->type() == QEvent::KeyPress)
        return txtDrivePath_KeyPress(static_cast<QKeyEvent *>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool Backup::txtDrivePath_KeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    focusNextChild();
    ui.cmdBackup->click();
    return true; // the Enter is used up
}

void Backup::cmdBrowes_Click()
{
    const FileDialog &dialog = fileDialog();
    // An installed dialog wins; otherwise the built-in save dialog is shown.
    const QString chosen = dialog ? dialog(this) : showSaveDialog(this);
    if (chosen.isEmpty())
        return; // Cancel keeps what the box held
    // Shown with native separators, so C:/x/y.mdb becomes C:\x\y.mdb on Windows.
    ui.txtDrivePath->setText(QDir::toNativeSeparators(chosen));
}

void Backup::cmdBackup_Click()
{
    const QString destination = ui.txtDrivePath->text();
    // With no path nothing is written: the user is told, focus returns to the box and the window
    // stays open.
    if (destination.isEmpty()) {
        Messages::show(QStringLiteral("Please enter a directory path to save the database to!"));
        ui.txtDrivePath->setFocus();
        return;
    }
    MaintenanceStore::BackupResult result;
    {
        // Scoped to this block so the wait cursor ends before the message box appears.
        WaitCursor wait;
        result = MaintenanceStore(*m_session).backupTo(destination, copyWriter());
    }
    // Taken off the top before the message so the message box is not held beneath this window.
    ClearTopmost();
    // Only Failed and FolderNotWritable get the critical icon; the others, DiskFull included, show
    // none.
    Messages::show(outcomeMessage(result, destination),
                   result.outcome == MaintenanceStore::BackupOutcome::Failed ||
                           result.outcome == MaintenanceStore::BackupOutcome::FolderNotWritable
                       ? MessageService::Icon::Critical
                       : MessageService::Icon::None);
    // Every outcome closes the window, which runs closeEvent and, through WA_DeleteOnClose,
    // deletes it.
    close();
}
