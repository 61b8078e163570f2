// Aligning several label sequences so that equal labels share a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace libc_compare {

using LabelId = std::uint32_t;

// Index pairs (i, j), increasing in both, with a[i] == b[j]: a longest common
// subsequence while the edit distance is moderate (up to a few hundred edits
// per split, more for longer inputs); beyond that, a close one found in time
// and memory near linear in the input, as diff finds without --minimal.
std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(const std::vector<LabelId>& a,
                                                                    const std::vector<LabelId>& b);

// The same with the edit cost per split after which the search settles
// given explicitly (0: the default), for tests of the bounded search.
std::vector<std::pair<std::size_t, std::size_t>> common_subsequence(const std::vector<LabelId>& a,
                                                                    const std::vector<LabelId>& b,
                                                                    std::size_t cost_bound);

constexpr std::int32_t kNoLine = -1;

// One row per aligned position; row[k] is the index of the line of input k
// in that row, or kNoLine. Every line of every input appears exactly once,
// and within each input in its original order.
using AlignedRows = std::vector<std::vector<std::int32_t>>;

// One aligned position holding only the inputs that have a line there:
// (input, line index) pairs in increasing input order.
using SparseRow = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Progressive alignment: each input in turn is matched against the merged
// reference built from the inputs before it, so cost grows linearly with
// the number of inputs, and memory with the number of lines.
std::vector<SparseRow> align_sparse(const std::vector<std::vector<LabelId>>& inputs);

// The same alignment with one entry per input in every row.
AlignedRows align_sequences(const std::vector<std::vector<LabelId>>& inputs);

}  // namespace libc_compare
