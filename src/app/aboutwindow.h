#pragma once

#include <QDialog>

// "About Quorvo": a small top-level window with a fixed border.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
};
