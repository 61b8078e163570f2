// Summarising the judged comparison: the figures per library that every format shows.
#pragma once

#include "placement.h"

namespace libc_compare {

// Fills c.summary from the judged rows.
void summarise(Comparison& c, const std::vector<LineRow>& table, const Layout& layout);

}  // namespace libc_compare
