#pragma once

#include <QString>

// One list line and the record key it stands for. Windows take the key
// from here rather than cutting the line's text, so keys with blanks work.
struct KeyedLine
{
    QString key;
    QString text;
};
