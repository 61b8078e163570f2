// Parses the arguments, reads the transcripts, renders and writes the result.
#include "cli.h"

#include "baseline.h"
#include "comparison.h"
#include "coverage.h"
#include "input_check.h"
#include "library_facts.h"
#include "output_file.h"
#include "probe.h"
#include "render.h"
#include "reproducer.h"
#include "text_encoding.h"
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
#define LIBC_COMPARE_VERSION "unknown"
#endif

namespace libc_compare {

namespace {

void complain(const std::string& message)
{
    std::cerr << "libc-compare: " << message << '\n';
}

// "NAME=FILE" names the column; an argument that is itself an existing file
// is always a file, so paths containing '=' still work.
// `read_stdin` is set once standard input has been read: it cannot be read twice.
Transcript load(const std::string& argument, std::string& path_out, bool& read_stdin)
{
    std::string name, path = argument;
    std::error_code ec;
    std::size_t eq = argument.find('=');
    if (eq != std::string::npos && eq > 0 && argument.find('/') > eq && !std::filesystem::exists(argument, ec)) {
        name = argument.substr(0, eq);
        path = argument.substr(eq + 1);
        if (path.empty())
            throw InputError(escape_visible(argument) + ": no file after '='");
    }
    if (path == kStandardInput) {
        if (read_stdin)
            throw InputError("standard input ('-') is given twice; it can be read once");
        read_stdin = true;
    }
    Transcript t = read_transcript(path);
    refuse_non_transcript(t, path == kStandardInput ? std::string("standard input") : escape_visible(path));
    t.name = name.empty() ? column_name_for(path, probe_of(t).probe) : name;
    path_out = path;
    return t;
}

// Every note and warning goes to standard error, whatever the format and wherever the output
// goes, so that a CI log shows them.
void report_notes(const Comparison& c)
{
    for (const std::string& note : c.notes)
        complain("note: " + escape_visible(note));
    for (const std::string& warning : c.warnings)
        complain("warning: " + escape_visible(warning));
}

bool wants_colour(const std::string& mode, FILE* out)
{
    if (mode == "always")
        return true;
    if (mode == "never")
        return false;
    const char* term = std::getenv("TERM");
    return isatty(fileno(out)) && !(term && std::strcmp(term, "dumb") == 0);
}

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
    {
        std::string footer = "The summary's columns:";
        for (const SummaryColumn& column : summary_columns())
            footer += std::string("\n  ") + column.name + ": " + column.meaning + ".";
        footer += "\nThe transcripts cover " + coverage_sentence(coverage_of(line_table())) + ".\n";
        app.footer(footer);
    }
    app.set_version_flag("--version", std::string("libc-compare ") + LIBC_COMPARE_VERSION);
    std::string format = "text", colour = "auto", output;
    bool all = false, raw = false, strict = false;
    std::string fail_on = "differences", reference, from, to, group;
    std::string only_list, baseline_path, write_baseline_path, annex_f_list;
    std::vector<std::string> files;
    app.add_option("--format", format, "Output format (junit: JUnit XML for a CI system)")
        ->check(CLI::IsMember({"text", "json", "markdown", "html", "junit"}))
        ->default_str("text");
    app.add_flag("--all", all, "Show every row, not only the differing ones");
    app.add_option("--color", colour, "Colour text output: auto (when writing to a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_str("auto");
    auto* output_option =
        app.add_option("-o,--output", output, "Write to FILE instead of standard output ('-': standard output)");
    auto* baseline_option = app.add_option("--baseline", baseline_path,
                                           "Sort the violations into new and known by this baseline (from "
                                           "--write-baseline), and list the ones fixed");
    auto* write_baseline_option =
        app.add_option("--write-baseline", write_baseline_path, "Write the violations found to FILE, as a baseline");
    app.add_flag("--raw", raw, "Compare the predicates' values as written, not only zero against nonzero");
    app.add_flag("--strict-c", strict,
                 "Read C17 strictly where POSIX practice reads it otherwise: a negative int to %x, '+' and space "
                 "with %x, and the classes of codes 0x00-0x7f");
    app.add_option("--fail-on", fail_on, "Exit 1 on: differences (like diff) or violations (for a library's CI)")
        ->check(CLI::IsMember({"differences", "violations"}))
        ->default_str("differences");
    auto* reference_option =
        app.add_option("--reference", reference, "The column the others are compared with (default: the first)");
    auto* from_option = app.add_option("--from", from, "Porting view: the library you port from (with --to)");
    auto* to_option = app.add_option("--to", to, "Porting view: the library you port to; lists every call whose "
                                                 "result changes");
    from_option->needs(to_option);
    to_option->needs(from_option);
    auto* group_option = app.add_option("--group", group,
                                        "Show only this probe group (classification, parse, \"string conversions\", "
                                        "\"integer conversions\", scans, \"radix round trip\", other; the "
                                        "extended probe's: header, facts, \"printf floating\", \"printf integers\", "
                                        "\"counts and sizes\", \"wide characters\", strtol, strtod, sscanf, "
                                        "classification, strerror, locale, end, other)");
    auto* only_option = app.add_option("--only", only_list, "Compare only these columns, NAME,NAME,...");
    auto* annex_f_option = app.add_option("--annex-f", annex_f_list,
                                          "The extended probe: these columns' libraries are held to Annex F, "
                                          "NAME,NAME,... (as a library record's \"annex_f\": true says)");
    int reproducer_row = 0;
    auto* reproducer_option = app.add_option(
        "--reproducer", reproducer_row,
        "Print a standalone C program that makes the call of row ROW of the line table and prints its line, "
        "for a bug report (the cell i as the reference transcript left it, else as a conforming run holds it)");
    reproducer_option->type_name("ROW");
    app.add_option("FILE", files,
                   "Transcripts, all of one probe; one alone is judged on its own. A column is named after its "
                   "file (NAME.txt and NAME.extended.txt give NAME), or NAME=FILE names it; '-' is standard input");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // The parser's message quotes the arguments as given.
        complain(escape_lines(e.what()) + "\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }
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
    for (const auto& [option, value] : valued)
        if (option->count() > 0 && value->empty()) {
            complain(option->get_name() + ": empty value" +
                     (option == output_option ? " (leave -o out to write to standard output)" : "") +
                     "\nRun 'libc-compare --help' for usage.");
            return kExitTrouble;
        }
    if (reproducer_option->count() > 0 &&
        (reproducer_row < 1 || static_cast<std::size_t>(reproducer_row) > line_table().size())) {
        complain("--reproducer " + std::to_string(reproducer_row) + ": no such row (the line table's rows are 1 to " +
                 std::to_string(line_table().size()) + ")");
        return kExitTrouble;
    }
    if (reproducer_option->count() > 0 && files.empty()) {
        const LineRow& row = line_table()[static_cast<std::size_t>(reproducer_row - 1)];
        const Reading reading = strict ? Reading::StrictC : Reading::Posix;
        std::cout << reproducer(row, reading, conforming_i_before(reproducer_row, reading)) << std::flush;
        return std::cout ? kExitSame : kExitTrouble;
    }
    if (files.empty()) {
        complain("need a transcript to judge, or two or more to compare\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }
    if (output == "-")
        output.clear();  // standard output

    std::vector<Transcript> transcripts;
    std::vector<std::string> paths;
    CompareOptions compare_options;
    compare_options.mode = raw ? Mode::Raw : Mode::Truth;
    compare_options.reading = strict ? Reading::StrictC : Reading::Posix;
    RenderOptions options;
    // Left for the process's end to free: destroying every row and line at exit was a tenth of a large run.
    static Comparison* const kept = new Comparison;
    Comparison& comparison = *kept;
    std::optional<Baseline> baseline;
    try {
        bool read_stdin = false;
        for (const std::string& file : files) {
            std::string path;
            transcripts.push_back(load(file, path, read_stdin));
            paths.push_back(path);
        }
        // Before --only picks by name, so that a name it picks is never ambiguous.
        const Probe probe = common_probe(transcripts, paths);
        check_column_names(transcripts);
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
        if (!annex_f_list.empty() && probe != Probe::Extended)
            throw InputError("--annex-f: the first probe's transcripts have no Annex F rows (it applies to "
                             "libc-probe-extended's)");
        for (const std::string& name : names_in(annex_f_list))
            annex_f.insert(transcripts[column_named(transcripts, name, "--annex-f")].name);
        for (std::size_t k = 0; k < transcripts.size() && probe == Probe::Extended; ++k)
            if (record_holds_annex_f(paths[k]))
                annex_f.insert(transcripts[k].name);
        if (!only.empty()) {
            const std::string shown = "--only " + escape_visible(only_list);
            std::vector<Transcript> kept;
            std::vector<std::string> kept_paths;
            std::set<std::string> listed;
            for (const std::string& name : only) {
                if (name.empty())
                    throw InputError(shown + ": an empty name in the list (NAME,NAME,...)");
                if (!listed.insert(name).second)
                    throw InputError(shown + ": '" + escape_visible(name) + "' is listed twice");
                std::size_t k = column_named(transcripts, name, "--only");
                kept.push_back(transcripts[k]);
                kept_paths.push_back(paths[k]);
            }
            transcripts = std::move(kept);
            paths = std::move(kept_paths);
        }
        if (!reference.empty())
            compare_options.reference = column_named(transcripts, reference, "--reference");
        if (!from.empty())
            options.porting = std::make_pair(column_named(transcripts, from, "--from"), column_named(transcripts, to, "--to"));
        if (!group.empty()) {
            for (Group g : groups_of(probe))
                if (!options.group && group == group_name(g))
                    options.group = g;
            if (!options.group) {
                std::string groups;
                for (Group g : groups_of(probe))
                    groups += std::string(groups.empty() ? "" : ", ") + group_name(g);
                throw InputError("--group " + escape_visible(group) + ": no such group (groups: " + groups + ")");
            }
        }
        if (!baseline_path.empty())
            baseline = read_baseline(baseline_path, compare_options.reading);
        for (const Transcript& t : transcripts)
            if (annex_f.count(t.name))
                compare_options.annex_f.push_back(t.name);
        comparison = compare_transcripts(std::move(transcripts), compare_options);
    } catch (const InputError& e) {
        complain(e.what());
        return kExitTrouble;
    }
    report_notes(comparison);
    if (format == "html")
        for (const std::string& path : paths) {
            std::string warning;
            options.facts.push_back(load_facts(path, warning));
            if (!warning.empty())
                complain("warning: " + warning);
        }
    std::optional<BaselineReport> baseline_report;
    if (baseline) {
        baseline_report = check_against_baseline(comparison, *baseline);
        options.baseline = &*baseline_report;
        // Text carries the report in its output; the other formats leave it to standard error.
        if (format != "text") {
            std::ostringstream report;
            render_baseline_report(report, comparison, *baseline_report);
            std::cerr << report.str();
        }
    }

    // Opened only now, so a failed run never touches an existing file; the baseline is written
    // as -o writes, and only once the output is whole.
    FILE* out = stdout;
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
    static const std::map<std::string, Format> formats = {
        {"text", Format::Text}, {"json", Format::Json}, {"markdown", Format::Markdown}, {"html", Format::Html},
        {"junit", Format::Junit}};
    options.all = all;
    options.color = format == "text" && wants_colour(colour, out);
    if (format == "text")
        options.width = text_width(out);
    {
        StdioBuffer buffer(out);
        std::ostream rendered(&buffer);
        if (reproducer_option->count() > 0)
            rendered << reproducer_from(comparison, reproducer_row);
        else
            render(rendered, comparison, formats.at(format), options);
    }

    if (!output.empty()) {
        if (!file.commit({}, error)) {
            complain(error);
            return kExitTrouble;
        }
    } else {
        bool written = !std::ferror(out);
        if (!(std::fflush(out) == 0 && written)) {
            complain(std::string("standard output: write error: ") + std::strerror(errno));
            return kExitTrouble;
        }
    }
    if (!write_baseline_path.empty() && !baseline_file.commit(baseline_document(comparison).dump(2) + "\n", error)) {
        complain("--write-baseline " + error);
        return kExitTrouble;
    }
    if (reproducer_option->count() > 0)
        return kExitSame;
    if (fail_on == "violations") {
        // Against a baseline only a new violation fails; known and fixed ones are reported.
        if (baseline_report)
            return baseline_report->count(BaselineStatus::New) ? kExitDiffer : kExitSame;
        return comparison.violations() ? kExitDiffer : kExitSame;
    }
    // As diff has it, a missing newline at the end of one file is a difference.
    bool newline_differs = false;
    for (const Transcript& t : comparison.transcripts)
        newline_differs = newline_differs || t.ends_with_newline != comparison.transcripts.front().ends_with_newline;
    return comparison.differing_rows() || newline_differs ? kExitDiffer : kExitSame;
}

}  // namespace libc_compare
