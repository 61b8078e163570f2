// The line tables as the build generates them from compare/data/lines.tsv and extended-lines.tsv, and the
// names of their groups and verdicts.
#include "line_table.h"

#include "table_data.h"

#include <algorithm>

namespace libc_compare {

// Turns the generated constant tables into the LineRow vectors that callers read, and gives groups
// and verdicts their names. The first line_table() call for a probe runs rows_of() through built()
// and keeps the result, so later calls return the same vector. Texts are not copied: each row's
// views point into the table's text block, and verdicts with alternatives point back to the table
// itself.
extern const TableData kLineTable;          // generated from compare/data/lines.tsv
extern const TableData kExtendedLineTable;  // generated from compare/data/extended-lines.tsv

const char* group_name(Group g)
{
    // A value past the end of kGroupNames gets "other" instead of an out-of-range read.
    const auto index = static_cast<std::size_t>(g);
    return index < kGroupNames.size() ? kGroupNames[index].data() : "other";
}

const std::vector<Group>& groups_of(Probe probe)
{
    static const std::vector<Group> first = [] {
        std::vector<Group> groups;
        // Relies on the enum's declaration order: values 0 to 6, Classification to Other, are the
        // first probe's groups.
        for (int g = 0; g <= static_cast<int>(Group::Other); ++g)
            groups.push_back(static_cast<Group>(g));
        return groups;
    }();
    static const std::vector<Group> extended = [] {
        std::vector<Group> groups;
        // Header (7) to End (19). Other is 6, below this range, so it is appended afterwards to
        // come last.
        for (int g = static_cast<int>(Group::Header); g < kGroupCount; ++g)
            groups.push_back(static_cast<Group>(g));
        groups.push_back(Group::Other);
        return groups;
    }();
    return probe == Probe::Extended ? extended : first;
}

const char* standard_name(Standard s)
{
    switch (s) {
    case Standard::Fixed: return "fixed";
    case Standard::Unspecified: return "unspecified";
    case Standard::Undefined: return "undefined";
    case Standard::Locale: return "locale";
    case Standard::ImplementationDefined: return "implementation-defined";
    case Standard::Recommended: return "recommended";
    case Standard::AnnexF: return "annex-f";
    }
    // Reached only by a value that is none of the enumerators.
    return "undefined";
}

std::vector<LineRow> rows_of(const TableData& table)
{
    // A TextRef is an offset and a length: at 10 with size 4 views bytes 10 to 13 of table.text.
    const auto text = [&](TextRef ref) { return std::string_view(table.text + ref.at, ref.size); };
    std::vector<LineRow> rows;
    rows.reserve(table.size);
    for (std::size_t k = 0; k < table.size; ++k) {
        const RowData& r = table.rows[k];
        LineRow& row = rows.emplace_back();
        row.run_order = r.run_order;
        row.group = r.group;
        row.label = text(r.label);
        row.call = text(r.call);
        row.results = text(r.results);
        // Filled by position, so the order must match Verdict's members; the three left out keep
        // their defaults, a null table and zero counts.
        row.posix = {r.posix.standard, text(r.posix.expected), text(r.posix.clause), r.posix.pattern,
                     text(r.posix.expected_json), text(r.posix.clause_json)};
        row.strict = {r.strict.standard, text(r.strict.expected), text(r.strict.clause), r.strict.pattern,
                      text(r.strict.expected_json), text(r.strict.clause_json)};
        // The pairs hold pointers, so the assignments reach the row itself and not a copy.
        for (auto [verdict, data] : {std::pair{&row.posix, &r.posix}, std::pair{&row.strict, &r.strict}})
            if (data->alternatives > 0) {
                verdict->table = &table;
                verdict->first_alternative = data->first_alternative;
                verdict->alternatives = data->alternatives;
            }
        row.label_json = text(r.label_json);
        row.call_json = text(r.call_json);
        row.label_id = r.label_id;
        row.code = r.code;
        row.separator = r.separator;
        row.i_shown = r.i_shown;
        row.i_base = r.i_base;
        // Left empty otherwise, which keeps "sets i to 0" distinct from "does not set i".
        if (r.sets_i)
            row.sets_i = r.i_set;
    }
    return rows;
}

// The tables are built once and never destroyed: the process's end frees them, without a
// walk over every row's strings at exit.
namespace {

const std::vector<LineRow>& built(const TableData& data)
{
    // Every call allocates another vector, so call it only to initialize a static.
    return *new std::vector<LineRow>(rows_of(data));
}

}  // namespace

const std::vector<LineRow>& line_table()
{
    static const std::vector<LineRow>& rows = built(kLineTable);
    return rows;
}

const std::vector<LineRow>& line_table(Probe probe)
{
    // Delegates so that both overloads share one vector for the first probe.
    if (probe == Probe::First)
        return line_table();
    static const std::vector<LineRow>& rows = built(kExtendedLineTable);
    return rows;
}

const TableData& table_data(Probe probe)
{
    return probe == Probe::Extended ? kExtendedLineTable : kLineTable;
}

int extended_table_version()
{
    return kExtendedLineTable.version;
}

}  // namespace libc_compare
