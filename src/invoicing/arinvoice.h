#pragma once

#include "data/invoicestore.h"
#include "invoicing/invoicetotals.h"
#include "ui_arinvoice.h"

#include <QDate>
#include <QWidget>

#include <optional>
#include <vector>

class Session;

class QAction;
class QToolBar;
class TypeAhead;

// The invoice window: writes new invoices (create mode) and changes unpaid
// ones (edit mode, "Edit Invoice" ticked). Holds one invoice at a time.
class ARInvoice : public QWidget
{
    Q_OBJECT
public:
    explicit ARInvoice(Session &session, QWidget *parent = nullptr);
    ~ARInvoice() override;

    Ui::ARInvoice ui;
    QToolBar *Toolbar1 = nullptr;

    const QString &currentCustID() const { return m_currentCustID; }
    const InvoiceTotals &totals() const { return m_totals; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One invoice line as the list shows it, with what it brought to the totals.
    struct LineData
    {
        QString itemNo; // with the trailing blank the stored lines keep
        QString descp;
        QString qty;
        QString price;
        Money amount;
        std::optional<Money> tax; // unknown for lines of a loaded invoice
    };

    // Window (arinvoice.cpp)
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

    // Create and edit (arinvoice_save.cpp)
    void CreateInvoice();
    void SaveEditedInvoice();
    void LoadInvoice(qint64 number);
    void FillOpenInvoices();
    // The window's invoice for the store; nullopt (after a message) when a
    // typed value cannot be stored. Edit keeps the stored date, so it
    // passes withDate false.
    std::optional<InvoiceStore::Draft> makeDraft(bool withDate);

    // Lines and totals (arinvoice_lines.cpp)
    void combInvPartNo_Click(int index);
    void txtInvQty_Change();
    void txtInvPrice_Change();
    void txtInvPrice_LostFocus();
    void lstInvItems_Click();
    void txtFrt_Change();
    void txtDownPay_Change();
    void appendLine(const LineData &line, const QString &lineTotalText);
    void clearEntryRow();
    void clearLines();
    void showTotals();

    Session &m_session;
    QString m_currentCustID;
    QString m_currentPartNo;
    std::optional<qint64> m_editInvNum;
    QDate m_openDate;
    InvoiceTotals m_totals;
    std::vector<LineData> m_lines;
    TypeAhead *m_typeAhead = nullptr;
    int m_loadedTermsRow = -1;
    // The session version the customer list was read at; empty while the
    // drop-down holds anything else.
    std::optional<quint64> m_customerListVersion; // a stored invoice's terms no longer in InvTerms
};
