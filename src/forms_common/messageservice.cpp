/*
 * Sends every user message and prompt through one MessageService: the installed service if there
 * is one, otherwise a static DialogMessageService that shows modal Qt boxes over the active
 * window. The functions in Messages only choose the buttons and pick between message and
 * titledMessage; showError also logs the failing statement.
 */
#include "forms_common/messageservice.h"

#include "data/dberror.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {
MessageService *&installed()
{
    static MessageService *service = nullptr;
    return service;
}
} // namespace

MessageService &MessageService::instance()
{
    static DialogMessageService dialogs;
    // An installed service is not owned here, so it must outlive its installation;
    // install(nullptr) goes back to the dialogs.
    return installed() ? *installed() : dialogs;
}

void MessageService::install(MessageService *service)
{
    installed() = service;
}

MessageService::Answer DialogMessageService::message(const QString &text, Buttons buttons,
                                                     Icon icon)
{
    // Plain messages take the service's own title().
    return titledMessage(title(), text, buttons, icon);
}

MessageService::Answer DialogMessageService::titledMessage(const QString &title,
                                                           const QString &text, Buttons buttons,
                                                           Icon icon)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // YesNo makes Yes the default and YesNoDefaultNo makes No the default; closing the box any way
    // other than Yes, Escape included, counts as No.
    if (buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    // Any other Buttons value gets a single OK button and answers Ok.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString DialogMessageService::input(const QString &prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title());
    dialog.setLabelText(prompt);
    // The field starts empty each time. A cancelled dialog returns the same empty string as an
    // empty entry.
    dialog.setTextValue(QString());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

namespace Messages {

void show(const QString &text, MessageService::Icon icon)
{
    MessageService::instance().message(text, MessageService::Buttons::Ok, icon);
}

namespace {
MessageService::Answer askWith(MessageService::Buttons buttons, const QString &text,
                               MessageService::Icon icon, const QString &title)
{
    // An empty title means the service's default title, through message.
    if (!title.isEmpty())
        return MessageService::instance().titledMessage(title, text, buttons, icon);
    return MessageService::instance().message(text, buttons, icon);
}
} // namespace

MessageService::Answer ask(const QString &text, MessageService::Icon icon, const QString &title)
{
    return askWith(MessageService::Buttons::YesNo, text, icon, title);
}

MessageService::Answer askDefaultNo(const QString &text, MessageService::Icon icon,
                                    const QString &title)
{
    return askWith(MessageService::Buttons::YesNoDefaultNo, text, icon, title);
}

QString input(const QString &prompt)
{
    return MessageService::instance().input(prompt);
}

void showError(const QString &what, const DbError &error)
{
    // The user reads what happened and what to do; the log keeps the statement.
    if (!error.statement().isEmpty())
        qWarning("%s [%s]", qUtf8Printable(error.message()), qUtf8Printable(error.statement()));
    show(what + QLatin1Char(' ') + error.message(), MessageService::Icon::Critical);
}

} // namespace Messages
