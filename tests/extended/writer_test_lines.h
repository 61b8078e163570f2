// What the writer tests share: the line the extended probe's writer has built, taken for checking.
#pragma once

#include <string>

#include "writer.h"

// The line built so far, which is then emptied for the next case.
inline std::string take_line()
{
    std::string text(current_line.text, current_line.length);
    current_line.length = 0;
    current_line.overflowed = false;
    return text;
}
