// Aligning several label sequences so that equal labels share a row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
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
// (input, line index) pairs in increasing input order. Two pairs are held in
// place, as nearly every row of a comparison of two inputs has, so that such a
// row allocates nothing (a long input has a row a line); more go to the heap.
// 20 bytes, aligned to 4, so that a row holding one packs tightly.
class SparseRow {
public:
    using value_type = std::pair<std::uint32_t, std::uint32_t>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    SparseRow() = default;
    SparseRow(std::initializer_list<value_type> cells);
    SparseRow(const SparseRow& other);
    SparseRow(SparseRow&& other) noexcept;
    SparseRow& operator=(const SparseRow& other);
    SparseRow& operator=(SparseRow&& other) noexcept;
    ~SparseRow() { release(); }

    std::size_t size() const { return size_ & ~kOnHeap; }
    bool empty() const { return size() == 0; }
    value_type* data() { return on_heap() ? heap() : in_place(); }
    const value_type* data() const { return on_heap() ? heap() : in_place(); }
    value_type* begin() { return data(); }
    value_type* end() { return data() + size(); }
    const value_type* begin() const { return data(); }
    const value_type* end() const { return data() + size(); }
    value_type& operator[](std::size_t k) { return data()[k]; }
    const value_type& operator[](std::size_t k) const { return data()[k]; }
    value_type& front() { return data()[0]; }
    const value_type& front() const { return data()[0]; }
    value_type& back() { return data()[size() - 1]; }
    const value_type& back() const { return data()[size() - 1]; }
    void reserve(std::size_t capacity);
    void push_back(const value_type& cell);
    void emplace_back(std::uint32_t input, std::uint32_t line) { push_back({input, line}); }
    bool operator==(const SparseRow& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
    bool operator!=(const SparseRow& o) const { return !(*this == o); }

private:
    static constexpr std::uint32_t kOnHeap = 0x80000000u;  // in size_: the cells are on the heap
    static constexpr std::size_t kInPlace = 2;
    // Held in place: the cells themselves. On the heap: their address, then the capacity.
    struct HeapPart {
        value_type* cells;
        std::uint32_t capacity;
    };

    bool on_heap() const { return (size_ & kOnHeap) != 0; }
    value_type* in_place() { return reinterpret_cast<value_type*>(bytes_); }
    const value_type* in_place() const { return reinterpret_cast<const value_type*>(bytes_); }
    HeapPart heap_part() const
    {
        HeapPart part;
        std::memcpy(&part, bytes_, sizeof part);
        return part;
    }
    value_type* heap() const { return heap_part().cells; }
    std::size_t capacity() const { return on_heap() ? heap_part().capacity : kInPlace; }
    void release();

    alignas(std::uint32_t) unsigned char bytes_[sizeof(value_type) * kInPlace];
    std::uint32_t size_ = 0;
};

// Progressive alignment: each input in turn is matched against the merged
// reference built from the inputs before it, so cost grows linearly with
// the number of inputs, and memory with the number of lines.
// A deque, which frees its blocks as rows are taken from its front: the rows move into the comparison's
// without both being held whole.
using SparseRows = std::deque<SparseRow>;
SparseRows align_sparse(const std::vector<std::vector<LabelId>>& inputs);

// A run of an input's label ids, held elsewhere.
struct LabelSpan {
    const LabelId* labels = nullptr;
    std::size_t count = 0;

    const LabelId* data() const { return labels; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    LabelId operator[](std::size_t k) const { return labels[k]; }
};

// The same on runs of label ids held elsewhere (copied nowhere), with each row's label in row_labels.
SparseRows align_sparse(const std::vector<LabelSpan>& inputs, std::vector<LabelId>& row_labels);

// The same alignment with one entry per input in every row.
AlignedRows align_sequences(const std::vector<std::vector<LabelId>>& inputs);

}  // namespace libc_compare
