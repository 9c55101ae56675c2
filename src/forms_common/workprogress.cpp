#include "forms_common/workprogress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

WorkProgressDialog::Observer &observer()
{
    static WorkProgressDialog::Observer o;
    return o;
}

// The bar counts in thousandths, so totals past the range of an int fit.
constexpr int Steps = 1000;

} // namespace

WorkProgressDialog::WorkProgressDialog(const QString &label, bool cancellable, QWidget *parent)
    : m_cancellable(cancellable)
{
    if (!parent)
        parent = QApplication::activeWindow();
    m_dialog = new QProgressDialog(label, cancellable ? QStringLiteral("Cancel") : QString(), 0,
                                   Steps, parent);
    m_dialog->setObjectName(QStringLiteral("WorkProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Quorvo"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    m_sinceEvents.start();
}

WorkProgressDialog::~WorkProgressDialog()
{
    delete m_dialog.data();
}

bool WorkProgressDialog::update(qint64 done, qint64 total)
{
    if (!m_dialog)
        return true;
    if (wasCancelled())
        return false;
    // A few times a second is enough to paint and to hear Cancel.
    if (m_sinceEvents.elapsed() >= 40 || observer()) {
        m_sinceEvents.restart();
        if (total > 0) {
            if (m_dialog->maximum() == 0)
                m_dialog->setRange(0, Steps);
            m_dialog->setValue(int(std::clamp<qint64>(done * Steps / total, 0, Steps - 1)));
        } else if (m_dialog->maximum() != 0) {
            m_dialog->setRange(0, 0);
        } else {
            m_dialog->setValue(0);
        }
        if (observer())
            observer()(*m_dialog);
        // Until the dialog shows, the window keeps painting but takes no
        // input; once it shows, it is modal and takes Cancel.
        QApplication::processEvents(m_dialog->isVisible() ? QEventLoop::AllEvents
                                                          : QEventLoop::ExcludeUserInputEvents);
    }
    return !wasCancelled();
}

bool WorkProgressDialog::wasCancelled() const
{
    return m_cancellable && m_dialog && m_dialog->wasCanceled();
}

void WorkProgressDialog::setLabel(const QString &label)
{
    if (m_dialog)
        m_dialog->setLabelText(label);
}

void WorkProgressDialog::setObserver(Observer o)
{
    observer() = std::move(o);
}
