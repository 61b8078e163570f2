// Recognises a line by the labels of the line table and splits off its result.
#include "labels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <optional>
#include <vector>

namespace libc_compare {

namespace {

// A trie of the table's labels: finding a line's longest label costs one step per byte of it.
struct LabelIndex {
    struct Node {
        std::optional<Group> group;  // set where a label ends
        Separator separator = Separator::None;
        std::size_t depth = 0;
    };
    // The bytes the labels use, each with a column from 1; 0 for a byte in no label.
    std::array<std::uint16_t, 256> column{};
    std::size_t columns = 1;
    // Per node, a row of `columns` children, 0 for none (the root is no one's child): columns for
    // the labels' own bytes only, and 16-bit children, keep the trie to a few pages.
    std::vector<std::uint16_t> next;
    std::vector<Node> nodes;

    std::size_t child(std::size_t at, unsigned char ch) const { return next[at * columns + column[ch]]; }
};

LabelIndex build_index(Probe probe)
{
    const std::vector<LineRow>& table = line_table(probe);
    LabelIndex built;
    std::size_t most = 1;  // nodes: one per byte of every label at most
    for (const LineRow& row : table) {
        most += row.label.size();
        for (unsigned char ch : row.label)
            if (built.column[ch] == 0)
                built.column[ch] = static_cast<std::uint16_t>(built.columns++);
    }
    // Room for every node there can be, so that nothing moves while the trie grows.
    built.nodes.reserve(most);
    built.next.reserve(most * built.columns);
    built.nodes.emplace_back();
    built.next.resize(built.columns);
    for (const LineRow& row : table) {
        std::size_t at = 0;
        for (unsigned char ch : row.label) {
            const std::size_t slot = at * built.columns + built.column[ch];
            if (built.next[slot] == 0) {
                if (built.nodes.size() > std::numeric_limits<std::uint16_t>::max())
                    throw std::length_error("the line table's labels make more trie nodes than 16 bits can index");
                built.next[slot] = static_cast<std::uint16_t>(built.nodes.size());
                LabelIndex::Node node;
                node.depth = built.nodes[at].depth + 1;
                built.nodes.push_back(node);
                built.next.resize(built.next.size() + built.columns);
            }
            at = built.next[slot];
        }
        if (!built.nodes[at].group) {  // rows that share a label share its group and separator
            built.nodes[at].group = row.group;
            built.nodes[at].separator = row.separator;
        }
    }
    return built;
}

const LabelIndex& label_index(Probe probe)
{
    static const LabelIndex first = build_index(Probe::First);
    if (probe == Probe::First)
        return first;
    static const LabelIndex extended = build_index(Probe::Extended);
    return extended;
}

}  // namespace

std::string_view result_after_label(std::string_view line, std::size_t label_size, Probe probe)
{
    // The separator is the table's for the label the line starts with.
    const LabelIndex& index = label_index(probe);
    std::size_t at = 0;
    for (std::size_t k = 0; k < label_size && k < line.size(); ++k) {
        const std::size_t next = index.child(at, static_cast<unsigned char>(line[k]));
        if (next == 0)
            return line.substr(std::min(label_size, line.size()));
        at = static_cast<std::size_t>(next);
    }
    const LabelIndex::Node& node = index.nodes[at];
    return result_after_separator(line, label_size, node.group ? node.separator : Separator::None);
}

LineShape classify_line(std::string_view line, Probe probe)
{
    const LabelIndex& index = label_index(probe);
    const bool extended = probe == Probe::Extended;
    const LabelIndex::Node* longest = nullptr;
    std::size_t at = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const std::size_t next = index.child(at, static_cast<unsigned char>(line[k]));
        if (next == 0)
            break;
        at = static_cast<std::size_t>(next);
        // The extended probe's labels are whole words: "end" is no label of "endless".
        if (index.nodes[at].group && (!extended || k + 1 == line.size() || line[k + 1] == ' '))
            longest = &index.nodes[at];
    }
    if (!longest) {
        const std::size_t arrow = extended ? line.find(" => ") : std::string_view::npos;
        return {Group::Other, arrow == std::string_view::npos ? line : line.substr(0, arrow), line};
    }
    return {*longest->group, line.substr(0, longest->depth),
            result_after_separator(line, longest->depth, longest->separator)};
}

}  // namespace libc_compare
