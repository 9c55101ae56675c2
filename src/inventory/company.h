#pragma once

#include "ui_company.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class Session;

class QAction;
class QLabel;
class QPushButton;
class QLineEdit;
class QToolBar;

// Company setup: the company's own details in the one COMPANY record.
// Add stores it the first time; afterwards the window shows it for Edit.
class Company : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BoxCount = 9;
    static constexpr int StateBox = 3;

    explicit Company(Session &session, QWidget *parent = nullptr);

    // Test seam: the file dialog of "Logo..." (empty: cancelled).
    void setLogoFileChooser(std::function<QString()> chooser) { m_chooseLogo = std::move(chooser); }
    // Reads a picture file, makes it a PNG of at most 600 x 300 pixels and
    // stores it; the user is told when it cannot be.
    void chooseLogo();
    void removeLogo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void makeToolbar();
    void Text1_GotFocus(int Index);
    void Text1_LostFocus(int Index);
    void Toolbar1_ButtonClick(QAction *Button);
    void AddCompany();
    void EditCompany();
    void upperCaseState();
    QStringList boxTexts() const;
    void setAddMode(bool add);
    void showLogo(const QString &pngBase64);

    Ui::Company ui;
    Session &m_session;
    QToolBar *Toolbar1 = nullptr;
    QAction *m_add = nullptr;
    QAction *m_edit = nullptr;
    std::array<QLineEdit *, BoxCount> Text1{};
    QLabel *m_logo = nullptr;
    QPushButton *m_logoButton = nullptr;
    QPushButton *m_removeLogo = nullptr;
    std::function<QString()> m_chooseLogo;
};
