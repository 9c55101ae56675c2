// Line entry and the money boxes of the invoice window.
#include "invoicing/arinvoice.h"

#include "data/database.h"
#include "data/invoicestore.h"
#include "forms_common/keyedlistmodel.h"
#include "forms_common/messageservice.h"

#include <QSignalBlocker>
#include <QTimer>

#include <stdexcept>

// Runs on a selection change in the part drop-down. An index below zero comes from clearing the
// combo, so it is ignored. m_currentPartNo is the key that txtInvPrice_LostFocus and the later
// lookups use.
void ARInvoice::combInvPartNo_Click(int index)
{
    if (index < 0)
        return;
    m_currentPartNo = currentKey(ui.combInvPartNo);
    try {
        // A part that is gone leaves description and price as they were.
        if (const auto part = InvoiceStore(m_session).findPart(m_currentPartNo)) {
            ui.txtInvPartDescp->setText(part->descp);
            ui.txtInvPrice->setText(part->price.toPlainText());
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The part could not be read."), e);
    }
}

void ARInvoice::txtInvQty_Change()
{
    // Example: quantity "3" and price "2.50" show "7.50". An empty quantity, a text that is not a
    // number, or a product too large leaves the box empty. txtInvPrice_LostFocus then refuses the
    // line.
    ui.txtInvSubTotal->setText(
        InvoiceMath::lineTotalText(ui.txtInvQty->text(), ui.txtInvPrice->text()));
}

void ARInvoice::txtInvPrice_Change()
{
    ui.txtInvSubTotal->setText(
        InvoiceMath::lineTotalText(ui.txtInvQty->text(), ui.txtInvPrice->text()));
}

void ARInvoice::txtInvPrice_LostFocus()
{
    // Nothing is added without a part and a line total.
    if (ui.txtInvPartDescp->text().isEmpty() || ui.txtInvSubTotal->text().isEmpty())
        return;
    // The default case applies when "Override Tax" is ticked: the part is not read and the rate
    // stays zero.
    LineTaxCase taxCase = LineTaxCase::OverrideTax;
    Money rate;
    if (!ui.chkOverTax->isChecked()) {
        taxCase = LineTaxCase::NotTaxable;
        // With the box unticked, the part is read again. A part that is missing, or not taxable,
        // adds no tax.
        try {
            const auto part = InvoiceStore(m_session).findPart(m_currentPartNo);
            if (part && part->taxable) {
                taxCase = LineTaxCase::Taxable;
                rate = part->rate;
            }
        } catch (const DbError &e) {
            Messages::showError(QStringLiteral("The line could not be added."), e);
            return;
        }
    }
    // The tax field starts unset. It is filled from what the totals report, which tells a line
    // added here apart from a line of a loaded invoice.
    LineData line{m_currentPartNo + u' ',
                  ui.txtInvPartDescp->text(),
                  ui.txtInvQty->text(),
                  ui.txtInvPrice->text(),
                  Money(),
                  std::nullopt};
    const QString lineTotal = ui.txtInvSubTotal->text();
    try {
        // The amount is the shown line total read back as a number. A text that cannot be read
        // counts as zero.
        line.amount = InvoiceMath::number(lineTotal).value_or(Money());
        line.tax = m_totals.addLine(line.qty, line.price, lineTotal, taxCase, rate);
    } catch (const std::overflow_error &) {
        // On overflow, neither the list nor the entry row changes, so the user can correct the
        // quantity or price.
        Messages::show(QStringLiteral("This line's amount is too large to add. Please check the "
                                      "quantity and the price."));
        return;
    }
    appendLine(line, lineTotal);
    showTotals();
    clearEntryRow();
    // The focus is on its way to the next box; send it on afterwards.
    QTimer::singleShot(0, ui.combInvPartNo, qOverload<>(&QWidget::setFocus));
}

void ARInvoice::appendLine(const LineData &line, const QString &lineTotalText)
{
    const QChar tab = u'\t';
    // The list's rows and m_lines stay in step, row for row. lstInvItems_Click relies on this. The
    // blocker keeps a new row from raising a selection signal that would be taken as a removal.
    const QSignalBlocker blocker(ui.lstInvItems);
    ui.lstInvItems->addItem(line.itemNo + tab + line.descp + tab + line.qty + tab + line.price +
                            tab + lineTotalText);
    m_lines.push_back(line);
}

void ARInvoice::clearEntryRow()
{
    {
        // The blocker keeps combInvPartNo_Click from running while the combo is emptied.
        const QSignalBlocker blocker(ui.combInvPartNo);
        ui.combInvPartNo->setCurrentIndex(-1);
        ui.combInvPartNo->setEditText(QString());
    }
    ui.txtInvPartDescp->clear();
    ui.txtInvQty->clear();
    ui.txtInvPrice->clear();
    ui.txtInvSubTotal->clear();
}

void ARInvoice::clearLines()
{
    // List and m_lines are emptied together, which keeps the row-for-row match.
    const QSignalBlocker blocker(ui.lstInvItems);
    ui.lstInvItems->clear();
    m_lines.clear();
}

void ARInvoice::lstInvItems_Click()
{
    // Whichever line becomes selected is removed, by mouse or arrow keys.
    const auto selected = ui.lstInvItems->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ui.lstInvItems->row(selected.first());
    // A row with no entry in m_lines is ignored, so erase and indexing stay in range.
    if (row < 0 || size_t(row) >= m_lines.size())
        return;
    const LineData line = m_lines[size_t(row)];
    Money estimate;
    if (!line.tax) {
        // A line of a loaded invoice: its tax was not kept apart, so take
        // the part's present rate on the line's own quantity and price.
        try {
            const auto part = InvoiceStore(m_session).findPart(line.itemNo);
            if (part && part->taxable) {
                estimate = InvoiceMath::lineTax(InvoiceMath::number(line.qty).value_or(Money()),
                                                InvoiceMath::number(line.price).value_or(Money()),
                                                part->rate);
            }
        } catch (const DbError &e) {
            // On a read failure nothing is removed. Clearing the selection lets the same line be
            // picked again.
            Messages::showError(QStringLiteral("The line could not be removed."), e);
            const QSignalBlocker blocker(ui.lstInvItems);
            ui.lstInvItems->clearSelection();
            return;
        }
    }
    {
        // The row is taken out with signals blocked, so clearing the selection does not call this
        // handler again.
        const QSignalBlocker blocker(ui.lstInvItems);
        delete ui.lstInvItems->takeItem(row);
        ui.lstInvItems->clearSelection();
    }
    m_lines.erase(m_lines.begin() + row);
    // Erasing first makes m_lines.empty() say whether this was the last line. In that case the
    // totals reset entirely.
    m_totals.removeLine(line.amount, m_totals.taxToRemove(line.tax, estimate), m_lines.empty());
    showTotals();
}

void ARInvoice::txtFrt_Change()
{
    // The totals take the raw text and work out a new total. showTotals then writes the boxes back
    // without a signal loop.
    m_totals.setFreightText(ui.txtFrt->text());
    showTotals();
}

void ARInvoice::txtDownPay_Change()
{
    m_totals.setDownPayText(ui.txtDownPay->text());
    showTotals();
}

void ARInvoice::showTotals()
{
    const InvoiceTotals::Texts &t = m_totals.texts();
    const auto put = [](QLineEdit *box, const QString &text) {
        // Only a changed text is set, so the caret stays where the user types.
        if (box->text() != text) {
            const QSignalBlocker blocker(box);
            box->setText(text);
        }
    };
    put(ui.txtTax, t.tax);
    put(ui.txtFrt, t.frt);
    put(ui.txtDownPay, t.downPay);
    put(ui.txtTotal, t.total);
}
