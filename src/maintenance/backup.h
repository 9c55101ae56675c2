#pragma once

#include "data/maintenancestore.h"
#include "ui_backup.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Session;

// "Backup Database": copies the database file to a path the user types or
// picks. A top-level window with a fixed border that stays on top of the
// others while it is open.
class Backup : public QWidget
{
    Q_OBJECT
public:
    // mainWindow is only where the window centres itself; it is not the
    // parent, so the window outlives the main window.
    // The window shares the session: it may stay open after the main window goes.
    explicit Backup(std::shared_ptr<Session> session, QWidget *mainWindow = nullptr);
    ~Backup() override;

    // The file dialog behind Browes: gives the chosen full path, or empty
    // text on Cancel. Tests install a stand-in; nullptr restores the dialog.
    using FileDialog = std::function<QString(QWidget *parent)>;
    static void setFileDialog(FileDialog dialog);
    // Test seam: how the copy writes its bytes (see MaintenanceStore::Writer).
    static void setCopyWriter(MaintenanceStore::Writer writer);

    void SetTopmost();
    void ClearTopmost();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    bool txtDrivePath_KeyPress(int key);
    void cmdBrowes_Click();
    void cmdBackup_Click();
    void setStaysOnTop(bool on);

    std::shared_ptr<Session> m_session;
    QPointer<QWidget> m_main;
    Ui::Backup ui;
};
