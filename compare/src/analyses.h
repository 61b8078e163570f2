// Analyses of a comparison that the formats show beside its rows; they know nothing of any format.
#pragma once

#include "comparison.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace libc_compare {

// The values each library returns for true, per predicate (classification rows).
std::vector<std::array<std::set<long long>, 3>> true_values(const Comparison& c);

// Per library, which of the locale-specific codes (0x80 to 0xff) it classes as control and as
// printable, as ranges: "control 0x80-0x9f; printable 0xa0-0xff", or "none".
std::vector<std::string> locale_classes(const Comparison& c);

// The rows whose result changes from column `from` to column `to` (truth mode: in truth).
std::vector<const Row*> porting_changes(const Comparison& c, std::size_t from, std::size_t to);
// Whether this row's result changes from column `from` to column `to`.
bool porting_change(const Comparison& c, const Row& row, std::size_t from, std::size_t to);

}  // namespace libc_compare
