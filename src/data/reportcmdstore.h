#pragma once

#include "data/keys.h"

#include <QtGlobal>

#include <vector>

class Session;

// The writes that follow printing: invoices marked as printed once their
// report has been produced. Failures are DbError exceptions.
class ReportCmdStore
{
public:
    explicit ReportCmdStore(Session &session) : m_session(session) {}

    // Marks those invoices printed, in one transaction; returns how many
    // were marked (0 when all were printed already).
    int markInvoicesPrinted(const std::vector<InvoiceNumber> &numbers);

    // Marks the invoice with that number as printed; returns 1, or 0 when no
    // invoice has that number.
    int markInvoicePrinted(InvoiceNumber number);

private:
    Session &m_session;
};
