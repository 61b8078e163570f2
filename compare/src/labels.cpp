// Recognises a line by the labels of the line table and splits off its result.
#include "labels.h"

#include "table_data.h"

#include <algorithm>

namespace libc_compare {

namespace {

// The trie of the probe's labels, generated with its table: finding a line's longest label costs one
// step per byte of it, and nothing is built when the program starts.
struct LabelTrie {
    const LabelNode* nodes;
    const LabelEdge* edges;

    // The child of `at` by `ch`, or nullptr; a node's edges are few and in byte order.
    const LabelNode* child(const LabelNode* at, unsigned char ch) const
    {
        const LabelEdge* edge = edges + at->first_edge;
        const LabelEdge* const end = edge + at->edges;
        for (; edge != end && edge->byte < ch; ++edge) {
        }
        return edge != end && edge->byte == ch ? nodes + edge->node : nullptr;
    }
};

LabelTrie label_trie(Probe probe)
{
    const TableData& table = table_data(probe);
    return {table.label_nodes, table.label_edges};
}

}  // namespace

std::string_view result_after_label(std::string_view line, std::size_t label_size, Probe probe)
{
    // The separator is the table's for the label the line starts with.
    const LabelTrie trie = label_trie(probe);
    const LabelNode* at = trie.nodes;
    for (std::size_t k = 0; k < label_size && k < line.size(); ++k) {
        at = trie.child(at, static_cast<unsigned char>(line[k]));
        if (!at)
            return line.substr(std::min(label_size, line.size()));
    }
    return result_after_separator(line, label_size, at->label_ends ? at->separator : Separator::None);
}

LineShape classify_line(std::string_view line, Probe probe)
{
    const LabelTrie trie = label_trie(probe);
    const bool extended = probe == Probe::Extended;
    const LabelNode* longest = nullptr;
    const LabelNode* at = trie.nodes;
    for (std::size_t k = 0; k < line.size(); ++k) {
        at = trie.child(at, static_cast<unsigned char>(line[k]));
        if (!at)
            break;
        // The extended probe's labels are whole words: "end" is no label of "endless".
        if (at->label_ends && (!extended || k + 1 == line.size() || line[k + 1] == ' '))
            longest = at;
    }
    if (!longest) {
        const std::size_t arrow = extended ? line.find(" => ") : std::string_view::npos;
        return {Group::Other, arrow == std::string_view::npos ? line : line.substr(0, arrow), line};
    }
    return {longest->group, line.substr(0, longest->depth),
            result_after_separator(line, longest->depth, longest->separator)};
}

}  // namespace libc_compare
