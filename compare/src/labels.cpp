// Recognises a line by the labels of the line table and splits off its result.
#include "labels.h"

#include "table_data.h"

#include <algorithm>
#include <cstring>

namespace libc_compare {

namespace {

// The trie of the probe's labels, generated with its table: finding a line's longest label costs a step
// per branch or label end on its way and a comparison of the bytes between, and nothing is built when
// the program starts.
struct LabelTrie {
    const LabelNode* nodes;
    const LabelEdge* edges;
    const char* rests;

    // The edge from `at` by `ch`, or nullptr; a node's edges are few and in byte order.
    const LabelEdge* edge(const LabelNode* at, unsigned char ch) const
    {
        const LabelEdge* edge = edges + at->first_edge;
        const LabelEdge* const end = edge + at->edges;
        for (; edge != end && edge->byte < ch; ++edge) {
        }
        return edge != end && edge->byte == ch ? edge : nullptr;
    }

    // The node the bytes of `text` from `k` on reach by one edge from `at`, taking no more than `limit`
    // bytes of it; nullptr where the bytes leave the trie or the edge runs past the limit.
    const LabelNode* step(const LabelNode* at, std::string_view text, std::size_t& k, std::size_t limit) const
    {
        const LabelEdge* e = edge(at, static_cast<unsigned char>(text[k]));
        if (!e || k + 1 + e->rest.size > limit)
            return nullptr;
        // Most chains are a few bytes: compared in place, the long ones by memcmp.
        const char* const want = rests + e->rest.at;
        const char* const have = text.data() + k + 1;
        if (e->rest.size > 8) {
            if (std::memcmp(have, want, e->rest.size) != 0)
                return nullptr;
        } else {
            for (std::uint32_t b = 0; b < e->rest.size; ++b)
                if (have[b] != want[b])
                    return nullptr;
        }
        k += 1 + e->rest.size;
        return nodes + e->node;
    }
};

LabelTrie label_trie(Probe probe)
{
    const TableData& table = table_data(probe);
    return {table.label_nodes, table.label_edges, table.label_rests};
}

}  // namespace

std::string_view result_after_label(std::string_view line, std::size_t label_size, Probe probe)
{
    // The separator is the table's for the label the line starts with; a line that strays from the
    // trie before the label's end, or whose label ends where no label of the table does, has none.
    const LabelTrie trie = label_trie(probe);
    const LabelNode* at = trie.nodes;
    const std::size_t limit = std::min(label_size, line.size());
    for (std::size_t k = 0; k < limit;)
        if (!(at = trie.step(at, line, k, limit)))
            return result_after_separator(line, label_size, Separator::None);
    return result_after_separator(line, label_size, at->label_ends ? at->separator : Separator::None);
}

LineShape classify_line(std::string_view line, Probe probe)
{
    const LabelTrie trie = label_trie(probe);
    const bool extended = probe == Probe::Extended;
    const LabelNode* longest = nullptr;
    const LabelNode* at = trie.nodes;
    for (std::size_t k = 0; k < line.size();) {
        at = trie.step(at, line, k, line.size());
        if (!at)
            break;
        // The extended probe's labels are whole words: "end" is no label of "endless".
        if (at->label_ends && (!extended || k == line.size() || line[k] == ' '))
            longest = at;
    }
    if (!longest) {
        const std::size_t arrow = extended ? line.find(" => ") : std::string_view::npos;
        return {Group::Other, arrow == std::string_view::npos ? line : line.substr(0, arrow), line};
    }
    return {longest->group, line.substr(0, longest->depth),
            result_after_separator(line, longest->depth, longest->separator), longest->label_id};
}

}  // namespace libc_compare
