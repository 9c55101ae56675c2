#pragma once

#include <QString>

// Customer IDs are made from the name and the running customer number:
// the first letter and the last two letters of the name, upper-cased, a
// hyphen and the number (Acme Supply, 7 -> ALY-7; Bo, 12 -> BBO-12).
namespace CustomerId {

// Empty when the name holds nothing but blanks. Blanks around the name are
// not part of it, and letters are taken whole (an accented letter typed as
// letter + accent, or a character outside the basic plane, is one letter).
QString make(const QString &name, qint64 number);

} // namespace CustomerId
