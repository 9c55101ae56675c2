#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// Progress with a Cancel button for work that runs on the window thread
// and asks now and then whether to go on (a long report, the database
// check). The window shows only when the work takes longer than a moment;
// while it shows, the rest of the program takes no input.
class LongWork
{
public:
    LongWork(QWidget *parent, QString label);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Keeps the window alive and answers whether to go on.
    bool keepGoing();
    std::function<bool()> callback()
    {
        return [this] { return keepGoing(); };
    }
    bool wasCancelled() const { return m_cancelled; }

    // Test seam: asked instead of the Cancel button; true cancels.
    static void setCancelRequest(std::function<bool()> request);

private:
    QPointer<QWidget> m_parent;
    QString m_label;
    QProgressDialog *m_dialog = nullptr;
    qint64 m_started;
    bool m_cancelled = false;
};
