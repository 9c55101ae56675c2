#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Dates are entered and shown as "MM/dd/yy" and stored as ISO text.
namespace Dates {

// Reads "M/d/yy" or "M/d/yyyy" (1 or 2 digit month and day). A two-digit
// year is placed in the window from 79 years before today's year to 20
// years after it, so invoices from last century and next decade both read
// right. Impossible dates (02/30/26) give nullopt.
std::optional<QDate> parse(QStringView text, QDate today = QDate::currentDate());
int expandTwoDigitYear(int yy, QDate today = QDate::currentDate());

// "MM/dd/yy"
QString toText(QDate date);
// "yyyy-MM-dd", the stored form
QString toIso(QDate date);
std::optional<QDate> fromIso(QStringView iso);

} // namespace Dates
