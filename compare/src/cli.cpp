// Parses the arguments, reads the transcripts, renders and writes the result.
#include "cli.h"

#include "baseline.h"
#include "column_groups.h"
#include "compare_transcripts.h"
#include "comparison.h"
#include "coverage.h"
#include "input_check.h"
#include "library_facts.h"
#include "matrix_folder.h"
#include "output_file.h"
#include "probe.h"
#include "render.h"
#include "reproducer.h"
#include "text_encoding.h"
#include "text_wrap.h"
#include "transcript.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <map>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

#ifndef LIBC_COMPARE_VERSION
// Stands in when the build defines no version, so --version then prints "libc-compare unknown".
#define LIBC_COMPARE_VERSION "unknown"
#endif

namespace libc_compare {

namespace {

// The message is written as given, with just the prefix and a final newline added, so callers
// escape any argument or file text they put in it.
void complain(const std::string& message)
{
    std::cerr << "libc-compare: " << message << '\n';
}

// A probe's groups as --group takes them, in its tables' names (quoted where a name has a space).
std::string group_list(Probe probe)
{
    std::string out;
    for (Group g : groups_of(probe)) {
        const std::string name = group_name(g);
        out += (out.empty() ? "" : ", ") + (name.find(' ') == std::string::npos ? name : "\"" + name + "\"");
    }
    return out;
}

// "NAME=FILE" names the column; an argument that is itself an existing file
// is always a file, so paths containing '=' still work.
// `read_stdin` is set once standard input has been read: it cannot be read twice.
NamedInput split_argument(std::string argument)
{
    std::error_code ec;
    // The first '=' splits, so a file name after it may hold further ones.
    std::size_t eq = argument.find('=');
    // A '/' before the '=' means a path. "mine=out/a.txt" has '=' at 4 and '/' at 8, so it splits;
    // "./a=b.txt" has '/' at 1 and '=' at 3, so it stays whole. With no '/' at all, find gives
    // npos, which is greater than any position, and the argument splits. A leading '=' leaves no
    // name and is not split. The error code makes exists report trouble without throwing.
    if (eq != std::string::npos && eq > 0 && argument.find('/') > eq && !std::filesystem::exists(argument, ec)) {
        std::string path = argument.substr(eq + 1);
        if (path.empty())
            throw InputError(escape_visible(argument) + ": no file after '='");
        return {argument.substr(0, eq), std::move(path)};
    }
    // The empty name tells load to derive the column's name from the file.
    return {std::string(), std::move(argument)};
}

// An empty name: the column is named after its file. The lines go into `pool`, which every input shares.
Transcript load(const NamedInput& input, bool& read_stdin, const std::shared_ptr<LinePool>& pool)
{
    const auto& [name, path] = input;
    if (path == kStandardInput) {
        // The flag belongs to the caller and lasts for the whole run, so a second '-' is caught
        // whichever input it comes from.
        if (read_stdin)
            throw InputError("standard input ('-') is given twice; it can be read once");
        read_stdin = true;
    }
    Transcript t = read_transcript(path, pool);
    // Checked before the next line asks the transcript which probe wrote it.
    refuse_non_transcript(t, path == kStandardInput ? std::string("standard input") : escape_visible(path));
    // A name given on the command line wins; otherwise path and probe together give it, since an
    // extended transcript's file name has its own ending.
    t.name = name.empty() ? column_name_for(path, probe_of(t).probe) : name;
    return t;
}

// One comparison of the run: a matrix folder holding both probes' transcripts makes two.
struct Pass {
    // Emptied while the transcripts load: each path moves on into `paths`.
    std::vector<NamedInput> inputs;
    Comparison comparison;
    RenderOptions options;
    // One path for each column, in column order: paths[k] belongs to transcript k. Steps that pick
    // or reorder transcripts must do the same here, or records and facts attach to the wrong
    // library.
    std::vector<std::string> paths;
    // options.baseline points at the report held here, so a pass must stay where it is once that
    // is set.
    std::optional<BaselineReport> baseline_report;
};

// Columns of the terminal standard error is, or 0 when it is none.
std::size_t error_terminal_width()
{
    struct winsize size {};
    if (isatty(STDERR_FILENO) && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
}

// A message wrapped at word boundaries to the terminal's width, its bracketed lines kept whole;
// into a log (no terminal) it stays one line, for grep.
std::string wrapped_message(const std::string& message, std::size_t width)
{
    // Splits the message into ordinary text and bracketed parts that must not be broken. "a [b c]
    // d" finds " [" at 1 and ']' at 6, giving "a ", then "[b c]" kept whole, then " d" from
    // position 7 on.
    std::vector<Piece> pieces;
    for (std::size_t pos = 0; pos < message.size();) {
        const std::size_t open = message.find(" [", pos), close = open == std::string::npos ? open : message.find(']', open);
        // Covers both no bracket and one that is never closed: the rest becomes a single ordinary
        // piece and the loop ends.
        if (close == std::string::npos) {
            pieces.push_back({message.substr(pos)});
            break;
        }
        pieces.push_back({message.substr(pos, open + 1 - pos)});
        pieces.push_back({message.substr(open + 1, close + 1 - open - 1), true});
        pos = close + 1;
    }
    return wrap_paragraph(pieces, width, 0, 2, [](const std::string& t, const char*) { return t; });
}

// Every note and warning goes to standard error, whatever the format and wherever the output
// goes, so that a CI log shows them.
void report_notes(const Comparison& c)
{
    // Measured once for all messages; notes come first, then warnings. Escaping happens before
    // wrapping, so the wrapping counts the text as it is shown.
    const std::size_t width = error_terminal_width();
    for (const std::string& note : c.notes)
        std::cerr << wrapped_message("libc-compare: note: " + escape_visible(note), width);
    for (const std::string& warning : c.warnings)
        std::cerr << wrapped_message("libc-compare: warning: " + escape_visible(warning), width);
}

// Decides in order of precedence: an explicit always or never wins over the environment, then
// NO_COLOR, then whether `out` is a terminal. Under auto, output to a regular file is therefore
// uncoloured.
bool wants_colour(const std::string& mode, FILE* out)
{
    if (mode == "always")
        return true;
    if (mode == "never")
        return false;
    // NO_COLOR, set to anything but the empty string, asks every program for no colour.
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour && *no_colour)
        return false;
    const char* term = std::getenv("TERM");
    // An unset TERM does not rule colour out; the value "dumb" does.
    return isatty(fileno(out)) && !(term && std::strcmp(term, "dumb") == 0);
}

// Finds a column by its exact name and throws, listing the names there are, when none matches;
// `option` opens that message. The index holds just until the transcripts are filtered or
// reordered, so callers look a name up again after such a step.
std::size_t column_named(const std::vector<Transcript>& transcripts, const std::string& name, const char* option)
{
    for (std::size_t k = 0; k < transcripts.size(); ++k)
        if (transcripts[k].name == name)
            return k;
    std::string known;
    for (const Transcript& t : transcripts)
        known += (known.empty() ? "" : ", ") + escape_visible(t.name);
    throw InputError(std::string(option) + " " + escape_visible(name) + ": no such column (columns: " + known + ")");
}

// Columns of the terminal the text goes to, or of $COLUMNS; 0 for no limit.
std::size_t text_width(FILE* out)
{
    if (const char* columns = std::getenv("COLUMNS")) {
        // Text that does not start with a number parses as 0 and, like 0 or a negative value,
        // falls through to the terminal's own width. A positive COLUMNS wins even when the output
        // is a file.
        long value = std::strtol(columns, nullptr, 10);
        if (value > 0)
            return static_cast<std::size_t>(value);
    }
    struct winsize size {};
    if (isatty(fileno(out)) && ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

}  // namespace

// Runs in stages: parse and check the arguments, load and compare each pass, attach notes, facts
// and the baseline report, open the outputs, render, commit, then work out the exit status.
// Trouble at any stage returns kExitTrouble at once. The order keeps errors in the arguments and
// inputs ahead of the first write to an output file.
int run_cli(int argc, char** argv)
{
    CLI::App app{"Compares transcripts of libc-probe from different C libraries, row by row, and judges each\n"
                 "result against what ISO C17 and POSIX.1-2017 allow for that call.\n"
                 "Judgements: conforms; violates (marked '!', red: the standard fixes another result);\n"
                 "undefined (marked '?', yellow: the call has no defined result, any answer is allowed).\n"
                 "One transcript alone is judged on its own: its violations and undefined calls.\n"
                 "Exit status: 0 if every row agrees, 1 if any differs (or, with --fail-on=violations,\n"
                 "if any library violates; with --baseline too, if any violation is new), 2 on trouble.",
                 "libc-compare"};
    // Built only when the help is printed: the coverage sentence reads the whole line table. CLI11 puts
    // a newline after a footer that a function gives.
    app.footer([] {
        std::string footer = "The summary's columns:";
        for (const SummaryColumn& column : summary_columns())
            footer += std::string("\n  ") + column.name + ": " + column.meaning + ".";
        return footer + "\nThe transcripts cover " + coverage_sentence(coverage_of(Probe::First)) + ".";
    });
    app.set_version_flag("--version", std::string("libc-compare ") + LIBC_COMPARE_VERSION);
    // These initial values are the defaults that apply. The default_str calls below set just the
    // text the help shows, so a changed default has to be changed in both places.
    std::string format = "text", colour = "auto", output;
    bool all = false, raw = false, strict = false, no_group = false;
    std::string fail_on = "differences", reference, from, to, group;
    std::string only_list, baseline_path, write_baseline_path, annex_f_list;
    std::vector<std::string> files;
    app.add_option("--format", format, "Output format (junit: JUnit XML for a CI system)")
        ->check(CLI::IsMember({"text", "json", "markdown", "html", "junit"}))
        ->default_str("text");
    app.add_flag("--all", all, "Show every row, not only the differing ones");
    app.add_option("--color", colour,
                   "Colour text output: auto (when writing to a terminal, unless NO_COLOR is set), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_str("auto");
    // The option's handle is kept because count() can later tell an option given with an empty
    // value from one left out; the string alone looks the same in both cases.
    auto* output_option =
        app.add_option("-o,--output", output, "Write to FILE instead of standard output ('-': standard output)");
    auto* baseline_option = app.add_option("--baseline", baseline_path,
                                           "Sort the violations into new and known by this baseline (from "
                                           "--write-baseline), and list the ones fixed");
    auto* write_baseline_option =
        app.add_option("--write-baseline", write_baseline_path, "Write the violations found to FILE, as a baseline");
    app.add_flag("--no-group", no_group,
                 "Show a column for every library (text, markdown, html); by default libraries whose transcripts "
                 "are the same, byte for byte or but for line ends, share one, named by the first");
    // Zero is a valid argument (no limit), so whether --width was given is asked of its option and
    // not read from this value.
    std::size_t width = 0;
    auto* width_option = app.add_option("--width", width,
                                        "Text output: wrap its paragraphs at word boundaries to N columns, and stack a "
                                        "table's columns that would not fit (default: the terminal's width, or "
                                        "$COLUMNS; 0 for no limit)");
    width_option->type_name("N");
    app.add_flag("--raw", raw, "Compare the predicates' values as written, not only zero against nonzero");
    app.add_flag("--strict-c", strict,
                 "Read C17 strictly where POSIX practice reads it otherwise: a negative int to %x, '+' and space "
                 "with %x, and the classes of codes 0x00-0x7f");
    app.add_option("--fail-on", fail_on, "Exit 1 on: differences (like diff) or violations (for a library's CI)")
        ->check(CLI::IsMember({"differences", "violations"}))
        ->default_str("differences");
    auto* reference_option =
        app.add_option("--reference", reference, "The column the others are compared with (default: a matrix "
                                                 "folder's reference, else the first)");
    auto* from_option = app.add_option("--from", from, "Porting view: the library you port from (with --to)");
    auto* to_option = app.add_option("--to", to, "Porting view: the library you port to; lists every call whose "
                                                 "result changes, and every format, count and the exit status "
                                                 "are then of these two libraries");
    // Each needs the other, so one given alone is a parse error, and later code can test `from`
    // and rely on `to` being there.
    from_option->needs(to_option);
    to_option->needs(from_option);
    auto* group_option = app.add_option("--group", group,
                                        "Compare only this probe group: its rows, counts and exit status, in every "
                                        "format (" + group_list(Probe::First) + "; the extended probe's: " +
                                            group_list(Probe::Extended) + ")");
    auto* only_option = app.add_option("--only", only_list,
                                       "Compare only these columns, NAME,NAME,... (in every format, count and the exit "
                                       "status)");
    auto* annex_f_option = app.add_option("--annex-f", annex_f_list,
                                          "The extended probe: these columns' libraries are held to Annex F, "
                                          "NAME,NAME,... (as a library record's \"annex_f\": true says)");
    // Empty means the option was not given, which lets a folder's two probes both through.
    std::string probe_choice;
    app.add_option("--probe", probe_choice,
                                        "A matrix folder: compare this probe's transcripts only (text and html "
                                        "show both in turn; json, markdown and junit the first's unless "
                                        "extended)")
        ->check(CLI::IsMember({"first", "extended"}));
    int reproducer_row = 0;
    auto* reproducer_option = app.add_option(
        "--reproducer", reproducer_row,
        "Print a standalone C program that makes the call of row ROW of the line table and prints its line, "
        "for a bug report (the cell i as the reference transcript left it, else as a conforming run holds it)");
    reproducer_option->type_name("ROW");
    auto* files_option = app.add_option("FILE", files,
                   "Transcripts, all of one probe; one alone is judged on its own. A column is named after its "
                   "file (NAME.txt and NAME.extended.txt give NAME), or NAME=FILE names it; '-' is standard input. "
                   "A folder is a matrix run's output: the transcripts its matrix.json lists, against its reference");

    // The help and version requests are thrown as exceptions derived from ParseError, so they have
    // to be caught before it. For these two, app.exit prints the text and gives the status.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // The parser's message quotes the arguments as given.
        complain(escape_lines(e.what()) + "\nRun 'libc-compare --help' for usage.");
        // Returned in place of the parser's own error codes, so that a usage error has the status
        // the help promises for trouble.
        return kExitTrouble;
    }
    // The paths are kept once, from here on in the inputs: the parser's own copies of them go.
    files_option->clear();
    // An empty value would otherwise pass for the option left out (-o "" for standard output).
    const std::pair<CLI::Option*, const std::string*> valued[] = {{output_option, &output},
                                                                 {reference_option, &reference},
                                                                 {from_option, &from},
                                                                 {to_option, &to},
                                                                 {group_option, &group},
                                                                 {only_option, &only_list},
                                                                 {baseline_option, &baseline_path},
                                                                 {write_baseline_option, &write_baseline_path},
                                                                 {annex_f_option, &annex_f_list}};
    // Asks for both: the option was given and its value is empty. An option left out also has an
    // empty string and must pass.
    for (const auto& [option, value] : valued)
        if (option->count() > 0 && value->empty()) {
            complain(option->get_name() + ": empty value" +
                     (option == output_option ? " (leave -o out to write to standard output)" : "") +
                     "\nRun 'libc-compare --help' for usage.");
            return kExitTrouble;
        }
    // Rows are numbered from 1. The test for less than 1 comes first, because a negative row cast
    // to size_t would become a huge number.
    if (reproducer_option->count() > 0 &&
        (reproducer_row < 1 || static_cast<std::size_t>(reproducer_row) > line_table().size())) {
        complain("--reproducer " + std::to_string(reproducer_row) + ": no such row (the line table's rows are 1 to " +
                 std::to_string(line_table().size()) + ")");
        return kExitTrouble;
    }
    // Without transcripts the program is made from the line table alone, with the cell i as a
    // conforming run holds it before that row. With transcripts, the row goes through the
    // comparison further down.
    if (reproducer_option->count() > 0 && files.empty()) {
        // Row numbers start at 1 and the table at 0, so row 1 is element 0.
        const LineRow& row = line_table()[static_cast<std::size_t>(reproducer_row - 1)];
        const Reading reading = strict ? Reading::StrictC : Reading::Posix;
        // Flushed before the stream is tested, so that a failed write shows in the exit status.
        std::cout << reproducer(row, reading, conforming_i_before(reproducer_row, reading)) << std::flush;
        return std::cout ? kExitSame : kExitTrouble;
    }
    if (files.empty()) {
        complain("need a transcript to judge, or two or more to compare\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }
    // From here on an empty `output` means standard output. This has to follow the check for empty
    // values above, which refuses -o "" but lets '-' through.
    if (output == "-")
        output.clear();  // standard output

    // The comparisons to make: the files given, or a matrix folder's transcripts (each probe's apart).
    // Left for the process's end to free: destroying every row and line at exit was a tenth of a large run.
    static std::vector<Pass>* const kept = new std::vector<Pass>;
    std::vector<Pass>& passes = *kept;
    // Stays unset unless a folder was given; the choice of the reference below uses it as the
    // fallback after --reference.
    std::optional<std::string> manifest_reference;
    // True where just one comparison can be used: the formats other than text and html, a
    // reproducer, and a baseline read or written, whose calls are keys within one probe only. The
    // code for these takes passes.front().
    const bool one_probe_only =
        !(format == "text" || format == "html") || reproducer_option->count() > 0 || !baseline_path.empty() ||
        !write_baseline_path.empty();
    try {
        // All arguments are searched, so a folder is found wherever it stands in the list and is
        // refused beside other files.
        const auto folder_given = std::find_if(files.begin(), files.end(), is_folder);
        const bool any_folder = folder_given != files.end();
        if (any_folder && files.size() > 1)
            throw InputError(escape_visible(*folder_given) + ": is a directory; a folder (a matrix run's output, "
                             "read through its matrix.json) is compared alone, not beside other files");
        if (any_folder) {
            MatrixFolder folder = read_matrix_folder(files.front());
            manifest_reference = folder.reference;
            const std::string shown = escape_visible(files.front()) + "/" + kManifestName;
            // A probe asked for by name but absent from the run is an error here; otherwise
            // `passes` would stay empty and later code would have no first comparison.
            if (probe_choice == "extended" && folder.extended.empty())
                throw InputError(shown + ": the run compared no extended transcripts (--probe extended)");
            if (probe_choice == "first" && folder.first.empty())
                throw InputError(shown + ": the run compared no transcripts of the first probe (--probe first)");
            // Text and HTML show each probe in turn; the other formats, and --probe, one of them.
            if (probe_choice != "extended" && !folder.first.empty())
                passes.push_back({std::move(folder.first), {}, {}, {}, {}});
            // With both probes present and no --probe, text gets two passes and json just the
            // first probe's. If the folder holds extended transcripts alone, `passes` is still
            // empty here, so json gets those.
            if (probe_choice != "first" && !folder.extended.empty() && (passes.empty() || !one_probe_only))
                passes.push_back({std::move(folder.extended), {}, {}, {}, {}});
        } else {
            std::vector<NamedInput> inputs;
            inputs.reserve(files.size());
            for (std::string& file : files)
                inputs.push_back(split_argument(std::move(file)));
            passes.push_back({std::move(inputs), {}, {}, {}, {}});
        }
    } catch (const InputError& e) {
        complain(e.what());
        return kExitTrouble;
    }
    // Swapping with an empty temporary releases the vector's storage, which clear() would keep.
    std::vector<std::string>().swap(files);  // moved into the passes' inputs

    // Read inside the loop, because the check of its probe needs the transcripts loaded first.
    std::optional<Baseline> baseline;
    // Declared outside the loop so that it covers the inputs of all passes.
    bool read_stdin = false;
    const auto pool = std::make_shared<LinePool>();
    // The steps in this loop build on each other: load, check the names, note who is held to Annex
    // F, apply the records, narrow by --only, narrow to the porting pair, then pick reference and
    // group. Column indices are looked up anew after each narrowing, and an InputError in any step
    // ends the run before anything is rendered.
    for (Pass& pass : passes) {
        std::vector<Transcript> transcripts;
        std::vector<std::string>& paths = pass.paths;
        RenderOptions& options = pass.options;
        CompareOptions compare_options;
        compare_options.mode = raw ? Mode::Raw : Mode::Truth;
        compare_options.reading = strict ? Reading::StrictC : Reading::Posix;
        try {
            // Each path moves on into `paths`, so that it is held once.
            transcripts.reserve(pass.inputs.size());
            paths.reserve(pass.inputs.size());
            for (NamedInput& input : pass.inputs) {
                // Must come before the path is moved out on the next line, since load reads it.
                transcripts.push_back(load(input, read_stdin, pool));
                paths.push_back(std::move(input.second));
            }
            std::vector<NamedInput>().swap(pass.inputs);
            pool->finish_reading();
            // Before --only picks by name, so that a name it picks is never ambiguous.
            const Probe probe = common_probe(transcripts, paths);
            // The two sides are equal exactly when the choice fits the transcripts. With --probe
            // first and extended transcripts, the left is true and the right false, so it throws.
            // For plain files this is where --probe is enforced; a folder's passes were already
            // chosen by it.
            if (!probe_choice.empty() && (probe == Probe::Extended) != (probe_choice == "extended"))
                throw InputError("--probe " + probe_choice + ": the transcripts are " +
                                 (probe == Probe::Extended ? "the extended probe's" : "the first probe's"));
            check_column_names(transcripts);
            // Splits at commas and keeps empty names so that they can be refused: "a,,b" gives
            // "a", "" and "b", and "a," gives "a" and "". An empty list gives no names, because
            // the loop does not start.
            auto names_in = [](const std::string& list) {
                std::vector<std::string> names;
                for (std::size_t start = 0; !list.empty() && start <= list.size();) {
                    std::size_t comma = std::min(list.find(',', start), list.size());
                    names.push_back(list.substr(start, comma - start));
                    start = comma + 1;
                }
                return names;
            };
            std::vector<std::string> only = names_in(only_list);
            // Held to Annex F: as --annex-f names them, and as each library's record says.
            std::set<std::string> annex_f;
            // Refused only when there is a single pass. A folder that shows both probes may use
            // the option for its extended pass, and the first probe's pass then ignores it.
            if (!annex_f_list.empty() && probe != Probe::Extended && passes.size() == 1)
                throw InputError("--annex-f: the first probe's transcripts have no Annex F rows (it applies to "
                                 "libc-probe-extended's)");
            // Looking the name up makes an unknown column an error. Names are stored and not
            // indices, since --only and the porting view may still reorder or drop columns; the
            // set makes a repeated name harmless.
            for (const std::string& name : names_in(annex_f_list))
                if (probe == Probe::Extended)
                    annex_f.insert(transcripts[column_named(transcripts, name, "--annex-f")].name);
            // The probe test in the loop's condition skips the records altogether for the first
            // probe.
            for (std::size_t k = 0; k < transcripts.size() && probe == Probe::Extended; ++k)
                if (record_holds_annex_f(paths[k]))
                    annex_f.insert(transcripts[k].name);
            // Done while transcripts and paths still line up as loaded. It covers columns that
            // --only drops afterwards as well, so a warning can name one of those. A warning does
            // not stop the run.
            for (std::size_t k = 0; k < transcripts.size(); ++k) {
                std::string warning;
                apply_record(transcripts[k], paths[k], probe, warning);
                if (!warning.empty())
                    complain("warning: " + warning);
            }
            // The kept columns follow the order of the list, not that of the files: --only c,a
            // puts c first, which also makes it the reference when neither --reference nor a
            // matrix folder names one.
            if (!only.empty()) {
                const std::string shown = "--only " + escape_visible(only_list);
                std::vector<Transcript> kept;
                std::vector<std::string> kept_paths;
                std::set<std::string> listed;
                for (const std::string& name : only) {
                    if (name.empty())
                        throw InputError(shown + ": an empty name in the list (NAME,NAME,...)");
                    // A name listed twice would give two columns the same name, and lookups by
                    // name would then find just the first.
                    if (!listed.insert(name).second)
                        throw InputError(shown + ": '" + escape_visible(name) + "' is listed twice");
                    std::size_t k = column_named(transcripts, name, "--only");
                    // Copied and not moved, because later names in the list are still looked up
                    // among these transcripts.
                    kept.push_back(transcripts[k]);
                    kept_paths.push_back(paths[k]);
                }
                // Both lists are replaced together, which keeps paths[k] beside transcript k.
                transcripts = std::move(kept);
                paths = std::move(kept_paths);
            }
            // The names are looked up among the columns --only left, so porting from or to a
            // dropped column is an error.
            if (!from.empty()) {
                // The porting view compares the two libraries alone, the one ported from as the reference,
                // so that its rows, counts, summaries and exit status are all of those two.
                const std::size_t a = column_named(transcripts, from, "--from"), b = column_named(transcripts, to, "--to");
                if (a == b)
                    throw InputError("--from " + escape_visible(from) + " --to " + escape_visible(to) +
                                     ": the same column (the porting view sets two libraries side by side)");
                // Naming the library ported from as the reference is redundant but accepted; any
                // other name contradicts the view.
                if (!reference.empty() && reference != transcripts[a].name)
                    throw InputError("--reference " + escape_visible(reference) +
                                     ": the porting view's reference is the library ported from, " + escape_visible(from) +
                                     " (leave --reference out)");
                // The braced list copies both elements before the assignment replaces the vector
                // they come from.
                transcripts = {transcripts[a], transcripts[b]};
                paths = {paths[a], paths[b]};
                // Positions in the new two-column list: the library ported from is now 0 and the
                // one ported to is 1, whatever a and b were.
                options.porting = std::make_pair(std::size_t{0}, std::size_t{1});
            }
            // The reference: as --reference names it, else the matrix run's, else the first column.
            options.reference_from = ReferenceFrom::Option;
            if (options.porting) {
                compare_options.reference = 0;
            } else if (!reference.empty()) {
                compare_options.reference = column_named(transcripts, reference, "--reference");
            } else if (manifest_reference &&
                       std::any_of(transcripts.begin(), transcripts.end(),
                                   [&](const Transcript& t) { return t.name == *manifest_reference; })) {
                // Reached only when the manifest's reference is still among the columns. If --only
                // dropped it, the first column takes over without an error.
                compare_options.reference = column_named(transcripts, *manifest_reference, "reference");
                options.reference_from = ReferenceFrom::Manifest;
            } else {
                options.reference_from = ReferenceFrom::FirstColumn;
            }
            if (!group.empty()) {
                // Just the groups of this pass's probe are tried, and the first match is kept.
                for (Group g : groups_of(probe))
                    if (!compare_options.group && group == group_name(g))
                        compare_options.group = g;
                // With two passes, a group that belongs to one probe fails in the other's pass, so
                // the message then names the probe and points to --probe.
                if (!compare_options.group) {
                    std::string groups;
                    for (Group g : groups_of(probe))
                        groups += std::string(groups.empty() ? "" : ", ") + group_name(g);
                    throw InputError("--group " + escape_visible(group) + ": no such group (groups: " + groups +
                                     ")" + (passes.size() > 1 ? " in the " + std::string(probe == Probe::Extended ? "extended" : "first") + " probe's transcripts (--probe picks one)" : ""));
                }
            }
            // Waits until the probe is known, because read_baseline refuses a file of another
            // probe, and comes before the comparison so that a bad file ends the run early.
            if (!baseline_path.empty() && !baseline)
                baseline = read_baseline(baseline_path, compare_options.reading, probe);
            // Passes on just the names that survived the narrowing, in column order.
            for (const Transcript& t : transcripts)
                if (annex_f.count(t.name))
                    compare_options.annex_f.push_back(t.name);
            // The transcripts move into the comparison, so nothing after this may use the local
            // vector; later code reads comparison.transcripts.
            pass.comparison = compare_transcripts(std::move(transcripts), compare_options);
        } catch (const InputError& e) {
            complain(e.what());
            return kExitTrouble;
        }
    }
    // A separate loop, so that no note or warning of a comparison is printed until all passes have
    // been read and compared without error.
    for (Pass& pass : passes) {
        const Comparison& comparison = pass.comparison;
        RenderOptions& options = pass.options;
        report_notes(comparison);
        // Computed even with --no-group; the `grouped` flag on the next line carries the user's
        // choice.
        options.columns = group_identical(comparison);
        options.grouped = !no_group;
        // The records beside the transcripts: the HTML page shows their facts; it and the text and
        // markdown summaries, the probe's size.
        if (format == "html" || format == "text" || format == "markdown") {
            // One entry is added for each path, with or without a warning, so facts[k] stays
            // beside column k.
            options.facts.reserve(pass.paths.size());
            for (const std::string& path : pass.paths) {
                std::string warning;
                options.facts.push_back(load_facts(path, comparison.probe, warning));
                if (!warning.empty())
                    complain("warning: " + warning);
            }
        }
        if (baseline) {
            pass.baseline_report = check_against_baseline(comparison, *baseline);
            // Points into the pass itself, which holds because `passes` gets no further elements
            // after the input stage.
            options.baseline = &*pass.baseline_report;
            // Text carries the report in its output; the other formats leave it to standard error.
            if (format != "text") {
                // Built as text first, because the report is wrapped to the width of standard
                // error's terminal and not to that of the output.
                std::ostringstream report;
                render_baseline_report(report, comparison, *pass.baseline_report, error_terminal_width());
                std::cerr << report.str();
            }
        }
    }

    // Opened only now, so a failed run never touches an existing file; the baseline is written
    // as -o writes, and only once the output is whole.
    FILE* out = stdout;
    // Both are opened before rendering starts, so a path that cannot be written ends the run
    // before any output appears.
    OutputFile file, baseline_file;
    std::string error;
    if (!write_baseline_path.empty() && !baseline_file.open(write_baseline_path, error)) {
        complain("--write-baseline " + error);
        return kExitTrouble;
    }
    if (!output.empty()) {
        if (!file.open(output, error)) {
            complain(error);
            return kExitTrouble;
        }
        out = file.stream();
    }
    // The keys must match the list that --format accepts: formats.at below throws for a name that
    // passes the option's check but is not here.
    static const std::map<std::string, Format> formats = {
        {"text", Format::Text}, {"json", Format::Json}, {"markdown", Format::Markdown}, {"html", Format::Html},
        {"junit", Format::Junit}};
    for (Pass& pass : passes) {
        RenderOptions& options = pass.options;
        options.all = all;
        // Can be decided only now that `out` is known, since auto looks at the stream the text
        // goes to.
        options.color = format == "text" && wants_colour(colour, out);
        // An explicit --width 0 is kept as no limit; just leaving the option out asks COLUMNS and
        // the terminal.
        if (format == "text")
            options.width = width_option->count() > 0 ? width : text_width(out);
    }
    {
        // The enclosing block ends the life of the stream and its buffer before the output is
        // committed or flushed below.
        StdioBuffer buffer(out);
        std::ostream rendered(&buffer);
        // A reproducer replaces the whole rendering whatever the format, and there is a single
        // pass in that case.
        if (reproducer_option->count() > 0) {
            rendered << reproducer_from(passes.front().comparison, reproducer_row);
        } else if (format == "html" && passes.size() > 1) {
            // Both comparisons go to one call, so that they end up in one HTML output; the
            // pointers refer to `passes`, which stays unchanged meanwhile.
            std::vector<std::pair<const Comparison*, const RenderOptions*>> pages;
            for (const Pass& pass : passes)
                pages.emplace_back(&pass.comparison, &pass.options);
            render_html_pages(rendered, pages);
        } else {
            for (std::size_t p = 0; p < passes.size(); ++p) {
                // An empty line separates two text outputs; the formats limited to one pass do not
                // get here twice.
                if (p > 0)
                    rendered << '\n';
                render(rendered, passes[p].comparison, formats.at(format), passes[p].options);
            }
        }
    }

    if (!output.empty()) {
        if (!file.commit({}, error)) {
            complain(error);
            return kExitTrouble;
        }
    } else {
        // The error flag shows whether an earlier write failed, and the flush catches what was
        // still buffered. Either one makes the run end in trouble, so a full disk is not mistaken
        // for success.
        bool written = !std::ferror(out);
        if (!(std::fflush(out) == 0 && written)) {
            complain(std::string("standard output: write error: ") + std::strerror(errno));
            return kExitTrouble;
        }
    }
    // Comes last, so a failed output leaves before the baseline is committed. The output itself
    // may already be in place when this step fails, and the status is still trouble.
    if (!write_baseline_path.empty() &&
        !baseline_file.commit(baseline_document(passes.front().comparison).dump(2) + "\n", error)) {
        complain("--write-baseline " + error);
        return kExitTrouble;
    }
    // Differences between the libraries do not count here: a reproducer that was written is a
    // success.
    if (reproducer_option->count() > 0)
        return kExitSame;
    // The worst of the comparisons: a folder's two probes give one status.
    int status = kExitSame;
    // Taking the maximum works because the status for a difference is the larger number: if one
    // pass agrees (0) and the other differs (1), the run returns 1.
    for (const Pass& pass : passes) {
        const Comparison& comparison = pass.comparison;
        // Checked before the porting view, so --fail-on=violations decides by violations even with
        // --from and --to.
        if (fail_on == "violations") {
            // Against a baseline only a new violation fails; known and fixed ones are reported.
            if (pass.baseline_report)
                status = std::max(status, pass.baseline_report->count(BaselineStatus::New) ? kExitDiffer : kExitSame);
            else
                status = std::max(status, comparison.violations() ? kExitDiffer : kExitSame);
            // Skips the rules below: with --fail-on=violations, differing rows and final newlines
            // do not affect the status.
            continue;
        }
        // As diff has it, a missing newline at the end of one file is a difference.
        bool newline_differs = false;
        // Each transcript is compared with the first, so a single transcript gives no difference
        // here.
        for (const Transcript& t : comparison.transcripts)
            newline_differs = newline_differs || t.ends_with_newline != comparison.transcripts.front().ends_with_newline;
        // The porting view fails on the calls it lists as changing.
        if (pass.options.porting) {
            const auto& [a, b] = *pass.options.porting;
            // porting_changes is asked from a to b, the direction of the view. A difference in the
            // final newline alone does not count here.
            status = std::max(status, porting_changes(comparison, a, b).empty() ? kExitSame : kExitDiffer);
            continue;
        }
        // In the default mode the rows and the final newline both count: two transcripts with
        // equal rows still give 1 when just one of them ends with a newline.
        status = std::max(status, comparison.differing_rows() || newline_differs ? kExitDiffer : kExitSame);
    }
    return status;
}

}  // namespace libc_compare
