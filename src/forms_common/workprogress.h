#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// A progress dialog for long work done on the window's own thread. The
// work calls update() as it goes; the dialog appears once the work has
// taken a moment, the windows keep painting, and Cancel (where the work
// offers it) makes update() return false so the work stops.
class WorkProgressDialog
{
public:
    WorkProgressDialog(const QString &label, bool cancellable, QWidget *parent = nullptr);
    ~WorkProgressDialog();
    WorkProgressDialog(const WorkProgressDialog &) = delete;
    WorkProgressDialog &operator=(const WorkProgressDialog &) = delete;

    // done out of total (total 0: not known). False once Cancel was pressed.
    bool update(qint64 done, qint64 total);
    bool wasCancelled() const;
    void setLabel(const QString &label);

    // Test seam: called with the dialog at every update, shown or not, so a
    // test can read it and press Cancel without any modal loop.
    using Observer = std::function<void(QProgressDialog &)>;
    static void setObserver(Observer observer);

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
    bool m_cancellable;
};
