// The aligned comparison of several transcripts that every output format renders.
#pragma once

#include "labels.h"
#include "transcript.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace libc_compare {

struct Row {
    Group group;
    std::string label;
    std::vector<std::optional<std::string>> values;  // one per library; nullopt where it wrote no line
    bool differs;                                     // any value missing or unequal
};

struct Comparison {
    std::vector<std::string> libraries;
    std::vector<bool> ends_with_newline;
    std::vector<Row> rows;  // in aligned transcript order

    std::size_t differing_rows() const;
};

Comparison compare_transcripts(const std::vector<Transcript>& transcripts);

}  // namespace libc_compare
