#pragma once

#include <QString>

class DbError;

// Every message box and input box of the program goes through here, so
// tests can script the answers and read the texts.
class MessageService
{
public:
    // YesNoDefaultNo: Enter answers No (questions that delete many records).
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };
    enum class Icon { None, Information, Warning, Critical, Question };
    // The answers keep the numbers the windows compare against (No is 7).
    enum class Answer { Ok = 1, Yes = 6, No = 7 };

    virtual ~MessageService() = default;
    virtual Answer message(const QString &text, Buttons buttons, Icon icon) = 0;
    // A box with a title of its own instead of the program's.
    virtual Answer titledMessage(const QString &title, const QString &text, Buttons buttons,
                                 Icon icon)
    {
        Q_UNUSED(title);
        return message(text, buttons, icon);
    }
    // A prompt only, no title of its own, no default text; Cancel gives empty text.
    virtual QString input(const QString &prompt) = 0;

    static MessageService &instance();
    // Installs a replacement (tests); nullptr restores the dialog service.
    // The caller keeps ownership.
    static void install(MessageService *service);

    static QString title() { return QStringLiteral("Quorvo_d"); }
};

// The real service: modal boxes titled "Quorvo_d".
class DialogMessageService : public MessageService
{
public:
    Answer message(const QString &text, Buttons buttons, Icon icon) override;
    Answer titledMessage(const QString &title, const QString &text, Buttons buttons,
                         Icon icon) override;
    QString input(const QString &prompt) override;
};

namespace Messages {
// OK only.
void show(const QString &text, MessageService::Icon icon = MessageService::Icon::None);
// Yes and No; the answer. An empty title shows the program's.
MessageService::Answer ask(const QString &text,
                           MessageService::Icon icon = MessageService::Icon::None,
                           const QString &title = QString());
// Yes and No with No as the default button, for questions whose Yes
// cannot be undone on a large scale.
MessageService::Answer askDefaultNo(const QString &text,
                                    MessageService::Icon icon = MessageService::Icon::None,
                                    const QString &title = QString());
QString input(const QString &prompt);
// A data-layer failure: says what could not be done and why.
void showError(const QString &what, const DbError &error);
} // namespace Messages
