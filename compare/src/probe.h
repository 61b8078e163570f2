// Telling the two probes' transcripts apart by their first line, and refusing comparisons that mix them.
#pragma once

#include "line_table.h"
#include "transcript.h"

#include <optional>
#include <string>
#include <vector>

namespace libc_compare {

// The extended probe's header, "libc-probe-extended N"; the first probe's transcripts have none.
constexpr std::string_view kExtendedHeader = "libc-probe-extended";

struct ProbeOf {
    Probe probe = Probe::First;
    bool known = true;                // false for an empty transcript, which either probe may have written
    std::optional<long long> version;  // the extended probe's N, where its header gives a number
};

// The program that writes the probe's transcripts: "libc-probe" or "libc-probe-extended".
std::string_view program_name(Probe probe);

// What a transcript's first line says of the program that wrote it.
ProbeOf probe_of(const Transcript& t);

// The probe every transcript is of. Throws InputError, naming each transcript as `names` has it (its file),
// where they mix the two probes, or an extended probe's header names another version than its table's.
Probe common_probe(const std::vector<Transcript>& transcripts, const std::vector<std::string>& names);

// The column name for a file: its base name without ".txt", and for the extended probe's transcript without
// ".extended.txt" (the matrix writes NAME.txt and NAME.extended.txt).
std::string column_name_for(const std::string& path, Probe probe);

}  // namespace libc_compare
