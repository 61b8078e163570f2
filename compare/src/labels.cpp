// Recognises a line by the labels of the line table and splits off its result.
#include "labels.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace libc_compare {

namespace {

struct LabelIndex {
    std::unordered_map<std::string_view, Group> groups;  // label -> its rows' group
    std::vector<std::size_t> lengths;                    // the labels' lengths, longest first
};

const LabelIndex& label_index()
{
    static const LabelIndex index = [] {
        LabelIndex built;
        for (const LineRow& row : line_table()) {
            built.groups.emplace(row.label, row.group);
            built.lengths.push_back(row.label.size());
        }
        std::sort(built.lengths.begin(), built.lengths.end(), std::greater<>());
        built.lengths.erase(std::unique(built.lengths.begin(), built.lengths.end()), built.lengths.end());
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
    for (std::size_t length : index.lengths) {
        if (length > line.size())
            continue;
        auto found = index.groups.find(line.substr(0, length));
        if (found == index.groups.end())
            continue;
        return {found->second, line.substr(0, length), result_after_label(line, length)};
    }
    return {Group::Other, line, line};
}

}  // namespace libc_compare
