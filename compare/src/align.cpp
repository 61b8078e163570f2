// Common-subsequence matching (Myers' O(ND) difference algorithm) and progressive multi-input alignment.
//
// Hand-written rather than Debian's libdtl (Wu's O(NP)), measured on the
// benchmark's inputs: libdtl records a path entry per snake, up to two
// million of them (50-100 MB) before it settles for a partial answer, where
// this needs two diagonal vectors (a 20,000-line pair: 53 MB against 5 MB);
// and it matched fewer lines on every input where the two differed (3,500
// lines with repeated labels: 2,867 unmatched against the optimum 2,863).
// Dropping labels found on one side only (as diff does) is what keeps
// 10,000 one-line inputs cheap: 0.26 s here, 9 s with libdtl as it stands.
#include "align.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>

namespace libc_compare {

static_assert(sizeof(SparseRow) == 20 && alignof(SparseRow) == 4, "a row's cells pack into 20 bytes");

SparseRow::SparseRow(std::initializer_list<value_type> cells)
{
    reserve(cells.size());
    for (const value_type& cell : cells)
        push_back(cell);
}

SparseRow::SparseRow(const SparseRow& other)
{
    reserve(other.size());
    std::uninitialized_copy(other.begin(), other.end(), data());
    size_ = (size_ & kOnHeap) | static_cast<std::uint32_t>(other.size());
}

SparseRow::SparseRow(SparseRow&& other) noexcept : size_(other.size_)
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);  // the cells, or the heap's address and capacity
    other.size_ = 0;
}

SparseRow& SparseRow::operator=(const SparseRow& other)
{
    if (this != &other)
        *this = SparseRow(other);
    return *this;
}

SparseRow& SparseRow::operator=(SparseRow&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

void SparseRow::release()
{
    if (on_heap())
        delete[] heap();
    size_ = 0;
}

void SparseRow::reserve(std::size_t wanted)
{
    if (wanted <= capacity())
        return;
    auto* cells = new value_type[wanted];
    const std::size_t count = size();
    std::copy(begin(), end(), cells);
    release();
    const HeapPart part{cells, static_cast<std::uint32_t>(wanted)};
    std::memcpy(bytes_, &part, sizeof part);
    size_ = kOnHeap | static_cast<std::uint32_t>(count);
}

void SparseRow::push_back(const value_type& cell)
{
    const std::size_t count = size();
    if (count == capacity())
        reserve(count * 2);
    new (data() + count) value_type(cell);
    ++size_;
}

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
// The search's own matches, as indices into the sequences it runs on: half the size of Pairs.
using CompactPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The two sequences the search runs on, and its working vectors. Offset is 32 bits wide where the
// sequences allow (always, for a transcript's lines), which halves the diagonal vectors.
template <typename Offset>
struct Search {
    const LabelId* a;
    const LabelId* b;
    // Furthest x reached on each diagonal d = x - y, forward and backward,
    // indexed from the lowest diagonal minus one.
    std::vector<Offset> forward, backward;
    Offset diagonal_base;  // index of diagonal 0 in the vectors
    // Edit cost per middle-snake search beyond which the search settles for
    // its best point so far instead of the optimum.
    Offset too_expensive;
};

template <typename Offset>
struct Split {
    Offset x, y;                    // a point on an optimal (or best found) path
    bool low_minimal, high_minimal;  // whether each half must still be searched exactly
};

// Cost bound: about sqrt(n + m) (a power of two), never below 4096, as GNU
// diff 3.8 has it: no search gives up earlier than diff's would on the same
// sequences, and a split whose edit distance stays below twice the bound is
// exact.
std::size_t default_cost_bound(std::size_t diagonals)
{
    std::size_t bound = 1;
    for (std::size_t d = diagonals; d != 0; d >>= 2)
        bound <<= 1;
    return std::max<std::size_t>(4096, bound);
}

// Finds the middle snake of a[xoff,xlim) x b[yoff,ylim), both non-empty and
// differing at both ends: forward and backward searches advance one edit at
// a time until they overlap. Without `minimal`, a search past the cost
// bound returns the point furthest along either search.
template <typename Offset>
Split<Offset> middle_snake(Search<Offset>& s, Offset xoff, Offset xlim, Offset yoff, Offset ylim, bool minimal)
{
    Offset* fd = s.forward.data() + s.diagonal_base;
    Offset* bd = s.backward.data() + s.diagonal_base;
    const LabelId* a = s.a;
    const LabelId* b = s.b;
    const Offset dmin = xoff - ylim, dmax = xlim - yoff;
    const Offset fmid = xoff - yoff, bmid = xlim - ylim;
    Offset fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    const bool odd = ((fmid - bmid) & 1) != 0;
    constexpr Offset kUnreachedBackward = std::numeric_limits<Offset>::max();

    fd[fmid] = xoff;
    bd[bmid] = xlim;
    for (Offset cost = 1;; ++cost) {
        // One more edit forward on every diagonal in reach.
        if (fmin > dmin)
            fd[--fmin - 1] = -1;
        else
            ++fmin;
        if (fmax < dmax)
            fd[++fmax + 1] = -1;
        else
            --fmax;
        for (Offset d = fmax; d >= fmin; d -= 2) {
            const Offset lo = fd[d - 1], hi = fd[d + 1];
            Offset x = lo < hi ? hi : lo + 1;
            Offset y = x - d;
            while (x < xlim && y < ylim && a[x] == b[y]) {
                ++x;
                ++y;
            }
            fd[d] = x;
            if (odd && bmin <= d && d <= bmax && bd[d] <= x)
                return {x, y, true, true};
        }
        // And one more backward.
        if (bmin > dmin)
            bd[--bmin - 1] = kUnreachedBackward;
        else
            ++bmin;
        if (bmax < dmax)
            bd[++bmax + 1] = kUnreachedBackward;
        else
            --bmax;
        for (Offset d = bmax; d >= bmin; d -= 2) {
            const Offset lo = bd[d - 1], hi = bd[d + 1];
            Offset x = lo < hi ? lo : hi - 1;
            Offset y = x - d;
            while (x > xoff && y > yoff && a[x - 1] == b[y - 1]) {
                --x;
                --y;
            }
            bd[d] = x;
            if (!odd && fmin <= d && d <= fmax && x <= fd[d])
                return {x, y, true, true};
        }

        if (minimal || cost < s.too_expensive)
            continue;
        // Too expensive: split at the point that got furthest, forward
        // (largest x + y) or backward (smallest), whichever went further.
        Offset fxy = -1, fx = xoff;
        for (Offset d = fmax; d >= fmin; d -= 2) {
            Offset x = std::min(fd[d], xlim), y = x - d;
            if (y > ylim) {
                x = ylim + d;
                y = ylim;
            }
            if (x + y > fxy) {
                fxy = x + y;
                fx = x;
            }
        }
        Offset bxy = std::numeric_limits<Offset>::max(), bx = xlim;
        for (Offset d = bmax; d >= bmin; d -= 2) {
            Offset x = std::max(xoff, bd[d]), y = x - d;
            if (y < yoff) {
                x = yoff + d;
                y = yoff;
            }
            if (x + y < bxy) {
                bxy = x + y;
                bx = x;
            }
        }
        if ((xlim + ylim) - bxy < fxy - (xoff + yoff))
            return {fx, fxy - fx, true, false};
        return {bx, bxy - bx, false, true};
    }
}

// Divide and conquer on the middle snake, with an explicit stack so that a
// deep split cannot exhaust the call stack. Matches come out in order.
template <typename Offset>
void myers(Search<Offset>& s, Offset n, Offset m, CompactPairs& out)
{
    struct Task {
        Offset xoff, xlim, yoff, ylim;
        bool minimal;
        bool emit_diagonal;  // the matched run [xoff, xlim) x [yoff, ...)
    };
    std::vector<Task> stack{{0, n, 0, m, false, false}};
    while (!stack.empty()) {
        Task t = stack.back();
        stack.pop_back();
        if (t.emit_diagonal) {
            for (Offset x = t.xoff, y = t.yoff; x < t.xlim; ++x, ++y)
                out.emplace_back(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            continue;
        }
        while (t.xoff < t.xlim && t.yoff < t.ylim && s.a[t.xoff] == s.b[t.yoff]) {
            out.emplace_back(static_cast<std::uint32_t>(t.xoff), static_cast<std::uint32_t>(t.yoff));
            ++t.xoff;
            ++t.yoff;
        }
        Offset tail = 0;
        while (t.xlim - tail > t.xoff && t.ylim - tail > t.yoff && s.a[t.xlim - tail - 1] == s.b[t.ylim - tail - 1])
            ++tail;
        if (tail)
            stack.push_back({t.xlim - tail, t.xlim, t.ylim - tail, t.ylim, false, true});
        t.xlim -= tail;
        t.ylim -= tail;
        if (t.xoff == t.xlim || t.yoff == t.ylim)
            continue;
        Split<Offset> split = middle_snake(s, t.xoff, t.xlim, t.yoff, t.ylim, t.minimal);
        stack.push_back({split.x, t.xlim, split.y, t.ylim, split.high_minimal, false});
        stack.push_back({t.xoff, split.x, t.yoff, split.y, split.low_minimal, false});
    }
}

// Which label ids occur on which side, a byte per id (1: in a, 2: in b, 3: in both), where the ids
// are few enough: they are numbered from 0 as they are met, so they mostly are. Then no hashing and
// no allocation a label. The table is kept from call to call and its entries cleared again after
// each, so a call costs its lines, not the ids: with many inputs, most ids are other inputs' stray
// lines, beyond what a table sized to this call's lines would hold.
class SidesById {
public:
    // Ids up to this many share the kept table whatever the sequences' size; beyond, only where the
    // table stays in proportion to them.
    static constexpr std::size_t kKeptIds = std::size_t(1) << 20;

    SidesById(const LabelId* a, std::size_t n, const LabelId* b, std::size_t m) : a_(a), b_(b), n_(n), m_(m)
    {
        LabelId most = 0;
        for (std::size_t k = 0; k < n; ++k)
            most = std::max(most, a[k]);
        for (std::size_t k = 0; k < m; ++k)
            most = std::max(most, b[k]);
        const auto ids = static_cast<std::size_t>(most) + 1;
        if (ids > kKeptIds && ids > 2 * (n + m) + 4096)
            return;
        std::vector<unsigned char>& table = kept_table();
        if (table.size() < ids)
            table.resize(ids, 0);
        sides_ = table.data();
        for (std::size_t k = 0; k < n; ++k)
            sides_[a[k]] |= 1;
        for (std::size_t k = 0; k < m; ++k)
            sides_[b[k]] |= 2;
    }
    ~SidesById()
    {
        if (!sides_)
            return;
        for (std::size_t k = 0; k < n_; ++k)
            sides_[a_[k]] = 0;
        for (std::size_t k = 0; k < m_; ++k)
            sides_[b_[k]] = 0;
    }
    SidesById(const SidesById&) = delete;
    SidesById& operator=(const SidesById&) = delete;

    // Whether the ids were few enough for the table.
    bool made() const { return sides_ != nullptr; }
    bool on_both(LabelId id) const { return sides_[id] == 3; }

private:
    static std::vector<unsigned char>& kept_table()
    {
        thread_local std::vector<unsigned char> table;  // every entry 0 between calls
        return table;
    }

    const LabelId* a_;
    const LabelId* b_;
    std::size_t n_, m_;
    unsigned char* sides_ = nullptr;
};

// Flags which elements of each side occur on the other, where their ids are too many for
// SidesById. Only the shorter side is hashed, so one stray line against a long reference costs
// one pass over the reference and no allocation in proportion to it.
void mark_shared(const LabelId* a, std::size_t n, const LabelId* b, std::size_t m, std::vector<bool>& a_kept,
                 std::vector<bool>& b_kept)
{
    const bool a_shorter = n <= m;
    const LabelId* shorter = a_shorter ? a : b;
    const LabelId* longer = a_shorter ? b : a;
    const std::size_t short_size = a_shorter ? n : m, long_size = a_shorter ? m : n;
    std::vector<bool>& short_kept = a_shorter ? a_kept : b_kept;
    std::vector<bool>& long_kept = a_shorter ? b_kept : a_kept;
    short_kept.assign(short_size, false);
    long_kept.assign(long_size, false);
    std::unordered_map<LabelId, bool> found_in_longer;  // label of the shorter side -> seen in the longer
    found_in_longer.reserve(short_size);
    for (std::size_t k = 0; k < short_size; ++k)
        found_in_longer.emplace(shorter[k], false);
    for (std::size_t k = 0; k < long_size; ++k) {
        auto it = found_in_longer.find(longer[k]);
        if (it != found_in_longer.end()) {
            long_kept[k] = true;
            it->second = true;
        }
    }
    for (std::size_t k = 0; k < short_size; ++k)
        short_kept[k] = found_in_longer.find(shorter[k])->second;
}

// The search on the kept labels a[0, n) and b[0, m), its offsets of type Offset; its matches are
// appended to out.
template <typename Offset>
void search_with(const LabelId* a, std::size_t n, const LabelId* b, std::size_t m, std::size_t cost_bound,
                 CompactPairs& out)
{
    Search<Offset> s;
    s.a = a;
    s.b = b;
    const std::size_t diagonals = n + m + 3;
    s.forward.resize(diagonals);
    s.backward.resize(diagonals);
    s.diagonal_base = static_cast<Offset>(m) + 1;
    s.too_expensive = static_cast<Offset>(std::min<std::size_t>(cost_bound, static_cast<std::size_t>(
                                                                     std::numeric_limits<Offset>::max())));
    myers(s, static_cast<Offset>(n), static_cast<Offset>(m), out);
}

// One side's labels as the search sees them: where every label is kept (on a long input nearly all
// are, as both sides write the same lines), the side itself, copied nowhere; else the kept labels and
// their indices, reserved to their count.
struct KeptSide {
    const LabelId* labels = nullptr;
    std::size_t size = 0;
    std::vector<LabelId> copied;
    std::vector<std::uint32_t> indices;  // per kept label: its index on the side; empty where all are kept

    template <class Kept>
    KeptSide(const LabelId* side, std::size_t head, std::size_t n, Kept kept)
    {
        std::size_t count = 0;
        for (std::size_t k = 0; k < n; ++k)
            count += kept(k) ? 1 : 0;
        if (count == n) {
            labels = side + head;
            size = n;
            return;
        }
        copied.reserve(count);
        indices.reserve(count);
        for (std::size_t k = 0; k < n; ++k)
            if (kept(k)) {
                copied.push_back(side[head + k]);
                indices.push_back(static_cast<std::uint32_t>(head + k));
            }
        labels = copied.data();
        size = count;
    }
    std::uint32_t index(std::uint32_t i, std::size_t head) const
    {
        return indices.empty() ? static_cast<std::uint32_t>(head + i) : indices[i];
    }
    void drop_labels() { std::vector<LabelId>().swap(copied); }
};

// The matches of a[0, n) and b[0, m) as 32-bit index pairs (the alignment's sequences are a transcript's
// lines, or rows of them): half the memory of Pairs, which on a long input is most of the alignment's.
CompactPairs compact_subsequence(const LabelId* a, std::size_t n_all, const LabelId* b, std::size_t m_all,
                                 std::size_t cost_bound)
{
    CompactPairs out;
    // Common ends first: equal transcripts cost one linear pass.
    std::size_t head = 0;
    while (head < n_all && head < m_all && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < n_all - head && tail < m_all - head && a[n_all - tail - 1] == b[m_all - tail - 1])
        ++tail;
    const std::size_t n = n_all - head - tail, m = m_all - head - tail;
    // The most matches there can be, reserved once: the search appends to out itself, and the pages
    // beyond the matches found are never touched.
    out.reserve(head + std::min(n, m) + tail);
    for (std::size_t k = 0; k < head; ++k)
        out.emplace_back(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k));

    // A label that never occurs on the other side can match nothing: drop it
    // before the search (as diff does), so stray lines cost no search time.
    if (n > 0 && m > 0) {
        std::optional<KeptSide> ka, kb;
        if (const SidesById sides(a + head, n, b + head, m); sides.made()) {
            ka.emplace(a, head, n, [&](std::size_t k) { return sides.on_both(a[head + k]); });
            kb.emplace(b, head, m, [&](std::size_t k) { return sides.on_both(b[head + k]); });
        } else {
            std::vector<bool> a_kept, b_kept;
            mark_shared(a + head, n, b + head, m, a_kept, b_kept);
            ka.emplace(a, head, n, [&](std::size_t k) { return bool(a_kept[k]); });
            kb.emplace(b, head, m, [&](std::size_t k) { return bool(b_kept[k]); });
        }
        if (ka->size > 0 && kb->size > 0) {
            const std::size_t diagonals = ka->size + kb->size + 3;
            const std::size_t bound = cost_bound ? cost_bound : default_cost_bound(diagonals);
            const std::size_t found_from = out.size();
            if (diagonals < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
                search_with<std::int32_t>(ka->labels, ka->size, kb->labels, kb->size, bound, out);
            else
                search_with<std::int64_t>(ka->labels, ka->size, kb->labels, kb->size, bound, out);
            ka->drop_labels();
            kb->drop_labels();
            for (std::size_t k = found_from; k < out.size(); ++k)
                out[k] = {ka->index(out[k].first, head), kb->index(out[k].second, head)};
        }
    }

    for (std::size_t k = tail; k > 0; --k)
        out.emplace_back(static_cast<std::uint32_t>(n_all - k), static_cast<std::uint32_t>(m_all - k));
    return out;
}

}  // namespace

Pairs common_subsequence(const std::vector<LabelId>& a, const std::vector<LabelId>& b)
{
    return common_subsequence(a, b, 0);
}

Pairs common_subsequence(const std::vector<LabelId>& a, const std::vector<LabelId>& b, std::size_t cost_bound)
{
    const CompactPairs compact = compact_subsequence(a.data(), a.size(), b.data(), b.size(), cost_bound);
    return Pairs(compact.begin(), compact.end());
}

SparseRows align_sparse(const std::vector<std::vector<LabelId>>& inputs)
{
    std::vector<LabelSpan> spans;
    spans.reserve(inputs.size());
    for (const std::vector<LabelId>& labels : inputs)
        spans.push_back({labels.data(), labels.size()});
    std::vector<LabelId> row_labels;
    return align_sparse(spans, row_labels);
}

SparseRows align_sparse(const std::vector<LabelSpan>& inputs, std::vector<LabelId>& row_labels)
{
    // The rows so far and the label of each. While they hold the first input alone they are that input,
    // row for line, and are not made: the first merge makes them, so that two inputs hold one set of
    // rows at a time. Rows are taken from the front as they merge, and a deque frees its blocks as
    // they empty: the old rows shrink while the new grow. An input with no lines here changes nothing
    // and costs nothing (most inputs, in most gaps between table rows).
    SparseRows rows;
    std::vector<LabelId> reference;
    bool made = false;
    for (std::size_t k = 1; k < inputs.size(); ++k) {
        const LabelSpan labels = inputs[k];
        const auto input = static_cast<std::uint32_t>(k);
        if (labels.empty())
            continue;
        const bool first_alone = !made;  // the rows are inputs[0]'s lines, not yet made
        made = true;
        const LabelSpan before = first_alone ? inputs[0] : LabelSpan{reference.data(), reference.size()};
        const std::size_t before_rows = before.size();
        CompactPairs pairs = compact_subsequence(before.data(), before.size(), labels.data(), labels.size(), 0);
        SparseRows merged;
        std::vector<LabelId> merged_reference;
        merged_reference.reserve(before_rows + labels.size() - pairs.size());
        std::size_t r = 0, line = 0;
        auto new_row = [&](std::size_t at_line) {
            merged.push_back(SparseRow{{input, static_cast<std::uint32_t>(at_line)}});
            merged_reference.push_back(labels[at_line]);
        };
        // The row before the merge at index r, which is always the front of what is left of them.
        auto take_row = [&]() {
            if (first_alone)
                return SparseRow{{0, static_cast<std::uint32_t>(r)}};
            SparseRow row = std::move(rows.front());
            rows.pop_front();
            return row;
        };
        auto keep_row = [&]() {
            merged.push_back(take_row());
            merged_reference.push_back(before[r]);
            ++r;
        };
        // Between two matches, rows already present come before new lines.
        for (auto [ri, li] : pairs) {
            while (r < ri)
                keep_row();
            while (line < li)
                new_row(line++);
            SparseRow row = take_row();
            row.emplace_back(input, static_cast<std::uint32_t>(line++));
            merged.push_back(std::move(row));
            merged_reference.push_back(before[r]);
            ++r;
        }
        CompactPairs().swap(pairs);
        while (r < before_rows)
            keep_row();
        while (line < labels.size())
            new_row(line++);
        rows = std::move(merged);
        reference = std::move(merged_reference);
    }
    if (!made && !inputs.empty()) {
        for (std::size_t line = 0; line < inputs[0].size(); ++line)
            rows.push_back(SparseRow{{0, static_cast<std::uint32_t>(line)}});
        reference.assign(inputs[0].data(), inputs[0].data() + inputs[0].size());
    }
    row_labels = std::move(reference);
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
