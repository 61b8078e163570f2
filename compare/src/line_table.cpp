// Parses the line table that the build embeds from compare/data/lines.tsv.
#include "line_table.h"

#include <stdexcept>
#include <string>

namespace libc_compare {

extern const char* const kLineTablePieces[];  // generated from compare/data/lines.tsv, ending in nullptr

namespace {

std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

Group group_from(std::string_view name)
{
    for (int g = 0; g < kGroupCount; ++g)
        if (name == group_name(static_cast<Group>(g)))
            return static_cast<Group>(g);
    throw std::runtime_error("unknown group '" + std::string(name) + "'");
}

Standard standard_from(std::string_view name)
{
    for (Standard s : {Standard::Fixed, Standard::Unspecified, Standard::Undefined, Standard::Locale})
        if (name == standard_name(s))
            return s;
    throw std::runtime_error("unknown standard '" + std::string(name) + "'");
}

}  // namespace

const char* group_name(Group g)
{
    switch (g) {
    case Group::Classification: return "classification";
    case Group::Parse: return "parse";
    case Group::StringConversions: return "string conversions";
    case Group::IntegerConversions: return "integer conversions";
    case Group::Scans: return "scans";
    case Group::Radix: return "radix round trip";
    case Group::Other: return "other";
    }
    return "other";
}

const char* standard_name(Standard s)
{
    switch (s) {
    case Standard::Fixed: return "fixed";
    case Standard::Unspecified: return "unspecified";
    case Standard::Undefined: return "undefined";
    case Standard::Locale: return "locale";
    }
    return "undefined";
}

std::vector<LineRow> parse_line_table(std::string_view tsv)
{
    std::vector<LineRow> rows;
    bool header_seen = false;
    std::size_t number = 0;
    for (std::string_view line : split(tsv, '\n')) {
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        if (!header_seen) {
            header_seen = true;
            continue;
        }
        std::vector<std::string_view> f = split(line, '\t');
        try {
            if (f.size() != 11)
                throw std::runtime_error(std::to_string(f.size()) + " fields, not 11");
            LineRow row;
            row.run_order = std::stoi(std::string(f[0]));
            if (row.run_order != static_cast<int>(rows.size()) + 1)
                throw std::runtime_error("run order " + std::string(f[0]) + " out of sequence");
            row.group = group_from(f[1]);
            row.label = f[2];
            row.call = f[3];
            row.results = f[4];
            row.posix = {standard_from(f[5]), std::string(f[6]), std::string(f[7])};
            row.strict = f[8].empty() ? row.posix : Verdict{standard_from(f[8]), std::string(f[9]), std::string(f[10])};
            if (row.label.empty() || row.call.empty())
                throw std::runtime_error("empty label or call");
            for (const Verdict* v : {&row.posix, &row.strict})
                if ((v->standard == Standard::Undefined) != v->expected.empty() || v->clause.empty())
                    throw std::runtime_error("a verdict needs a clause, and an expectation unless undefined");
            rows.push_back(std::move(row));
        } catch (const std::exception& e) {
            throw std::runtime_error("line table, line " + std::to_string(number) + ": " + e.what());
        }
    }
    return rows;
}

const std::vector<LineRow>& line_table()
{
    static const std::vector<LineRow> rows = [] {
        std::string text;
        for (const char* const* piece = kLineTablePieces; *piece; ++piece)
            text += *piece;
        return parse_line_table(text);
    }();
    return rows;
}

}  // namespace libc_compare
