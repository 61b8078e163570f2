// Text output: per group the rows that matter, each cell judged, then per-library findings.
#include "baseline.h"
#include "probe.h"
#include "record_marks.h"
#include "coverage.h"
#include "output_writer.h"
#include "render.h"
#include "table_cells.h"
#include "text_encoding.h"
#include "text_wrap.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace libc_compare {

namespace {

// Very long cells do not widen a column past this; they just overflow.
constexpr std::size_t kMaxColumn = 48;

struct Style {
    bool on;
    std::size_t width;  // the terminal's columns, 0 for no limit
    std::string paint(const std::string& text, const char* code) const
    {
        return on && code ? std::string("\x1b[") + code + "m" + text + "\x1b[m" : text;
    }
    // A paragraph wrapped at word boundaries to the terminal's width.
    std::string wrap(const std::vector<Piece>& pieces, std::size_t indent = 0, std::size_t hanging = 2) const
    {
        if (!on)
            return wrap_paragraph(pieces, width, indent, hanging, Painter());
        return wrap_paragraph(pieces, width, indent, hanging,
                              [this](const std::string& text, const char* code) { return paint(text, code); });
    }
};

Piece prose(std::string text, const char* colour = nullptr)
{
    return {std::move(text), false, colour};
}

Piece atom(std::string text, const char* colour = nullptr)
{
    return {std::move(text), true, colour};
}

constexpr const char* kBold = "1";
constexpr const char* kCyan = "36";
constexpr const char* kViolates = "1;31";
constexpr const char* kUndefined = "33";
constexpr const char* kDeparts = "35";

std::string pad(const std::string& shown, std::size_t width)
{
    std::size_t w = display_width(shown);
    return w >= width ? std::string() : std::string(width - w, ' ');
}

// The mark after a cell: '!' violates, '?' an undefined call (anything goes), '~' departs from
// recommended practice, '-' not judged on this target; nothing elsewhere.
// A view, so that a cell takes its size without counting it.
std::string_view mark_of(Judgement j)
{
    using namespace std::string_view_literals;
    switch (j) {
    case Judgement::Violates: return " !"sv;
    case Judgement::Undefined: return " ?"sv;
    case Judgement::Departs: return " ~"sv;
    case Judgement::NotJudged: return " -"sv;
    default: return ""sv;
    }
}

// What the records add after a cell's mark: '#' the line differed between two runs of the build,
// "@FILE" its routines came from another library's FILE.
std::string record_marks(const Comparison& c, const Row& row, std::size_t k)
{
    std::string marks = c.unstable(row, k) ? " #" : "";
    if (const std::string* from = row.borrowed_from(k))
        marks += " @" + escape_visible(*from);
    return marks;
}

// "[result]" with its judgement's mark and the records' marks.
std::string shown_cell(const Comparison& c, const Row& row, std::size_t k)
{
    std::optional<std::string> result = cell_result(c, row, k);
    std::string cell = result ? "[" + escape_line(c, *result) + "]" : c.missing(row, k) ? "(missing)" : "(none)";
    return cell.append(mark_of(row.judgement(k))) + record_marks(c, row, k);
}

const char* colour_of(Judgement j)
{
    return j == Judgement::Violates    ? kViolates
           : j == Judgement::Undefined ? kUndefined
           : j == Judgement::Departs   ? kDeparts
                                       : nullptr;
}

const char* plural(std::size_t n, const char* one, const char* many)
{
    return n == 1 ? one : many;
}

bool any_record_marks(const Comparison& c)
{
    for (const LibrarySummary& s : c.summary)
        if (s.unstable || s.borrowed)
            return true;
    return false;
}

std::string row_number(const Row& row)
{
    return row.line ? std::to_string(row.line->run_order) : "-";
}

// The names of the columns after the pieces, each whole, separated where a line may break. Appended in
// room made once: at 10,000 inputs a list that grew, then was copied, held the run's peak.
void append_name_list(std::vector<Piece>& pieces, const Comparison& c, const std::vector<std::size_t>& columns,
                      const char* colour)
{
    pieces.reserve(pieces.size() + 2 * columns.size());
    for (std::size_t m = 0; m < columns.size(); ++m) {
        if (m)
            pieces.push_back(prose(", ", colour));
        pieces.push_back(atom(escape_visible(c.library(columns[m])), colour));
    }
}

// A call of the line table as pieces that break only between its statements ("; " outside a
// string literal), so that no line break falls inside a literal or an argument list.
std::vector<Piece> call_pieces(std::string prefix, std::string_view call)
{
    std::vector<Piece> pieces = {prose(std::move(prefix))};
    std::string statement;
    bool quoted = false;
    for (std::size_t pos = 0; pos < call.size(); ++pos) {
        const char ch = call[pos];
        statement += ch;
        if (quoted && ch == '\\' && pos + 1 < call.size())
            statement += call[++pos];
        else if (ch == '"')
            quoted = !quoted;
        else if (!quoted && ch == ';' && pos + 1 < call.size() && call[pos + 1] == ' ') {
            pieces.push_back(atom(std::move(statement)));
            pieces.push_back(prose(" "));
            statement.clear();
            ++pos;
        }
    }
    pieces.push_back(atom(std::move(statement)));
    return pieces;
}

void write_header(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style)
{
    std::vector<std::size_t> all(c.size());
    for (std::size_t k = 0; k < c.size(); ++k)
        all[k] = k;
    std::vector<Piece> names = {prose("libc-compare: " + std::to_string(c.size()) +
                                          plural(c.size(), " library: ", " libraries: "),
                                      kBold)};
    append_name_list(names, c, all, kBold);
    out << style.wrap(names);
    // Notes and warnings go to standard error (the command writes them), where a CI log shows them.
    std::vector<Piece> setting;
    if (c.size() == 1)
        setting.push_back(prose("judged on its own against C17/POSIX"));
    else
        setting = {prose("reference "), atom(escape_visible(c.library(c.options.reference))),
                   prose(options.reference_from == ReferenceFrom::FirstColumn
                             ? " (the first column; --reference NAME picks another)"
                         : options.reference_from == ReferenceFrom::Manifest
                             ? " (the matrix run's reference; --reference NAME picks another)"
                             : "")};
    setting.push_back(prose(std::string("; ") +
                            (c.options.mode == Mode::Truth && c.probe == Probe::First
                                 ? "predicates compared by truth (--raw compares values)"
                                 : "values compared as written") +
                            "; " + (c.options.reading == Reading::Posix ? "POSIX reading" : "strict ISO C reading")));
    out << style.wrap(setting);
    if (c.probe == Probe::Extended) {
        std::vector<std::size_t> held;
        for (std::size_t k = 0; k < c.size(); ++k)
            if (c.annex_f[k])
                held.push_back(k);
        std::vector<Piece> line = {
            prose(std::string(kExtendedHeader) + ' ' + std::to_string(extended_table_version()) + "; held to Annex F: ")};
        if (held.empty())
            line.push_back(prose("none"));
        append_name_list(line, c, held, nullptr);
        out << style.wrap(line);
    }
    // So that few differences are never read as libraries that are the same beyond these calls.
    out << style.wrap({prose("the transcripts cover " + coverage_sentence(coverage_of(c.probe)))});
    bool listed = false;
    for (std::size_t k : column_heads(c, options)) {
        if (column_others(options, k).empty())
            continue;
        if (!listed)
            out << style.wrap({prose("identical transcripts share a column (--no-group shows one for each):")});
        listed = true;
        out << style.wrap({prose(escape_visible(column_title(c, options, k)))}, 2, 4);
    }
}

void write_classification_summary(std::ostream& out, const Comparison& c, const RenderOptions& options,
                                  const Style& style)
{
    auto values = true_values(c);
    const std::vector<std::size_t> heads = column_heads(c, options);
    std::size_t name_width = 5;
    for (std::size_t k : heads)
        name_width = std::max(name_width, display_width(escape_visible(c.library(k))));
    out << "  true is" << pad("true is", name_width + 1);
    for (std::size_t p = 0; p < kPredicates.size(); ++p)
        out << "  " << kPredicates[p] << (p + 1 < kPredicates.size() ? pad(kPredicates[p], 14) : "");
    out << '\n';
    for (std::size_t k : heads) {
        std::string name = escape_visible(c.library(k));
        out << "  " << name << pad(name, name_width + 1);
        for (std::size_t p = 0; p < values[k].size(); ++p) {
            std::string text;
            for (long long v : values[k][p])
                text += (text.empty() ? "" : ",") + std::to_string(v);
            if (text.empty())
                text = "-";
            out << "  " << text << (p + 1 < values[k].size() ? pad(text, 14) : "");
        }
        out << '\n';
    }
    std::vector<std::string> locale = locale_classes(c);
    out << style.wrap({prose("codes 0x80-0xff, which the C locale leaves to each library:")}, 2, 4);
    for (std::size_t k : heads)
        out << style.wrap({atom(escape_visible(c.library(k)) + ":"), prose(" " + locale[k])}, 4, 6);
}

// A cell as shown_cell() makes it, in pieces that view the transcript: "[result]" or "(none)" or
// "(missing)", its judgement's mark and its record's mark. Cells whose result needs escaping, or
// that name the file their routines came from, are built whole instead (BuiltCell).
struct PlainCell {
    std::string_view body;
    bool bracketed = false;
    std::string_view mark, record;
    std::size_t width() const { return body.size() + (bracketed ? 2 : 0) + mark.size() + record.size(); }
};

// A cell built whole, with where it sits: measuring the table makes these, writing it takes them in
// the same order. Its text is kept while the texts kept stay within kBuiltTextBudget, so that a table
// of escaped cells in every column keeps memory to its positions; past that, writing builds it again.
struct BuiltCell {
    std::uint32_t row;     // in the rows shown
    std::uint32_t column;  // among the columns' heads
    std::uint32_t width;
    std::uint32_t text;  // in Measured::texts, or kNotKept
};
constexpr std::uint32_t kNotKept = 0xffffffffu;
constexpr std::size_t kBuiltTextBudget = std::size_t(8) << 20;

// What measuring a table's cells leaves for writing them: the columns' widths and the cells built whole.
struct Measured {
    std::vector<std::size_t> widths;
    std::vector<BuiltCell> built;
    std::vector<std::string> texts;
    std::size_t texts_size = 0;
    std::size_t label_width = 5;
};

// The table's columns: their heads, names and whether each record has unstable lines (read once
// rather than from each transcript a cell), and which column each library heads.
struct Columns {
    std::vector<std::size_t> heads;
    std::vector<std::string> names;
    std::vector<char> unstable;
    bool any_unstable = false;
    std::vector<std::size_t> of_library;  // kNoColumn where the library heads none

    Columns(const Comparison& c, const RenderOptions& options)
        : heads(column_heads(c, options)), of_library(column_of_library(c.size(), heads))
    {
        for (std::size_t k : heads) {
            names.push_back(escape_visible(c.library(k)));
            unstable.push_back(!c.transcripts[k].unstable.empty());
            any_unstable = any_unstable || unstable.back();
        }
    }
};

// What every cell of a row asks of the row, read once a row: where its lines' results start, its
// judgements (nullptr where it has none), whether some library's routines came from another's, and
// the row a transcript cut short must reach for an absent cell there to be missing.
struct RowFacts {
    RowResults results;
    const Judgement* judgements;
    bool any_borrowed;
    int run_order;  // 0 on a stray row: none of its absent cells is missing
    Backslash backslash;

    RowFacts(const Comparison& c, const Row& row)
        : results{c, row},
          judgements(row.judgements().empty() ? nullptr : row.judgements().data()),
          any_borrowed(!row.borrowed().empty()),
          run_order(row.line ? row.line->run_order : 0),
          backslash(line_backslashes(c))
    {
    }
};

// Library k's cell of `row` in column h, given its line (nullptr for none): plain, or built whole
// where its result needs escaping or it names another library's file. Returns whether it is plain;
// `known_plain` where measuring found it so, which writing it then takes without looking again.
// Inline: it is called twice a cell, once measuring and once writing, millions of times.
inline bool make_cell(PlainCell& cell, const Comparison& c, const Row& row, const RowFacts& facts,
                      const Columns& columns, std::size_t h, const std::string_view* line, bool known_plain = false)
{
    const std::size_t k = columns.heads[h];
    cell.bracketed = line != nullptr;
    if (line) {
        cell.body = facts.results.of(*line);
        if (!known_plain && shows_escaped(cell.body, facts.backslash))
            return false;
    } else {
        cell.body = row.line && facts.run_order > c.ends_at[k] ? "(missing)" : "(none)";
    }
    if (!known_plain && facts.any_borrowed && row.borrowed_from(k))
        return false;
    cell.mark = facts.judgements ? mark_of(facts.judgements[k]) : std::string_view();
    cell.record = line && columns.any_unstable && columns.unstable[h] && c.unstable(row, k) ? " #" : "";
    return true;
}

// Every cell of the rows shown measured once: each column's width (at most kMaxColumn, at least its
// name's), the cells that need building built. A row whose absent cells are plain is walked over its
// lines alone; its absent cells count as "(none)" for each column that one of them falls in.
Measured measure_table(const Comparison& c, const std::vector<const Row*>& shown, const Columns& columns)
{
    const std::size_t n = columns.heads.size();
    Measured m;
    m.widths.resize(n);
    for (std::size_t h = 0; h < n; ++h)
        m.widths[h] = std::min(kMaxColumn, display_width(columns.names[h]));
    std::vector<std::size_t> lines_in_sparse_rows(n, 0);
    std::size_t sparse_rows = 0;
    PlainCell cell;
    std::vector<std::string_view> lines;
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const Row& row = *shown[r];
        const RowFacts facts(c, row);
        m.label_width = std::max(m.label_width, std::min(kMaxColumn, display_width(escape_line(c, row.label()))));
        auto measure = [&](std::size_t h, const std::string_view* line) {
            std::size_t w;
            if (make_cell(cell, c, row, facts, columns, h, line)) {
                w = cell.width();
            } else {
                std::string text = shown_cell(c, row, columns.heads[h]);
                w = display_width(text);
                std::uint32_t kept = kNotKept;
                if (m.texts_size + text.size() <= kBuiltTextBudget) {
                    m.texts_size += text.size();
                    kept = static_cast<std::uint32_t>(m.texts.size());
                    m.texts.push_back(std::move(text));
                }
                m.built.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(h),
                                   static_cast<std::uint32_t>(w), kept});
            }
            m.widths[h] = std::max(m.widths[h], std::min(kMaxColumn, w));
        };
        if (absent_cells_plain(row)) {
            ++sparse_rows;
            for (const auto& [k, index] : row.cells) {
                const std::size_t h = columns.of_library[k];
                if (h == kNoColumn)
                    continue;
                const std::string_view line = c.transcripts[k].lines[index];
                measure(h, &line);
                ++lines_in_sparse_rows[h];
            }
            continue;
        }
        gather_lines(c, row, columns.heads, lines);
        for (std::size_t h = 0; h < n; ++h) {
            prefetch_line(lines, h + kPrefetchAhead);
            measure(h, lines[h].data() ? &lines[h] : nullptr);
        }
    }
    for (std::size_t h = 0; h < n; ++h)
        if (lines_in_sparse_rows[h] < sparse_rows)
            m.widths[h] = std::max(m.widths[h], std::string_view("(none)").size());
    return m;
}

// A mark and a record's mark are two bytes each, in literals: copied as two bytes, not by a call.
void put_plain(Writer& out, const PlainCell& cell)
{
    if (cell.bracketed)
        out.put('[');
    out.put(cell.body);
    if (cell.bracketed)
        out.put(']');
    if (!cell.mark.empty())
        out.put_short<2>(cell.mark.data(), cell.mark.size());
    if (!cell.record.empty())
        out.put_short<2>(cell.record.data(), cell.record.size());
}

// A cell's padding and gap, at most a widest column's and its gap: copied as one block of fixed size.
constexpr char kGapSpaces[] = "                                                                ";
constexpr std::size_t kGapCopy = sizeof kGapSpaces - 1;
static_assert(kGapCopy >= kMaxColumn + 2, "a padded cell and its gap in one copy");

void put_padding(Writer& out, std::size_t count)
{
    if (count <= kGapCopy)
        out.put_short<kGapCopy>(kGapSpaces, count);
    else
        out.put_spaces(count);
}

// Writes the table's cells in the order measure_table() measured them, each from its pieces or as
// built, painted in its judgement's colour where colour is on; returns the cell's width.
struct CellWriter {
    const Comparison& c;
    const Columns& columns;
    const Style& style;
    const Measured& measured;
    std::size_t next_built = 0;

    std::size_t put(Writer& out, const Row& row, const RowFacts& facts, std::size_t r, std::size_t h,
                    const std::string_view* line)
    {
        const char* colour = style.on ? colour_of(row.judgement(columns.heads[h])) : nullptr;
        if (colour)
            out << "\x1b[" << colour << 'm';
        std::size_t w;
        const std::vector<BuiltCell>& built = measured.built;
        if (next_built < built.size() && built[next_built].row == r && built[next_built].column == h) {
            const BuiltCell& cell = built[next_built++];
            if (cell.text != kNotKept)
                out.put(measured.texts[cell.text]);
            else
                out.put(shown_cell(c, row, columns.heads[h]));
            w = cell.width;
        } else {
            PlainCell cell;
            make_cell(cell, c, row, facts, columns, h, line, true);
            put_plain(out, cell);
            w = cell.width();
        }
        if (colour)
            out.put("\x1b[m", 3);
        return w;
    }
};

// One row: as a table line, or, when the table is wider than the terminal, one library a line.
// Each cell is measured and made once; the table is written straight into the buffered writer, a
// cell's padding and the next cell's gap one run of spaces, and in a stray row each run of columns
// it has no line in one copy from a line of nothing but "(none)" cells.
void write_rows(std::ostream& stream, const Comparison& c, const std::vector<const Row*>& shown,
                const RenderOptions& options, const Style& style)
{
    // One column per group of identical transcripts, named by its first library.
    const Columns columns(c, options);
    const std::size_t n = columns.heads.size();
    const Measured m = measure_table(c, shown, columns);
    const std::vector<std::size_t>& widths = m.widths;
    std::size_t name_width = 0;
    for (const std::string& name : columns.names)
        name_width = std::max(name_width, display_width(name));
    std::size_t total = 2 + 5 + 2 + m.label_width;
    for (std::size_t w : widths)
        total += 2 + w;
    const bool stacked = options.width > 0 && total > options.width;

    Writer out(stream);
    if (!stacked) {
        std::string header = "  row  label" + pad("label", m.label_width);
        for (std::size_t h = 0; h < n; ++h)
            header += "  " + columns.names[h] + (h + 1 < n ? pad(columns.names[h], widths[h]) : "");
        out << style.paint(header, kBold) << '\n';
    }
    // A cell and what follows it up to the next cell: its padding and the gap, none after the last.
    auto put_gap = [&](std::size_t h, std::size_t w) {
        if (h + 1 < n)
            put_padding(out, (w < widths[h] ? widths[h] - w : 0) + 2);
    };
    // Column h's "(none)" and its gap start at nothing[starts[h]]: a run of them is one copy.
    std::string nothing;
    std::vector<std::size_t> starts(n + 1, 0);
    if (!stacked) {
        for (std::size_t h = 0; h < n; ++h) {
            starts[h] = nothing.size();
            nothing += "(none)";
            if (h + 1 < n)
                nothing.append((widths[h] > 6 ? widths[h] - 6 : 0) + 2, ' ');
        }
        starts[n] = nothing.size();
    }
    auto put_nothing = [&](std::size_t from, std::size_t to) {
        if (from < to)
            out.put(nothing.data() + starts[from], starts[to] - starts[from]);
    };
    CellWriter cells{c, columns, style, m};
    std::vector<std::string_view> lines;
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const Row& row = *shown[r];
        const RowFacts facts(c, row);
        // Under --all, a row that differs is marked even without colour.
        const std::string label = escape_line(c, row.label());
        std::string number = row_number(row);
        out << (options.all && row.differs ? "* " : "  ") << number << pad(number, 5) << label;
        if (!stacked)
            out.put_spaces((display_width(label) < m.label_width ? m.label_width - display_width(label) : 0) + 2);
        if (!stacked && absent_cells_plain(row)) {
            std::size_t from = 0;
            for (const auto& [k, index] : row.cells) {
                const std::size_t h = columns.of_library[k];
                if (h == kNoColumn)
                    continue;
                put_nothing(from, h);
                const std::string_view line = c.transcripts[k].lines[index];
                put_gap(h, cells.put(out, row, facts, r, h, &line));
                from = h + 1;
            }
            put_nothing(from, n);
            out << '\n';
            continue;
        }
        if (stacked)
            out << '\n';
        gather_lines(c, row, columns.heads, lines);
        for (std::size_t h = 0; h < n; ++h) {
            prefetch_line(lines, h + kPrefetchAhead);
            const std::string_view* line = lines[h].data() ? &lines[h] : nullptr;
            if (stacked) {
                out << "         " << columns.names[h] << pad(columns.names[h], name_width) << "  ";
                cells.put(out, row, facts, r, h, line);
                out << '\n';
            } else {
                put_gap(h, cells.put(out, row, facts, r, h, line));
            }
        }
        if (!stacked)
            out << '\n';
    }
}

// Every row where some library's judgement is `kind`, with what it wrote and what the row requires.
void write_findings(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style,
                    Judgement kind = Judgement::Violates, const char* title = "violations")
{
    const std::vector<std::size_t> heads = column_heads(c, options);
    bool any = false;
    for (const Row& row : c.rows) {
        if (std::find(row.judgements().begin(), row.judgements().end(), kind) == row.judgements().end())
            continue;
        if (!any)
            out << '\n' << style.paint(title, kCyan) << '\n';
        any = true;
        const Verdict* v = row.verdict(c.options.reading);
        out << style.wrap(call_pieces("row " + std::to_string(row.line->run_order) + ": ", row.line->call), 2, 4);
        for (std::size_t k : heads) {
            if (row.judgement(k) != kind)
                continue;
            const std::optional<std::string_view> wrote = c.value(row, k);
            const std::optional<std::string_view> expected = c.expected(row, k);
            std::vector<Piece> line = {atom(escape_visible(column_title(c, options, k)), colour_of(kind)), prose(" wrote "),
                                       wrote ? atom("[" + escape_line(c, *wrote) + "]") : prose("no line")};
            if (expected)
                line.insert(line.end(), {prose(", expected "), atom("[" + escape_line(c, *expected) + "]")});
            else
                line.push_back(prose(", which breaks: " + std::string(v->expected)));
            out << style.wrap(line, 4, 6);
        }
        out << style.wrap({prose("(" + std::string(v->clause) + ")")}, 4, 5);
    }
}

// The lines that differed between two runs of the same build, each with both runs' text, and the
// rows whose routines came from another library, counted per library.
void write_record_findings(std::ostream& out, const Comparison& c, const Style& style)
{
    // Only the libraries whose records name unstable lines are asked, rather than every library a row.
    std::vector<std::size_t> recorded;
    for (std::size_t k = 0; k < c.size(); ++k)
        if (!c.transcripts[k].unstable.empty())
            recorded.push_back(k);
    bool any = false;
    for (const Row& row : c.rows) {
        for (std::size_t k : recorded) {
            const UnstableLine* u = c.unstable(row, k);
            if (!u)
                continue;
            if (!any)
                out << '\n'
                    << style.paint("unstable lines (#): they differed between two runs of the same build, so the "
                                   "library read memory it should not have, or depends on something outside the call",
                                   kCyan)
                    << '\n';
            any = true;
            out << "  row " << row_number(row) << ", " << escape_visible(c.library(k)) << " line " << u->line + 1
                << ": run 1 [" << escape_line(c, u->runs[0]) << "], run 2 [" << escape_line(c, u->runs[1]) << "]\n";
        }
    }
    for (std::size_t k = 0; k < c.size(); ++k) {
        const LibrarySummary& s = c.summary[k];
        if (s.unstable)
            out << "  " << escape_visible(c.library(k)) << ": " << s.unstable
                << plural(s.unstable, " unstable line", " unstable lines") << ", counted apart from its judgements\n";
    }
    bool borrowed = false;
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].borrowed)
            out << (std::exchange(borrowed, true) ? "" : "\n") << "  " << escape_visible(c.library(k)) << ": "
                << c.summary[k].borrowed
                << plural(c.summary[k].borrowed, " row calls", " rows call")
                << " routines of another library (@FILE in its column; most of its routines were linked from "
                << escape_visible(own_source(c.transcripts[k])) << ")\n";
}

// A transcript judged on its own: its violations and undefined calls (a place for the lines
// that crashed the probe, once the probe reports them, is beside these).
void write_single_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    const LibrarySummary& s = c.summary.front();
    out << '\n' << style.paint("summary of " + escape_visible(c.library(0)), kCyan) << '\n';
    const std::string v = std::to_string(s.violations);
    out << "  violations       " << style.paint(v, s.violations ? kViolates : nullptr) << '\n'
        << "  undefined calls  " << s.undefined_calls << " (any result, or none, is allowed)\n";
}

// Rows after the end of a transcript cut short: counted apart, never as violations.
void write_missing(std::ostream& out, const Comparison& c, const Style& style)
{
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c.summary[k].missing)
            out << style.wrap({atom(escape_visible(c.library(k)) + ":"),
                               prose(" " + std::to_string(c.summary[k].missing) +
                                     plural(c.summary[k].missing, " row", " rows") +
                                     " missing (the transcript ends at row " + std::to_string(c.ends_at[k]) +
                                     "), not judged")},
                              2, 4);
}

// A table of counts per library. Where it is wider than the terminal on one line, each heading
// wraps at word boundaries within its column, so that the columns keep their layout.
struct Count {
    std::string text;
    const char* colour = nullptr;
};

void write_count_table(std::ostream& out, const Comparison& c, const std::vector<std::string>& headings,
                       const std::vector<std::vector<Count>>& cells, const Style& style)
{
    std::size_t name_width = 7;
    for (std::size_t k = 0; k < c.size(); ++k)
        name_width = std::max(name_width, display_width(escape_visible(c.library(k))));
    std::vector<std::size_t> widths(headings.size());
    std::size_t total = 2 + name_width;
    for (std::size_t h = 0; h < headings.size(); ++h) {
        widths[h] = display_width(headings[h]);
        for (const auto& row : cells)
            widths[h] = std::max(widths[h], display_width(row[h].text));
        total += 2 + widths[h];
    }
    std::vector<std::vector<std::string>> heading_lines(headings.size());
    std::size_t lines = 1;
    for (std::size_t h = 0; h < headings.size(); ++h) {
        if (style.width > 0 && total > style.width) {
            std::size_t narrowest = 0;
            for (const std::string& word : wrap_words(headings[h], 1))
                narrowest = std::max(narrowest, display_width(word));
            for (const auto& row : cells)
                narrowest = std::max(narrowest, display_width(row[h].text));
            total -= widths[h] - narrowest;
            widths[h] = narrowest;
        }
    }
    // What room the terminal leaves goes to the headings, left to right, so that they take fewer lines.
    for (std::size_t h = 0; h < headings.size(); ++h) {
        if (style.width > total) {
            const std::size_t wider = std::min(display_width(headings[h]), widths[h] + style.width - total);
            std::size_t fits = 0;
            for (const std::string& part : wrap_words(headings[h], wider))
                fits = std::max(fits, display_width(part));
            total += std::max(fits, widths[h]) - widths[h];
            widths[h] = std::max(fits, widths[h]);
        }
        heading_lines[h] = wrap_words(headings[h], widths[h]);
        lines = std::max(lines, heading_lines[h].size());
    }
    for (std::size_t l = 0; l < lines; ++l) {
        std::string line = "  " + std::string(l == 0 ? "library" : "");
        line += pad(l == 0 ? "library" : "", name_width);
        for (std::size_t h = 0; h < headings.size(); ++h) {
            const std::string part = l < heading_lines[h].size() ? heading_lines[h][l] : "";
            line += "  " + part + pad(part, widths[h]);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
    for (std::size_t k = 0; k < c.size(); ++k) {
        const std::string name = escape_visible(c.library(k));
        out << "  " << name << pad(name, name_width);
        for (std::size_t h = 0; h < headings.size(); ++h)
            out << "  " << style.paint(cells[k][h].text, cells[k][h].colour)
                << (h + 1 < headings.size() ? pad(cells[k][h].text, widths[h]) : "");
        out << '\n';
    }
}

void write_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    if (c.size() == 1) {
        write_single_summary(out, c, style);
        write_missing(out, c, style);
        return;
    }
    out << '\n'
        << style.wrap({prose("per library, against ", kCyan), atom(escape_visible(c.library(c.options.reference)), kCyan)});
    std::vector<std::vector<Count>> cells;
    for (const LibrarySummary& s : c.summary)
        cells.push_back({{std::to_string(s.violations), s.violations ? kViolates : nullptr},
                         {std::to_string(s.undefined_differing)},
                         {std::to_string(s.unspecified_variations)}});
    write_count_table(out, c, {"violations", "undefined answered differently", "unspecified variations"}, cells, style);
    write_missing(out, c, style);
}

// The extended probe's per-library counts: its findings beside the first probe's columns.
void write_extended_summary(std::ostream& out, const Comparison& c, const Style& style)
{
    out << '\n'
        << style.wrap({prose("per library, against ", kCyan), atom(escape_visible(c.library(c.options.reference)), kCyan)});
    std::vector<std::vector<Count>> cells;
    for (const LibrarySummary& s : c.summary)
        cells.push_back({{std::to_string(s.violations), s.violations ? kViolates : nullptr},
                         {std::to_string(s.departures), s.departures ? kDeparts : nullptr},
                         {std::to_string(s.crashed)},
                         {std::to_string(s.hung)},
                         {std::to_string(s.absent)},
                         {std::to_string(s.not_judged)},
                         {std::to_string(s.undefined_differing)},
                         {std::to_string(s.unspecified_variations)},
                         {std::to_string(s.rest_lost)},
                         {s.end_missing ? "missing" : "written"}});
    write_count_table(out, c,
                      {"violations", "departs from recommended practice", "crashed", "hung", "absent", "not judged here",
                       "undefined answered differently", "unspecified variations", "rest lost", "end"},
                      cells, style);
}

// The probe's size per library from the build records, with what printf and sscanf bring in of the
// C library (every routine is on the HTML page).
void write_sizes(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style)
{
    const SizeTable table = size_table(c, options, {"printf", "sscanf"});
    if (table.columns.empty())
        return;
    out << '\n'
        << style.wrap({prose("the probe's size in bytes, from the build records (printf and sscanf: what linking each "
                             "alone brings in of the C library; - where the build cannot tell)",
                             kCyan)});
    std::vector<std::vector<Count>> cells;
    for (const auto& row : table.cells) {
        cells.emplace_back();
        for (const std::string& cell : row)
            cells.back().push_back({cell});
    }
    write_count_table(out, c, table.columns, cells, style);
}

// What a predicate returns for true, as the summary writes it: "2048", "1,4", or "-" for never true.
std::string true_text(const std::set<long long>& values)
{
    std::string text;
    for (long long v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text.empty() ? "-" : text;
}

// The calls whose result changes from one library to the other; the classification rows the locale
// leaves open are summarised in a line, as the default view does, and a change in the value of true
// is said, since comparing by truth lists no row for it.
void write_porting(std::ostream& out, const Comparison& c, const RenderOptions& options, const Style& style)
{
    const auto [from, to] = *options.porting;
    const std::vector<const Row*> changes = porting_changes(c, from, to);
    std::size_t summarised = 0;
    for (const Row* row : changes)
        summarised += !row_matters(c, *row, options);
    out << '\n'
        << style.wrap({prose("porting from ", kCyan), atom(escape_visible(c.library(from)), kCyan), prose(" to ", kCyan),
                       atom(escape_visible(c.library(to)), kCyan),
                       prose(": " + std::to_string(changes.size()) +
                                 plural(changes.size(), " call changes its result", " calls change their result") +
                                 (summarised ? " (" + std::to_string(summarised) + " only as the locale allows, summarised)"
                                             : ""),
                             kCyan)});
    for (const Row* row : changes) {
        if (!row_matters(c, *row, options))
            continue;
        out << style.wrap(row->line ? call_pieces("row " + row_number(*row) + ": ", row->line->call)
                                    : std::vector<Piece>{prose("row - : "), atom(escape_line(c, row->label()))},
                          2, 4);
        for (std::size_t k : {from, to}) {
            std::optional<std::string> result = cell_result(c, *row, k);
            const char* j = judgement_name(row->judgement(k));
            std::vector<Piece> line = {atom(escape_visible(c.library(k)) + ":"), prose(" "),
                                       atom(result ? "[" + escape_line(c, *result) + "]" : "(no line)",
                                            colour_of(row->judgement(k)))};
            if (j)
                line.push_back(prose(std::string("  ") + j));
            out << style.wrap(line, 4, 6);
        }
    }
    if (c.probe != Probe::First)
        return;
    const auto values = true_values(c);
    std::vector<Piece> changed = {prose("the value of true changes:")};
    for (std::size_t p = 0; p < kPredicates.size(); ++p)
        if (values[from][p] != values[to][p] && !values[from][p].empty() && !values[to][p].empty())
            changed.push_back(prose(std::string(changed.size() > 1 ? ", " : " ") + kPredicates[p] + " " +
                                    true_text(values[from][p]) + " to " + true_text(values[to][p])));
    if (changed.size() > 1) {
        changed.push_back(prose(" (rows compared by truth list no call for it; a program that tests for 1 sees it)"));
        out << style.wrap(changed, 2, 4);
    }
    if (summarised) {
        const std::vector<std::string> locale = locale_classes(c);
        out << style.wrap({prose("codes 0x80-0xff, which the C locale leaves to each library:")}, 2, 4);
        for (std::size_t k : {from, to})
            out << style.wrap({atom(escape_visible(c.library(k)) + ":"), prose(" " + locale[k])}, 4, 6);
    }
}

}  // namespace

void render_text(std::ostream& out, const Comparison& c, const RenderOptions& options)
{
    const Style style{options.color, options.width};
    write_header(out, c, options, style);
    bool marked = false;
    if (options.porting)
        write_porting(out, c, options, style);
    for (const Group group : groups_of(c.probe)) {
        if (options.porting)
            break;
        std::vector<const Row*> shown;
        std::size_t rows = 0, differing = 0, summarised = 0, violated = 0, undefined = 0;
        for (const Row& row : c.rows) {
            if (row.group != group)
                continue;
            ++rows;
            differing += row.differs ? 1 : 0;
            violated += row.any_violation() ? 1 : 0;
            undefined += row.judgement(0) == Judgement::Undefined ? 1 : 0;
            if (row_matters(c, row, options))
                shown.push_back(&row);
            else if (row.differs)
                ++summarised;
        }
        if (rows == 0)
            continue;
        // One transcript alone differs from nothing: its heading counts what it is judged on.
        const std::string heading =
            c.size() == 1
                ? std::to_string(rows) + plural(rows, " row, ", " rows, ") + std::to_string(violated) +
                      plural(violated, " violation, ", " violations, ") + std::to_string(undefined) +
                      plural(undefined, " undefined call", " undefined calls")
                : std::to_string(differing) + " of " + std::to_string(rows) +
                      plural(rows, " row differs", " rows differ") +
                      (summarised ? " (" + std::to_string(summarised) + " only as the locale allows, summarised)" : "");
        out << '\n' << style.wrap({prose(std::string(group_name(group)) + ": " + heading, kCyan)});
        if (group == Group::Classification)
            write_classification_summary(out, c, options, style);
        if (shown.empty())
            continue;
        write_rows(out, c, shown, options, style);
        for (const Row* row : shown)
            for (std::size_t k = 0; k < c.size(); ++k)
                marked = marked || !mark_of(row->judgement(k)).empty();
    }
    if (marked && c.probe == Probe::Extended)
        out << '\n'
            << style.wrap({prose("(! the result violates C17/POSIX; ? the call is undefined, so any result is allowed; ~ "
                                 "the result departs from recommended practice; - not judged on this target)")},
                          0, 1);
    else if (marked)
        out << '\n'
            << style.wrap({prose("(! the result violates C17/POSIX; ? the call is undefined, so any result is allowed)")},
                          0, 1);
    if (any_record_marks(c))
        out << (marked ? "" : "\n")
            << style.wrap({prose("(# the line differed between two runs of the same build; @FILE the row's routines came "
                                 "from another library's FILE)")},
                          0, 1);
    if (!options.porting) {
        write_findings(out, c, options, style);
        write_record_findings(out, c, style);
    }
    std::size_t departures = 0;
    if (c.probe == Probe::Extended) {
        if (!options.porting)
            write_findings(out, c, options, style, Judgement::Departs, "departures from recommended practice");
        write_extended_summary(out, c, style);
        for (const LibrarySummary& s : c.summary)
            departures += s.departures;
    } else {
        write_summary(out, c, style);
    }
    write_sizes(out, c, options, style);
    if (options.baseline) {
        out << '\n';
        render_baseline_report(out, c, *options.baseline, options.width);
    }

    std::size_t differing = c.differing_rows();
    const std::string violations =
        std::to_string(c.violations()) + plural(c.violations(), " violation", " violations");
    const std::size_t undefined = c.size() == 1 ? c.summary.front().undefined_calls : 0;
    std::string total;
    if (options.porting) {
        const std::size_t changes = porting_changes(c, options.porting->first, options.porting->second).size();
        total = "total: " + std::to_string(changes) + " of " + std::to_string(c.rows.size()) +
                plural(changes, " calls changes its result, ", " calls change their result, ") + violations;
    } else if (c.size() == 1) {
        total = "total: " + std::to_string(c.rows.size()) + plural(c.rows.size(), " row, ", " rows, ") + violations +
                ", " + std::to_string(undefined) + plural(undefined, " undefined call", " undefined calls");
    } else {
        total = "total: " + std::to_string(differing) + " of " + std::to_string(c.rows.size()) +
                plural(c.rows.size(), " row differs", " rows differ") + ", " + violations;
    }
    if (c.probe == Probe::Extended)
        total += ", " + std::to_string(departures) + plural(departures, " departure", " departures") +
                 " from recommended practice";
    out << '\n' << style.wrap({prose(total, kBold)});
}

}  // namespace libc_compare
