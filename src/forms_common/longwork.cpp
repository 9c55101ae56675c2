/*
 * Shows a progress window for long work that runs on the window thread. keepGoing creates the
 * window only once more than 700 ms have passed since construction. Each call first asks the
 * program-wide cancel request, then pumps events so the window's Cancel button can register, and
 * after any cancellation every later call answers false. The destructor deletes the window.
 */
#include "forms_common/longwork.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProgressDialog>
#include <QWidget>

namespace {
std::function<bool()> &cancelRequest()
{
    static std::function<bool()> request;
    return request;
}
} // namespace

LongWork::LongWork(QWidget *parent, QString label)
    : m_parent(parent), m_label(std::move(label)), m_started(QDateTime::currentMSecsSinceEpoch())
{
}

LongWork::~LongWork()
{
    delete m_dialog;
}

void LongWork::setCancelRequest(std::function<bool()> request)
{
    cancelRequest() = std::move(request);
}

bool LongWork::keepGoing()
{
    if (m_cancelled)
        return false;
    // A request that returns true cancels at once, before any window is created.
    if (cancelRequest() && cancelRequest()()) {
        m_cancelled = true;
        return false;
    }
    // Short work shows nothing.
    if (!m_dialog && QDateTime::currentMSecsSinceEpoch() - m_started > 700) {
        m_dialog = new QProgressDialog(m_label, QStringLiteral("Cancel"), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("LongWork"));
        m_dialog->setWindowTitle(QCoreApplication::applicationName());
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    if (m_dialog) {
        // Lets the Cancel button be pressed; the modal window keeps every
        // other window from acting meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_dialog->wasCanceled())
            m_cancelled = true;
    }
    return !m_cancelled;
}
