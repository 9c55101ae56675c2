#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// The progress dialog of long work done on the window's own thread: a
// long report, printing, export, compacting, the database check. The work
// tells it how far it got (update) or, where it cannot count, only asks
// whether to go on (keepGoing). The dialog appears once the work has taken
// a moment; until then the windows keep painting but take no input, and
// while it shows it is modal. Cancel is offered only where stopping leaves
// everything as it was; it makes update() and keepGoing() return false so
// the work stops.
class WorkProgressDialog
{
public:
    WorkProgressDialog(const QString &label, bool cancellable, QWidget *parent = nullptr);
    ~WorkProgressDialog();
    WorkProgressDialog(const WorkProgressDialog &) = delete;
    WorkProgressDialog &operator=(const WorkProgressDialog &) = delete;

    // done out of total (total 0: not known). False once Cancel was pressed.
    bool update(qint64 done, qint64 total);
    // For work that cannot count how far it got: a busy bar.
    bool keepGoing() { return update(0, 0); }
    // keepGoing() for work that takes its question as a function.
    std::function<bool()> keepGoingCallback()
    {
        return [this] { return keepGoing(); };
    }
    bool wasCancelled() const;
    void setLabel(const QString &label);

    // Test seam: called with the dialog at every update, shown or not, so a
    // test can read it and press Cancel without any modal loop. Once Cancel
    // was pressed the work is not asked again.
    using Observer = std::function<void(QProgressDialog &)>;
    static void setObserver(Observer observer);

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
    bool m_cancellable;
};
