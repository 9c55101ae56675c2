#pragma once

#include "ui_search.h"

#include <QWidget>

class QListWidget;

// "Search": the results of the Find commands, for reading. Three lists lie
// on top of each other; each command appends to its own list and shows it.
class Search : public QWidget
{
    Q_OBJECT
public:
    enum class Results { Customers, Parts, Invoices };

    explicit Search(QWidget *parent = nullptr);
    ~Search() override;

    QListWidget *list(Results which) const;
    // Appends the lines below what the list already holds, then shows the
    // list in front of the other two.
    void addResults(Results which, const QStringList &lines);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void SetSearchTabs();
    void SetItemTabs();
    void SetInvoiceTabs();
    // Fixed size, no minimize or maximize, centred in the main window.
    void placeInFrame();

    bool m_placed = false;
    Ui::Search ui;
};
