// JSON output: every row with each library's line restored byte for byte, its verdict and judgements.
// The document is written as it is made, row by row, so that memory stays one row's worth however
// many inputs there are. The layout is nlohmann's dump(2) (keys in sorted order, two spaces a level),
// which readers of schema 2 have always been given; nlohmann escapes each single string.
#include "probe.h"
#include "coverage.h"
#include "render.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace libc_compare {

namespace {

using nlohmann::json;

// The document as it is made: appended to one buffer and written out a row or so at a time, since an
// ostream call per key and value cost more than the text itself.
class Sink {
public:
    explicit Sink(std::ostream& out) : out_(out), buffer_(new char[kChunk]), size_(kChunk) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void append(const char* bytes, std::size_t n)
    {
        if (used_ + n > size_)
            grow(used_ + n);
        std::memcpy(buffer_.get() + used_, bytes, n);
        used_ += n;
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void put(char ch)
    {
        if (used_ == size_)
            grow(used_ + 1);
        buffer_[used_++] = ch;
    }
    std::size_t size() const { return used_; }
    // Drops what was made after the first `n` bytes.
    void cut(std::size_t n) { used_ = std::min(used_, n); }

    Sink& operator<<(char ch)
    {
        put(ch);
        return *this;
    }
    Sink& operator<<(const char* s)
    {
        append(std::string_view(s));
        return *this;
    }
    Sink& operator<<(std::string_view s)
    {
        append(s);
        return *this;
    }
    template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
    Sink& operator<<(Number n)
    {
        append(std::to_string(n));
        return *this;
    }
    // Writes what was made once there is enough of it to be worth a call.
    void flush_if_full()
    {
        if (used_ >= kChunk)
            flush();
    }
    void flush()
    {
        out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::ostream& out_;
    // Room for a chunk and the row that fills it; not cleared first, as every byte is written before use.
    void grow(std::size_t least)
    {
        const std::size_t size = std::max(2 * size_, least);
        std::unique_ptr<char[]> larger(new char[size]);
        std::memcpy(larger.get(), buffer_.get(), used_);
        buffer_ = std::move(larger);
        size_ = size;
    }

    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
};

void indent(Sink& out, int depth)
{
    static constexpr char kSpaces[] = "                                ";
    out.append(kSpaces, std::min<std::size_t>(2 * static_cast<std::size_t>(depth), sizeof kSpaces - 1));
}

// Whether none of the 8 bytes of `word` is a control character, '"', '\\' or beyond ASCII: the bytes
// that a JSON string writes as they are (a zero byte test for each, a word at a time).
bool plain_word(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t control = (word - 0x20 * kOnes) & ~word & kHighs;
    return !((word & kHighs) | control | has_zero(word ^ ('"' * kOnes)) | has_zero(word ^ ('\\' * kOnes)));
}

// A string as JSON, escaped as nlohmann's dump() escapes it: runs of ordinary characters, found a word
// at a time, appended whole. Text with bytes beyond ASCII goes to nlohmann, which also checks that it
// is UTF-8.
void write_string(Sink& out, std::string_view text)
{
    Sink& escaped = out;
    const std::size_t start = escaped.size();
    escaped << '"';
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t run = at;
        for (std::uint64_t word; run + 8 <= text.size(); run += 8) {
            std::memcpy(&word, text.data() + run, 8);
            if (!plain_word(word))
                break;
        }
        const auto special = [](unsigned char ch) { return ch < 0x20 || ch == '"' || ch == '\\' || ch >= 0x80; };
        while (run < text.size() && !special(static_cast<unsigned char>(text[run])))
            ++run;
        escaped.append(text.data() + at, run - at);
        if (run == text.size())
            break;
        const auto code = static_cast<unsigned char>(text[run]);
        switch (code) {
        case '"': escaped << "\\\""; break;
        case '\\': escaped << "\\\\"; break;
        case '\b': escaped << "\\b"; break;
        case '\f': escaped << "\\f"; break;
        case '\n': escaped << "\\n"; break;
        case '\r': escaped << "\\r"; break;
        case '\t': escaped << "\\t"; break;
        default:
            if (code >= 0x80) {
                escaped.cut(start);
                escaped.append(json(std::string(text)).dump());
                return;
            }
            constexpr char kHex[] = "0123456789abcdef";
            escaped << "\\u00";
            escaped << kHex[code >> 4];
            escaped << kHex[code & 0xf];
        }
        at = run + 1;
    }
    escaped << '"';
}

// A line that need not be UTF-8, as to_json_text carries it.
void write_line(Sink& out, std::string_view line)
{
    // ASCII and UTF-8 are their own JSON text.
    if (is_valid_utf8(line)) {
        write_string(out, line);
        return;
    }
    bool ignored;
    write_string(out, to_json_text(line, ignored));
}

void write_nullable(Sink& out, const std::string* text)
{
    if (text)
        write_string(out, *text);
    else
        out << "null";
}

// A small value (a scalar, the summary) dumped whole, its lines indented to where it stands.
void write_nested(Sink& out, const json& value, int depth)
{
    const std::string text = value.dump(2);
    std::size_t start = 0;
    for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1) {
        out.append(text.data() + start, newline + 1 - start);
        indent(out, depth);
    }
    out.append(text.data() + start, text.size() - start);
}

// An array of n elements at `depth`; element(k) writes the k-th.
template <typename Element>
void write_array(Sink& out, int depth, std::size_t n, Element element)
{
    if (n == 0) {
        out << "[]";
        return;
    }
    out << '[';
    for (std::size_t k = 0; k < n; ++k) {
        out << (k ? ",\n" : "\n");
        indent(out, depth + 1);
        element(k);
    }
    out << '\n';
    indent(out, depth);
    out << ']';
}

// The members of an object at `depth`, written in the order they are given (callers give them sorted).
class Members {
public:
    Members(Sink& out, int depth) : out_(out), depth_(depth) { out_ << '{'; }
    Sink& key(const char* name)
    {
        // ",\n", the indent, '"', the name and "\": " made in one piece and appended at once.
        char text[96];
        std::size_t n = 0;
        if (!first_)
            text[n++] = ',';
        first_ = false;
        text[n++] = '\n';
        const std::size_t spaces = std::min<std::size_t>(2 * static_cast<std::size_t>(depth_ + 1), 32);
        std::memset(text + n, ' ', spaces);
        n += spaces;
        text[n++] = '"';
        const std::size_t length = std::strlen(name);
        if (n + length + 3 > sizeof text) {
            out_.append(text, n);
            out_.append(name, length);
            out_.append("\": ", 3);
            return out_;
        }
        std::memcpy(text + n, name, length);
        std::memcpy(text + n + length, "\": ", 3);
        out_.append(text, n + length + 3);
        return out_;
    }
    void close()
    {
        if (!first_) {
            out_ << '\n';
            indent(out_, depth_);
        }
        out_ << '}';
    }

private:
    Sink& out_;
    int depth_;
    bool first_ = true;
};

const char* boolean(bool b)
{
    return b ? "true" : "false";
}

// One element of "rows", an object at depth 2.
void write_row(Sink& out, const Comparison& c, const Row& row)
{
    constexpr int depth = 2;
    const std::size_t n = c.size();
    const Verdict* v = row.verdict(c.options.reading);
    const bool per_library = v && (depends_on_earlier_cell(*v) || depends_on_int_width(*v));
    // "latin1" is only present when some value was mapped byte by byte.
    bool any_latin1 = false;
    for (std::size_t k = 0; k < n && !any_latin1; ++k)
        if (const std::string_view* value = c.value(row, k))
            any_latin1 = !is_valid_utf8(*value);

    Members entry(out, depth);
    // Only on rows whose routines came from another library somewhere: that file per library, or null.
    if (!row.borrowed.empty())
        write_array(entry.key("borrowed_from"), depth + 1, n, [&](std::size_t k) {
            if (const std::string* from = row.borrowed_from(k))
                write_line(out, *from);
            else
                out << "null";
        });
    write_nullable(entry.key("call"), row.line ? &row.line->call : nullptr);
    write_nullable(entry.key("clause"), v ? &v->clause : nullptr);
    entry.key("differs") << boolean(row.differs);
    // Where the expected line depends on what an earlier probe stored, it is per library.
    if (per_library) {
        write_string(entry.key("expected"), *c.expected(row, c.options.reference));
        write_array(entry.key("expected_per_library"), depth + 1, n,
                    [&](std::size_t k) { write_string(out, *c.expected(row, k)); });
    } else if (v && v->pattern) {
        // The extended probe's expectation is a pattern; where its alternatives are for some targets only,
        // the ones for each library's target are given too.
        write_nullable(entry.key("expected"), v->expected.empty() ? nullptr : &v->expected);
        if (!row.expected.empty())
            write_array(entry.key("expected_per_library"), depth + 1, row.expected.size(),
                        [&](std::size_t k) { write_string(out, row.expected[k]); });
    } else {
        write_nullable(entry.key("expected"), v && v->standard == Standard::Fixed ? &v->expected : nullptr);
    }
    if (!row.findings.empty())
        write_array(entry.key("findings"), depth + 1, n, [&](std::size_t k) {
            const CallFinding f = row.finding(k);
            out << (f == CallFinding::Crashed ? "\"crashed\""
                    : f == CallFinding::Hung  ? "\"hung\""
                    : f == CallFinding::Absent ? "\"absent\""
                                               : "null");
        });
    write_string(entry.key("group"), group_name(row.group));
    write_array(entry.key("judgements"), depth + 1, n, [&](std::size_t k) {
        const char* j = judgement_name(row.judgement(k));
        if (j)
            out << '"' << j << '"';
        else
            out << "null";
    });
    write_line(entry.key("label"), row.label);
    if (any_latin1)
        write_array(entry.key("latin1"), depth + 1, n, [&](std::size_t k) {
            const std::string_view* value = c.value(row, k);
            out << boolean(value && !is_valid_utf8(*value));
        });
    if (row.line)
        entry.key("run_order") << row.line->run_order;
    else
        entry.key("run_order") << "null";
    if (v)
        write_string(entry.key("standard"), standard_name(v->standard));
    else
        entry.key("standard") << "null";
    // Only on rows where a line differed between two runs of its build: both runs' text, or null.
    bool any_unstable = false;
    for (std::size_t k = 0; k < n && !any_unstable; ++k)
        any_unstable = c.unstable(row, k) != nullptr;
    if (any_unstable)
        write_array(entry.key("unstable"), depth + 1, n, [&](std::size_t k) {
            const UnstableLine* u = c.unstable(row, k);
            if (!u) {
                out << "null";
                return;
            }
            out << "{\"line\": " << u->line + 1 << ", \"runs\": [";
            write_line(out, u->runs[0]);
            out << ", ";
            write_line(out, u->runs[1]);
            out << "]}";
        });
    write_array(entry.key("values"), depth + 1, n, [&](std::size_t k) {
        const std::string_view* value = c.value(row, k);
        if (value && !any_latin1)
            write_string(out, *value);  // every value is UTF-8, as checked above
        else if (value)
            write_line(out, *value);
        else
            out << "null";
    });
    entry.close();
}

// The porting view (--from/--to): the rows whose result changes, as indices into "rows", and what
// the text summarises of them: the value each predicate returns for true, and the locale's classes.
json porting_document(const Comparison& c, const RenderOptions& options)
{
    bool ignored;
    const auto [from, to] = *options.porting;
    json changed = json::array(), summarised = json::array();
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        if (porting_change(c, c.rows[r], from, to)) {
            changed.push_back(r);
            if (summarised_by_locale(c, c.rows[r]))
                summarised.push_back(r);
        }
    json doc = {{"from", to_json_text(c.library(from), ignored)},
                {"to", to_json_text(c.library(to), ignored)},
                {"changed_rows", changed},
                {"summarised_rows", summarised}};
    if (c.probe == Probe::First) {
        const auto values = true_values(c);
        const std::vector<std::string> locale = locale_classes(c);
        json trues = json::object();
        bool changes = false;
        for (std::size_t p = 0; p < kPredicates.size(); ++p) {
            trues[kPredicates[p]] = {{"from", values[from][p]}, {"to", values[to][p]}};
            changes = changes || values[from][p] != values[to][p];
        }
        doc["true_values"] = trues;
        doc["true_value_changes"] = changes;
        doc["locale_classes"] = {{"from", locale[from]}, {"to", locale[to]}};
    }
    return doc;
}

}  // namespace

void render_json(std::ostream& stream, const Comparison& c, const RenderOptions& options)
{
    Sink out(stream);
    const std::size_t n = c.size();
    bool any_library_latin1 = false;
    for (std::size_t k = 0; k < n; ++k)
        any_library_latin1 = any_library_latin1 || !is_valid_utf8(c.library(k));

    Members doc(out, 0);
    // The extended probe's columns held to Annex F, by name.
    if (c.probe == Probe::Extended) {
        std::vector<std::size_t> held;
        for (std::size_t k = 0; k < n; ++k)
            if (c.annex_f[k])
                held.push_back(k);
        write_array(doc.key("annex_f"), 1, held.size(), [&](std::size_t h) { write_line(out, c.library(held[h])); });
    }
    // What the transcripts cover: the calls of the line table by group, and the routines each probes.
    const Coverage coverage = coverage_of(line_table(c.probe));
    json covered = {{"calls", coverage.calls}, {"groups", json::array()}, {"text", coverage_sentence(coverage)}};
    for (const GroupCoverage& group : coverage.groups)
        covered["groups"].push_back({{"group", group_name(group.group)}, {"calls", group.calls}, {"routines", group.routines}});
    write_nested(doc.key("coverage"), covered, 1);
    doc.key("differing_rows") << c.differing_rows();
    write_array(doc.key("ends_with_newline"), 1, n,
                [&](std::size_t k) { out << boolean(c.transcripts[k].ends_with_newline); });
    // --group: the rows, counts and summary are of this group alone.
    if (c.options.group)
        write_string(doc.key("group"), group_name(*c.options.group));
    else
        doc.key("group") << "null";
    // Libraries whose transcripts are the same: each group's names, the first the column's name in the other
    // formats; and the members that differ from their group's first in line ends alone.
    const ColumnGroups groups = options.columns.group_of.size() == n ? options.columns : group_identical(c);
    std::vector<std::size_t> line_ends_only;
    for (const ColumnGroup& group : groups.groups)
        line_ends_only.insert(line_ends_only.end(), group.line_ends_only.begin(), group.line_ends_only.end());
    std::sort(line_ends_only.begin(), line_ends_only.end());
    write_array(doc.key("grouped_but_for_line_ends"), 1, line_ends_only.size(),
                [&](std::size_t m) { write_line(out, c.library(line_ends_only[m])); });
    write_array(doc.key("groups"), 1, groups.groups.size(), [&](std::size_t g) {
        const std::vector<std::size_t>& members = groups.groups[g].members;
        write_array(out, 2, members.size(), [&](std::size_t m) { write_line(out, c.library(members[m])); });
    });
    write_array(doc.key("libraries"), 1, n, [&](std::size_t k) { write_line(out, c.library(k)); });
    // Like "latin1" on a row: only present when some name was mapped byte by byte.
    if (any_library_latin1)
        write_array(doc.key("libraries_latin1"), 1, n,
                    [&](std::size_t k) { out << boolean(!is_valid_utf8(c.library(k))); });
    write_array(doc.key("line_ends"), 1, n,
                [&](std::size_t k) { out << (c.transcripts[k].crlf ? "\"crlf\"" : "\"lf\""); });
    doc.key("mode") << (c.options.mode == Mode::Truth ? "\"truth\"" : "\"raw\"");
    // Notes and warnings quote names and lines, which need not be UTF-8.
    write_array(doc.key("notes"), 1, c.notes.size(), [&](std::size_t k) { write_line(out, c.notes[k]); });
    if (options.porting)
        write_nested(doc.key("porting"), porting_document(c, options), 1);
    if (c.probe == Probe::Extended) {
        write_string(doc.key("probe"), "libc-probe-extended");
        doc.key("probe_version") << extended_table_version();
    }
    doc.key("reading") << (c.options.reading == Reading::Posix ? "\"posix\"" : "\"strict-c\"");
    write_line(doc.key("reference"), c.library(c.options.reference));
    write_array(doc.key("rows"), 1, c.rows.size(), [&](std::size_t r) {
        write_row(out, c, c.rows[r]);
        out.flush_if_full();
    });
    doc.key("schema_version") << 2;
    // Keyed by name, in nlohmann's (sorted) order; one entry per library, so small beside a row.
    bool ignored;
    json summary = json::object();
    for (std::size_t k = 0; k < n; ++k)
        summary[to_json_text(c.library(k), ignored)] = {{"violations", c.summary[k].violations},
                                                         {"undefined_differing", c.summary[k].undefined_differing},
                                                         {"unspecified_variations", c.summary[k].unspecified_variations}};
    if (c.probe == Probe::Extended)
        for (std::size_t k = 0; k < c.size(); ++k) {
            // The extended probe's own findings; the first probe's documents keep their shape.
            const LibrarySummary& s = c.summary[k];
            json& entry = summary[to_json_text(c.library(k), ignored)];
            entry["departures"] = s.departures;
            entry["not_judged"] = s.not_judged;
            entry["crashed"] = s.crashed;
            entry["hung"] = s.hung;
            entry["absent"] = s.absent;
            entry["rest_lost"] = s.rest_lost;
            entry["end_missing"] = s.end_missing;
        }
    // Lines unstable between two runs and rows of another library's routines: only where there are any.
    for (std::size_t k = 0; k < c.size(); ++k) {
        json& entry = summary[to_json_text(c.library(k), ignored)];
        if (c.summary[k].unstable)
            entry["unstable"] = c.summary[k].unstable;
        if (c.summary[k].borrowed)
            entry["borrowed_rows"] = c.summary[k].borrowed;
    }
    // Rows after the end of a transcript cut short: only where there are any.
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].missing)
            summary[to_json_text(c.library(k), ignored)]["missing"] = c.summary[k].missing;
    write_nested(doc.key("summary"), summary, 1);
    write_array(doc.key("warnings"), 1, c.warnings.size(), [&](std::size_t k) { write_line(out, c.warnings[k]); });
    doc.close();
    out << '\n';
    out.flush();
}

}  // namespace libc_compare
