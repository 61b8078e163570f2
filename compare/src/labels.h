// Finding a transcript line's probe group, label and result from the line table.
#pragma once

#include "line_table.h"

#include <cstdint>
#include <string_view>

namespace libc_compare {

constexpr std::uint32_t kNoTableLabel = static_cast<std::uint32_t>(-1);

struct LineShape {
    Group group;
    std::string_view label;   // what identifies the probe; equal across libraries
    std::string_view result;  // what the library produced, shown bracketed
    std::uint32_t label_id = kNoTableLabel;  // a table label's LineRow::label_id; kNoTableLabel for Group::Other
};

// Views point into `line`. The label is the longest label of the probe's line table that the line
// starts with. Never fails: a line that starts with none is Group::Other, with the whole
// line as label and result. For the extended probe a label ends where the line does or at a space, and
// the label of a line that starts with none is its text before " => " (the whole line where it has none).
LineShape classify_line(std::string_view line, Probe probe = Probe::First);

// The result part of a line whose label is its first `label_size` bytes.
std::string_view result_after_label(std::string_view line, std::size_t label_size, Probe probe = Probe::First);

}  // namespace libc_compare
