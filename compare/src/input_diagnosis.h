// Diagnosing inputs: notes on how each transcript is written, warnings where one looks wrong.
#pragma once

#include "placement.h"

namespace libc_compare {

// Adds to c.notes (line ends), c.warnings (lines not the probe's, out of order, cut short, rows
// written twice) and c.repeats, in input order and then by row.
void diagnose_inputs(Comparison& c, const std::vector<LineRow>& table, const Layout& layout);

}  // namespace libc_compare
