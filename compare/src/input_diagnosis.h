// Diagnosing inputs: notes on how each transcript is written, warnings where one looks wrong.
#pragma once

#include "placement.h"

namespace libc_compare {

// Adds to c.notes (line ends) and c.warnings (lines not the probe's, out of order, cut short), in input
// order. Reads where the lines went alone (the strays among it), so runs before lay_out_rows frees them.
void diagnose_placement(Comparison& c, const std::vector<LineRow>& table, const Layout& layout);

// Adds to c.warnings (rows written twice) and c.repeats, by row, once the rows are laid out.
void diagnose_repeats(Comparison& c, const std::vector<LineRow>& table, const Layout& layout);

}  // namespace libc_compare
