#pragma once

#include "invoicing/invoiceeditor.h"
#include "reports/reportcommands.h"
#include "ui_arinvoice.h"

#include <QWidget>

#include <optional>

class Session;

class QAction;
class QToolBar;
class TypeAhead;

// The invoice window: writes new invoices (create mode) and changes unpaid
// ones (edit mode, "Edit Invoice" ticked). The invoice itself (lines, sums,
// mode, customer, number) is held by its InvoiceEditor; the window binds
// its boxes to it, reads and writes through the store and shows messages.
class ARInvoice : public QWidget
{
    Q_OBJECT
public:
    // print: how the window's Print prints an invoice (none: Print only checks the box).
    explicit ARInvoice(Session &session, ReportCommands::InvoicePrinter print = {},
                       QWidget *parent = nullptr);
    ~ARInvoice() override;

    QString currentCustID() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Window
    void Form_Load();
    void FillActiveCustomers();
    void FillPartList();
    void FillTermsList();
    void ShowNextInvoiceNumber();
    void SetLineTabStops();
    void ShowCustomerAddress();
    void ClearInvoiceForm();
    void combCustID_Click(int index);
    void chkEdit_Click();
    void Toolbar1_ButtonClick(QAction *button);
    void txtComm_Change();
    void buildToolbar();
    void setMode(bool edit);

    // Create and edit
    void CreateInvoice();
    void SaveEditedInvoice();
    void LoadInvoice(InvoiceNumber number);
    void FillOpenInvoices();
    // The editor's invoice for the store; nullopt (after its message) when
    // a typed value cannot be stored.
    std::optional<InvoiceStore::Draft> makeDraft();
    void showRefusal(const InvoiceEditor::Refusal &refusal);

    // Lines and totals
    void combInvPartNo_Click(int index);
    void txtInvQty_Change();
    void txtInvPrice_Change();
    void txtInvPrice_LostFocus();
    void lstInvItems_Click(int row);
    void txtFrt_Change();
    void txtDownPay_Change();
    void showLines();
    void clearEntryRow();
    void showTotals();
    void PrintTypedInvoice();

    Ui::ARInvoice ui;
    QToolBar *Toolbar1 = nullptr;
    Session &m_session;
    InvoiceEditor m_editor;
    ReportCommands::InvoicePrinter m_print;
    TypeAhead *m_typeAhead = nullptr;
    // The terms row added for a loaded invoice's terms no longer in
    // InvTerms; -1 when none was added.
    int m_loadedTermsRow = -1;
    // The session version the customer list was read at; empty while the
    // drop-down holds anything else.
    std::optional<quint64> m_customerListVersion;
};
