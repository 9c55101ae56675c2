#pragma once

#include "ui_search.h"

#include <QWidget>

#include <vector>

class LineTable;

// "Search": the results of the Find commands, for reading. Three lists lie
// on top of each other; each command appends to its own list and shows it.
class Search : public QWidget
{
    Q_OBJECT
public:
    enum class Results { Customers, Parts, Invoices };

    explicit Search(QWidget *parent = nullptr);
    ~Search() override;

    LineTable *list(Results which) const;
    // Appends the rows (one cell per column) below what the list already
    // holds, then shows the list in front of the other two. A later search
    // is set apart from the one before by an empty line.
    void addResults(Results which, const std::vector<QStringList> &rows);
    // A line that is no record ("No record found ...").
    void addNote(Results which, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void SetSearchTabs();
    void SetItemTabs();
    void SetInvoiceTabs();
    // Fixed size, no minimize or maximize, centred in the main window.
    void placeInFrame();
    void startResults(LineTable *l);
    void showList(LineTable *l);

    bool m_placed = false;
    Ui::Search ui;
};
