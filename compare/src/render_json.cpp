// JSON output: every row with each library's line restored byte for byte, its verdict and judgements.
// The document is written as it is made, row by row, so that memory stays one row's worth however
// many inputs there are. The layout is nlohmann's dump(2) (keys in sorted order, two spaces a level),
// which readers of schema 2 have always been given; the shared writer escapes an ASCII string as
// nlohmann does, and nlohmann escapes the rest.
#include "probe.h"
#include "coverage.h"
#include "output_writer.h"
#include "render.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace libc_compare {

namespace {

using nlohmann::json;

void indent(Writer& out, int depth)
{
    out.put_spaces(2 * static_cast<std::size_t>(depth));
}

// ",\n" and the indent of the deepest level the writer nests: the break before an element or a key, and
// before a closing bracket, is a view of it, one piece however deep it stands. Its storage is longer than
// the text, so that any view of it is copied as one short block.
constexpr std::size_t kBreaksSize = 22;
constexpr char kBreaks[48] = ",\n                    ";
static_assert(kBreaks[kBreaksSize - 1] == ' ' && kBreaks[kBreaksSize] == '\0');
constexpr int kDeepest = static_cast<int>(kBreaksSize - 2) / 2;
// How many bytes of a key or a break are copied as one block; each is shorter.
constexpr std::size_t kShortCopy = 40;

// The break before the first element or key at `depth` (a newline and the indent), or before a later one
// (a comma first).
[[gnu::always_inline]] inline void line_break(Writer& out, int depth, bool first)
{
    if (depth > kDeepest) {
        out << (first ? "\n" : ",\n");
        indent(out, depth);
        return;
    }
    out.put_short<kShortCopy>(kBreaks + (first ? 1 : 0), (first ? 1 : 2) + 2 * static_cast<std::size_t>(depth));
}

// A key of an object at `depth` as one piece: the comma, newline and indent before it, the quoted name
// and the colon. Made once for the keys every row has.
class Key {
public:
    Key(int depth, std::string_view name) : depth_(depth)
    {
        const std::string text = ",\n" + std::string(2 * static_cast<std::size_t>(depth + 1), ' ') + '"' +
                                 std::string(name) + "\": ";
        if (text.size() > kShortCopy)
            throw std::logic_error("a JSON key longer than a short copy: " + text);
        text.copy(text_.data(), text.size());
        size_ = text.size();
    }
    int depth() const { return depth_; }
    // Written as one short block; the first key of an object has no comma before it. (Inlined: a row
    // writes a dozen keys, and the call cost as much as the copy.)
    [[gnu::always_inline]] void write(Writer& out, bool first) const
    {
        out.put_short<kShortCopy>(text_.data() + (first ? 1 : 0), size_ - (first ? 1 : 0));
    }

private:
    int depth_;
    std::array<char, kShortCopy + 1> text_{};
    std::size_t size_;
};

// Names as JSON strings, quoted once: a row gives its group, standard and each library's judgement.
template <std::size_t N, typename Name>
std::array<std::string, N> quoted_names(Name name)
{
    std::array<std::string, N> quoted;
    for (std::size_t k = 0; k < N; ++k) {
        const char* text = name(k);
        // (a name is a plain word, most often, which a JSON string holds as it is)
        const std::string_view plain = text ? text : "";
        quoted[k] = !text                                    ? "null"
                    : json_plain_prefix(plain) == plain.size() ? '"' + std::string(plain) + '"'
                                                               : json(text).dump();
    }
    return quoted;
}

std::string_view quoted_group(Group g)
{
    static const auto names = quoted_names<kGroupCount>([](std::size_t k) { return group_name(static_cast<Group>(k)); });
    return names[static_cast<std::size_t>(g)];
}

std::string_view quoted_standard(Standard s)
{
    static const auto names =
        quoted_names<static_cast<std::size_t>(Standard::AnnexF) + 1>([](std::size_t k) { return standard_name(static_cast<Standard>(k)); });
    return names[static_cast<std::size_t>(s)];
}

// A judgement's name quoted, or null for none.
std::string_view quoted_judgement(Judgement j)
{
    static const auto names = quoted_names<static_cast<std::size_t>(Judgement::Absent) + 1>(
        [](std::size_t k) { return judgement_name(static_cast<Judgement>(k)); });
    return names[static_cast<std::size_t>(j)];
}

// A string as JSON, escaped as nlohmann's dump() escapes it. Text with bytes beyond ASCII goes to
// nlohmann, which also checks that it is UTF-8.
void write_string(Writer& out, std::string_view text)
{
    if (!out.put_json_string_if_ascii(text))
        out << json(std::string(text)).dump();
}

// A line that need not be UTF-8, as to_json_text carries it (ASCII, most lines, as it is); `plain`, where
// given, how many of its first bytes a JSON string holds as they are.
void write_line(Writer& out, std::string_view line, std::optional<std::size_t> plain = std::nullopt)
{
    if (plain ? out.put_json_string_if_ascii(line, *plain) : out.put_json_string_if_ascii(line))
        return;
    bool ignored;
    const std::string text = to_json_text(line, ignored);
    out << json(text).dump();
}

// A text of the line table: its JSON form where the generated table gives it, else escaped here.
void write_table_text(Writer& out, std::string_view text, std::string_view json_form)
{
    if (json_form.empty())
        write_string(out, text);
    else
        out << json_form;
}

// A small value (a scalar, the summary) dumped whole, its lines indented to where it stands.
void write_nested(Writer& out, const json& value, int depth)
{
    const std::string text = value.dump(2);
    std::size_t start = 0;
    for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1) {
        out.put(text.data() + start, newline + 1 - start);
        indent(out, depth);
    }
    out.put(text.data() + start, text.size() - start);
}

// An array of n elements at `depth` written a run at a time: run(k) writes the elements from k on, each
// after its break (line_break at depth + 1), and gives where it stopped.
template <typename Run>
void write_array_runs(Writer& out, int depth, std::size_t n, Run run)
{
    if (n == 0) {
        out << "[]";
        return;
    }
    out << '[';
    for (std::size_t k = 0; k < n;)
        k = run(k);
    line_break(out, depth, true);
    out << ']';
}

// An array of n elements at `depth`; element(k) writes the k-th.
template <typename Element>
void write_array(Writer& out, int depth, std::size_t n, Element element)
{
    write_array_runs(out, depth, n, [&](std::size_t k) {
        line_break(out, depth + 1, k == 0);
        element(k);
        return k + 1;
    });
}

// The members of an object at `depth`, written in the order they are given (callers give them sorted).
class Members {
public:
    Members(Writer& out, int depth) : out_(out), depth_(depth) { out_ << '{'; }
    Writer& key(std::string_view name)
    {
        line_break(out_, depth_ + 1, first_);
        out_ << '"' << name << "\": ";
        first_ = false;
        return out_;
    }
    // (Inlined, as Key::write is.)
    [[gnu::always_inline]] Writer& key(const Key& name)
    {
        assert(name.depth() == depth_);
        name.write(out_, first_);
        first_ = false;
        return out_;
    }
    void close()
    {
        if (!first_)
            line_break(out_, depth_, true);
        out_ << '}';
    }

private:
    Writer& out_;
    int depth_;
    bool first_ = true;
};

std::string_view boolean(bool b)
{
    return b ? "true" : "false";
}

// The keys of a row's object, at depth 2, in the order they are written.
struct RowKeys {
    static constexpr int kDepth = 2;
    Key borrowed_from{kDepth, "borrowed_from"}, call{kDepth, "call"}, clause{kDepth, "clause"},
        differs{kDepth, "differs"}, expected{kDepth, "expected"}, expected_per_library{kDepth, "expected_per_library"},
        findings{kDepth, "findings"}, group{kDepth, "group"}, judgements{kDepth, "judgements"}, label{kDepth, "label"},
        latin1{kDepth, "latin1"}, run_order{kDepth, "run_order"}, standard{kDepth, "standard"},
        unstable{kDepth, "unstable"}, values{kDepth, "values"};
};

const RowKeys& row_keys()
{
    static const RowKeys keys;
    return keys;
}

constexpr std::size_t kJudgements = static_cast<std::size_t>(Judgement::Absent) + 1;

// A row's lines, kept from row to row: each library's line, and how many of its first bytes a JSON string
// holds as they are (json_plain_prefix), read once for the latin1 check and the writing.
struct RowValues {
    // Per library, whether it wrote a line in the row, and whether that line is the line of the last library
    // before it with one, byte for byte: most are, and such a line is neither scanned nor escaped again.
    enum Kind : unsigned char { kNone, kLine, kRepeat };
    std::vector<unsigned char> kinds;
    // Per library, its line and its plain start: only where it wrote one (the rest are left from earlier
    // rows, so that each row only clears its kinds).
    std::vector<std::string_view> lines;
    std::vector<std::size_t> plain;
    bool has(std::size_t k) const { return kinds[k] != kNone; }
    // Whether any transcript's record marks a line unstable, found on the first row: most often none does,
    // and then no row looks at each library for one.
    std::optional<bool> any_unstable_record;
    // Per judgement, its element of a row's per-library arrays after the break before it, once a library,
    // made on first use: a run of equal elements (a stray row's nulls, most of a column of judgements)
    // is written as one copy of a slice.
    std::array<std::string, kJudgements> repeated;
};

// The elements k in [from, to) of a per-library array of n at `depth` that all read as judgement j's
// name (null for none), each after its break, as write_array() writes them one by one.
void write_repeated(Writer& out, RowValues& room, int depth, std::size_t n, Judgement j, std::size_t from, std::size_t to)
{
    assert(depth <= kDeepest);
    const std::size_t break_size = 2 + 2 * static_cast<std::size_t>(depth);
    const std::string_view name = quoted_judgement(j);
    const std::size_t size = break_size + name.size();
    std::string& repeated = room.repeated[static_cast<std::size_t>(j)];
    if (repeated.empty()) {
        repeated.reserve(size * n);
        for (std::size_t k = 0; k < n; ++k)
            repeated.append(kBreaks, break_size).append(name);
    }
    const std::size_t start = from * size + (from == 0 ? 1 : 0);
    out.put_through(repeated.data() + start, to * size - start);
}

// Whether two texts hold the same bytes: sixteen at a time where the machine has the instructions, the
// last block read where the texts end, without a call for the short lines of a row.
bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
#if defined(__SSE2__)
    constexpr std::size_t kBlock = 16;
    const std::size_t size = a.size();
    if (size >= kBlock) {
        const auto differ = [&](std::size_t at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xffff;
        };
        for (std::size_t at = 0; at + kBlock < size; at += kBlock)
            if (differ(at))
                return false;
        return !differ(size - kBlock);
    }
#endif
    return a == b;
}

// An array of strings at `depth`; a string equal to the one before it (most, where the libraries' targets
// agree) copied from the buffer where it is still there.
void write_strings(Writer& out, int depth, const std::vector<std::string>& strings)
{
    Writer::Mark last{};
    std::size_t last_size = 0;
    write_array(out, depth, strings.size(), [&](std::size_t k) {
        if (k > 0 && same_text(strings[k - 1], strings[k]) && out.put_again(last, last_size))
            return;
        last = out.mark();
        write_string(out, strings[k]);
        last_size = out.mark().at - last.at;
    });
}

// Each library's line in a row, in library order: the row's (library, line) pairs walked once. True where
// some line is not UTF-8 (which "latin1" marks).
bool row_values(const Comparison& c, const Row& row, RowValues& values)
{
    bool any_latin1 = false;
    values.kinds.assign(c.size(), RowValues::kNone);
    values.lines.resize(c.size());
    values.plain.resize(c.size());
    std::optional<std::size_t> last;
    for (const auto& [k, line] : row.cells) {
        const std::string_view text = c.transcripts[k].lines[line];
        values.lines[k] = text;
        const bool repeat = last && same_text(values.lines[*last], text);
        values.kinds[k] = repeat ? RowValues::kRepeat : RowValues::kLine;
        if (repeat) {  // (read as the line it repeats)
            values.plain[k] = values.plain[*last];
        } else {
            values.plain[k] = json_plain_prefix(text);
            // (its plain start is ASCII)
            if (!any_latin1 && values.plain[k] != text.size())
                any_latin1 = !is_ascii(text.substr(values.plain[k])) && !is_valid_utf8(text);
        }
        last = k;
    }
    return any_latin1;
}

// One element of "rows", an object at depth 2. `row_lines` is room for the row's lines, kept from row to row.
void write_row(Writer& out, const Comparison& c, const Row& row, RowValues& row_lines)
{
    const RowKeys& keys = row_keys();
    constexpr int depth = RowKeys::kDepth;
    const std::size_t n = c.size();
    const Verdict* v = row.verdict(c.options.reading);
    const bool per_library = v && (depends_on_earlier_cell(*v) || depends_on_int_width(*v));
    // "latin1" is only present when some value was mapped byte by byte.
    const bool any_latin1 = row_values(c, row, row_lines);
    const std::vector<std::string_view>& values = row_lines.lines;

    Members entry(out, depth);
    // Only on rows whose routines came from another library somewhere: that file per library, or null.
    if (!row.borrowed().empty())
        write_array(entry.key(keys.borrowed_from), depth + 1, n, [&](std::size_t k) {
            if (const std::string* from = row.borrowed_from(k))
                write_line(out, *from);
            else
                out << "null";
        });
    if (row.line)
        write_table_text(entry.key(keys.call), row.line->call, row.line->call_json);
    else
        entry.key(keys.call) << "null";
    if (v)
        write_table_text(entry.key(keys.clause), v->clause, v->clause_json);
    else
        entry.key(keys.clause) << "null";
    entry.key(keys.differs) << boolean(row.differs);
    // Where the expected line depends on what an earlier probe stored, it is per library.
    if (per_library) {
        write_string(entry.key(keys.expected), *c.expected(row, c.options.reference));
        write_array(entry.key(keys.expected_per_library), depth + 1, n,
                    [&](std::size_t k) { write_string(out, *c.expected(row, k)); });
    } else if (v && v->pattern) {
        // The extended probe's expectation is a pattern; where its alternatives are for some targets only,
        // the ones for each library's target are given too.
        if (v->expected.empty())
            entry.key(keys.expected) << "null";
        else
            write_table_text(entry.key(keys.expected), v->expected, v->expected_json);
        if (!row.expected().empty())
            write_strings(entry.key(keys.expected_per_library), depth + 1, row.expected());
    } else {
        if (v && v->standard == Standard::Fixed)
            write_table_text(entry.key(keys.expected), v->expected, v->expected_json);
        else
            entry.key(keys.expected) << "null";
    }
    if (!row.findings().empty())
        write_array(entry.key(keys.findings), depth + 1, n, [&](std::size_t k) {
            const CallFinding f = row.finding(k);
            out << (f == CallFinding::Crashed ? std::string_view("\"crashed\"")
                    : f == CallFinding::Hung  ? std::string_view("\"hung\"")
                    : f == CallFinding::Absent ? std::string_view("\"absent\"")
                                               : std::string_view("null"));
        });
    entry.key(keys.group) << quoted_group(row.group);
    // Runs of one judgement, a copy each: a stray row's nulls are one run.
    const std::vector<Judgement>& judgements = row.judgements();
    write_array_runs(entry.key(keys.judgements), depth + 1, n, [&](std::size_t from) {
        const Judgement j = judgements.empty() ? Judgement::None : judgements[from];
        std::size_t to = judgements.empty() ? n : from + 1;
        while (to < n && judgements[to] == j)
            ++to;
        write_repeated(out, row_lines, depth + 2, n, j, from, to);
        return to;
    });
    // A table row's label is its LineRow's.
    if (row.line)
        write_table_text(entry.key(keys.label), row.label(), row.line->label_json);
    else
        write_line(entry.key(keys.label), row.label());
    if (any_latin1)
        write_array(entry.key(keys.latin1), depth + 1, n, [&](std::size_t k) {
            out << boolean(row_lines.has(k) && !is_ascii(values[k]) && !is_valid_utf8(values[k]));
        });
    if (row.line)
        entry.key(keys.run_order) << row.line->run_order;
    else
        entry.key(keys.run_order) << "null";
    if (v)
        entry.key(keys.standard) << quoted_standard(v->standard);
    else
        entry.key(keys.standard) << "null";
    // Only on rows where a line differed between two runs of its build: both runs' text, or null.
    if (!row_lines.any_unstable_record) {
        row_lines.any_unstable_record = false;
        for (const Transcript& t : c.transcripts)
            *row_lines.any_unstable_record = *row_lines.any_unstable_record || !t.unstable.empty();
    }
    bool any_unstable = false;
    for (std::size_t k = 0; k < n && !any_unstable && *row_lines.any_unstable_record; ++k)
        any_unstable = c.unstable(row, k) != nullptr;
    if (any_unstable)
        write_array(entry.key(keys.unstable), depth + 1, n, [&](std::size_t k) {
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
    // A run of libraries without a line as one copy of nulls (the element of no judgement); a line that
    // the last library with one wrote as well, as a copy of that one's string where it is still buffered.
    Writer::Mark last_string{};
    std::size_t last_string_size = 0;
    write_array_runs(entry.key(keys.values), depth + 1, n, [&](std::size_t k) {
        if (!row_lines.has(k)) {
            std::size_t to = k + 1;
            while (to < n && !row_lines.has(to))
                ++to;
            write_repeated(out, row_lines, depth + 2, n, Judgement::None, k, to);
            return to;
        }
        line_break(out, depth + 2, k == 0);
        if (row_lines.kinds[k] == RowValues::kRepeat && out.put_again(last_string, last_string_size))
            return k + 1;
        const Writer::Mark start = out.mark();
        if (row_lines.plain[k] == values[k].size())
            out.put_json_plain(values[k]);
        else
            write_line(out, values[k], row_lines.plain[k]);
        const Writer::Mark end = out.mark();
        // (a string that did not fit the buffer's rest starts after a flush: not copied again)
        last_string = start;
        last_string_size = end.at - start.at;
        return k + 1;
    });
    entry.close();
}

// What the transcripts cover, an object at `depth`: the calls of the line table by group, and the routines
// each probes.
void write_coverage(Writer& out, const Coverage& coverage, int depth)
{
    Members covered(out, depth);
    covered.key("calls") << coverage.calls;
    write_array(covered.key("groups"), depth + 1, coverage.groups.size(), [&](std::size_t g) {
        const GroupCoverage& group = coverage.groups[g];
        Members entry(out, depth + 2);
        entry.key("calls") << group.calls;
        entry.key("group") << quoted_group(group.group);
        write_array(entry.key("routines"), depth + 3, group.routines.size(),
                    [&](std::size_t r) { write_string(out, group.routines[r]); });
        entry.close();
    });
    write_string(covered.key("text"), coverage_sentence(coverage));
    covered.close();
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
    Writer out(stream);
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
    write_coverage(doc.key("coverage"), coverage_of(c.probe), 1);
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
    RowValues row_lines;
    write_array(doc.key("rows"), 1, c.rows.size(), [&](std::size_t r) { write_row(out, c, c.rows[r], row_lines); });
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
}

}  // namespace libc_compare
