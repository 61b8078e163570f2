// A standalone C program that makes one call of the probe, for a maintainer's bug report.
#pragma once

#include "comparison.h"
#include "line_table.h"

#include <string>

namespace libc_compare {

// The value i holds before row `run_order` in a run that conforms on every earlier row.
long long conforming_i_before(int run_order, Reading reading);

// The value i held before `row` (one of c.rows) as library k left it (what its last earlier line
// shows), as the comparison reads it to compute the expected line.
long long library_i_before(const Comparison& c, const Row& row, std::size_t k);

// The program: the includes the call needs, its cells declared (i with `i_before`, the cells the
// probe starts with otherwise), the call and the printf that writes its line, as the probe makes them;
// the fixed line it states is for a target whose int is `int_bits` wide.
std::string reproducer(const LineRow& row, Reading reading, long long i_before, int int_bits = kDefaultIntBits);

// The program for table row `run_order` with i as the comparison's reference column left it (where
// its transcript reached the row; else as a conforming run holds it).
std::string reproducer_from(const Comparison& c, int run_order);

}  // namespace libc_compare
