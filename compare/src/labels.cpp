// Recognises a line by the labels of the line table and splits off its result.
#include "labels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace libc_compare {

namespace {

// A trie of the table's labels: finding a line's longest label costs one step per byte of it.
struct LabelIndex {
    struct Node {
        std::array<std::int32_t, 256> next;
        std::optional<Group> group;  // set where a label ends
        std::size_t depth = 0;
    };
    std::vector<Node> nodes;
};

const LabelIndex& label_index()
{
    static const LabelIndex index = [] {
        LabelIndex built;
        built.nodes.emplace_back();
        built.nodes[0].next.fill(-1);
        for (const LineRow& row : line_table()) {
            std::size_t at = 0;
            for (unsigned char ch : row.label) {
                if (built.nodes[at].next[ch] < 0) {
                    built.nodes[at].next[ch] = static_cast<std::int32_t>(built.nodes.size());
                    LabelIndex::Node node;
                    node.next.fill(-1);
                    node.depth = built.nodes[at].depth + 1;
                    built.nodes.push_back(node);
                }
                at = static_cast<std::size_t>(built.nodes[at].next[ch]);
            }
            if (!built.nodes[at].group)
                built.nodes[at].group = row.group;
        }
        return built;
    }();
    return index;
}

}  // namespace

std::string_view result_after_label(std::string_view line, std::size_t label_size)
{
    std::string_view result = line.substr(label_size);
    if (label_size == 0)
        return result;
    // The separators the probe writes between label and result: "i=30 isdigit=...",
    // "x=%d s=...", "print %d 128 = 128", and a field between colons, "d    =:1945:".
    if (line[label_size - 1] == ':') {
        if (!result.empty() && result.back() == ':')
            result.remove_suffix(1);
    } else if (result.substr(0, 3) == " = ") {
        result.remove_prefix(3);
    } else if (!result.empty() && result.front() == ' ') {
        result.remove_prefix(1);
    }
    return result;
}

LineShape classify_line(std::string_view line)
{
    const LabelIndex& index = label_index();
    const LabelIndex::Node* longest = nullptr;
    std::size_t at = 0;
    for (unsigned char ch : line) {
        std::int32_t next = index.nodes[at].next[ch];
        if (next < 0)
            break;
        at = static_cast<std::size_t>(next);
        if (index.nodes[at].group)
            longest = &index.nodes[at];
    }
    if (!longest)
        return {Group::Other, line, line};
    return {*longest->group, line.substr(0, longest->depth), result_after_label(line, longest->depth)};
}

}  // namespace libc_compare
