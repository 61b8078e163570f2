// Judging: every library's line on every table row against the row's verdict, and whether each row differs.
#pragma once

#include "placement.h"

namespace libc_compare {

// Fills each table row's judgements (and the extended probe's findings and per-target expectations),
// and every row's differs and raw_differs by Comparison::lines_differ.
void judge_rows(Comparison& c, const std::vector<LineRow>& table, const Layout& layout);

}  // namespace libc_compare
