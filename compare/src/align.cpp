// Longest-common-subsequence matching and progressive multi-input alignment.
//
// Hand-written: Debian has no maintained C++ library that aligns sequences of
// arbitrary tokens with control over repeated tokens (libdtl is unmaintained
// and not packaged for current releases); the algorithm is short.
#include "align.h"

#include <algorithm>
#include <unordered_map>

namespace libc_compare {

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Classic table over a[a0,a1) x b[b0,b1), filled from the back so a forward
// walk can read off the matches in order. Lengths fit the narrowest type
// that holds min(n, m); the buffer is reused across calls.
template <typename Len>
void exact_lcs(const std::vector<LabelId>& a, std::size_t a0, std::size_t a1, const std::vector<LabelId>& b,
               std::size_t b0, std::size_t b1, Pairs& out)
{
    const std::size_t n = a1 - a0, m = b1 - b0;
    const std::size_t w = m + 1;
    thread_local std::vector<Len> len;
    len.assign((n + 1) * w, 0);
    for (std::size_t i = n; i-- > 0;) {
        Len* row = &len[i * w];
        const Len* below = row + w;
        const LabelId ai = a[a0 + i];
        for (std::size_t j = m; j-- > 0;)
            row[j] = ai == b[b0 + j] ? static_cast<Len>(below[j + 1] + 1) : std::max(below[j], row[j + 1]);
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[a0 + i] == b[b0 + j] && len[i * w + j] == len[(i + 1) * w + j + 1] + 1) {
            out.emplace_back(a0 + i, b0 + j);
            ++i;
            ++j;
        } else if (len[(i + 1) * w + j] >= len[i * w + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

// Labels that occur once in each range, kept where their order agrees
// (longest increasing run by position in b).
Pairs unique_anchors(const std::vector<LabelId>& a, std::size_t a0, std::size_t a1, const std::vector<LabelId>& b,
                     std::size_t b0, std::size_t b1)
{
    std::unordered_map<LabelId, std::pair<std::int64_t, std::int64_t>> seen;  // label -> (pos in a, pos in b); -2 = repeated
    for (std::size_t i = a0; i < a1; ++i) {
        auto [it, fresh] = seen.try_emplace(a[i], static_cast<std::int64_t>(i), -1);
        if (!fresh)
            it->second.first = -2;
    }
    for (std::size_t j = b0; j < b1; ++j) {
        auto it = seen.find(b[j]);
        if (it == seen.end())
            continue;
        it->second.second = it->second.second == -1 ? static_cast<std::int64_t>(j) : -2;
    }
    Pairs candidates;
    for (std::size_t i = a0; i < a1; ++i) {
        auto it = seen.find(a[i]);
        if (it->second.first >= 0 && it->second.second >= 0)
            candidates.emplace_back(i, static_cast<std::size_t>(it->second.second));
    }
    // Patience sort for the longest run increasing in b.
    std::vector<std::size_t> tails, prev(candidates.size(), SIZE_MAX);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        auto pos = std::lower_bound(tails.begin(), tails.end(), candidates[k].second,
                                    [&](std::size_t t, std::size_t v) { return candidates[t].second < v; });
        if (pos != tails.begin())
            prev[k] = *(pos - 1);
        if (pos == tails.end())
            tails.push_back(k);
        else
            *pos = k;
    }
    Pairs chain;
    for (std::size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = prev[k])
        chain.push_back(candidates[k]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Anchored splitting nests; past this depth a huge gap is left unmatched
// rather than risk the stack on hostile input.
constexpr int kMaxDepth = 64;

void match_range(const std::vector<LabelId>& a, std::size_t a0, std::size_t a1, const std::vector<LabelId>& b,
                 std::size_t b0, std::size_t b1, Pairs& out, int depth = 0)
{
    // Common ends first: equal transcripts cost one linear pass.
    while (a0 < a1 && b0 < b1 && a[a0] == b[b0])
        out.emplace_back(a0++, b0++);
    std::size_t tail = 0;
    while (a1 - tail > a0 && b1 - tail > b0 && a[a1 - tail - 1] == b[b1 - tail - 1])
        ++tail;
    a1 -= tail;
    b1 -= tail;

    if (a0 < a1 && b0 < b1) {
        const std::size_t n = a1 - a0, m = b1 - b0;
        if (n <= kExactCells / m) {
            if (std::min(n, m) < 0xffff)
                exact_lcs<std::uint16_t>(a, a0, a1, b, b0, b1, out);
            else
                exact_lcs<std::uint32_t>(a, a0, a1, b, b0, b1, out);
        } else if (depth < kMaxDepth) {
            Pairs anchors = unique_anchors(a, a0, a1, b, b0, b1);
            std::size_t pa = a0, pb = b0;
            for (auto [i, j] : anchors) {
                match_range(a, pa, i, b, pb, j, out, depth + 1);
                out.emplace_back(i, j);
                pa = i + 1;
                pb = j + 1;
            }
            // Without anchors, a gap too large for the table stays unmatched.
            if (!anchors.empty() || (a1 - pa) <= kExactCells / std::max<std::size_t>(b1 - pb, 1))
                match_range(a, pa, a1, b, pb, b1, out, depth + 1);
        }
    }
    for (std::size_t k = tail; k > 0; --k)
        out.emplace_back(a1 + tail - k, b1 + tail - k);
}

}  // namespace

Pairs common_subsequence(const std::vector<LabelId>& a, const std::vector<LabelId>& b)
{
    Pairs out;
    match_range(a, 0, a.size(), b, 0, b.size(), out);
    return out;
}

std::vector<SparseRow> align_sparse(const std::vector<std::vector<LabelId>>& inputs)
{
    std::vector<SparseRow> rows;
    std::vector<LabelId> reference;  // the label of each row so far
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::vector<LabelId>& labels = inputs[k];
        const auto input = static_cast<std::uint32_t>(k);
        Pairs pairs = common_subsequence(reference, labels);
        std::vector<SparseRow> merged;
        std::vector<LabelId> merged_reference;
        merged.reserve(rows.size() + labels.size() - pairs.size());
        merged_reference.reserve(merged.capacity());
        std::size_t r = 0, line = 0;
        auto new_row = [&](std::size_t at_line) {
            merged.push_back(SparseRow{{input, static_cast<std::uint32_t>(at_line)}});
            merged_reference.push_back(labels[at_line]);
        };
        auto keep_row = [&](std::size_t at_row) {
            merged.push_back(std::move(rows[at_row]));
            merged_reference.push_back(reference[at_row]);
        };
        // Between two matches, rows already present come before new lines.
        for (auto [ri, li] : pairs) {
            while (r < ri)
                keep_row(r++);
            while (line < li)
                new_row(line++);
            rows[r].emplace_back(input, static_cast<std::uint32_t>(line++));
            keep_row(r++);
        }
        while (r < rows.size())
            keep_row(r++);
        while (line < labels.size())
            new_row(line++);
        rows = std::move(merged);
        reference = std::move(merged_reference);
    }
    return rows;
}

AlignedRows align_sequences(const std::vector<std::vector<LabelId>>& inputs)
{
    AlignedRows dense;
    for (const SparseRow& row : align_sparse(inputs)) {
        dense.emplace_back(inputs.size(), kNoLine);
        for (auto [input, line] : row)
            dense.back()[input] = static_cast<std::int32_t>(line);
    }
    return dense;
}

}  // namespace libc_compare
