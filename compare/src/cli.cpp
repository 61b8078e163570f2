// Parses the arguments, reads the transcripts, renders and writes the result.
#include "cli.h"

#include "comparison.h"
#include "library_record.h"
#include "output_file.h"
#include "probe.h"
#include "render.h"
#include "text_encoding.h"
#include "transcript.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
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
Transcript load(const std::string& argument, std::string& path_out)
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
    Transcript t = read_transcript(path);
    t.name = name.empty() ? column_name_for(path, probe_of(t).probe) : name;
    path_out = path;
    return t;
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

// The facts a matrix run wrote beside a transcript (NAME.txt -> NAME.json), for the HTML page.
// Fields that are absent or of another shape are left out: the file is the matrix's, not ours.
std::optional<LibraryFacts> load_facts(const std::string& transcript_path)
{
    const std::optional<std::string> path = record_path_for(transcript_path);
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    LibraryFacts facts;
    auto text = [](const nlohmann::json& v) -> std::string {
        if (v.is_string())
            return v.get<std::string>();
        if (v.is_null())
            return "";
        if (v.is_array()) {
            std::string joined;
            for (const auto& e : v)
                joined += (joined.empty() ? "" : " ") + (e.is_string() ? e.get<std::string>() : e.dump());
            return joined;
        }
        return v.dump();
    };
    auto add = [&](const char* label, const nlohmann::json* v) {
        if (v && !v->is_null() && !text(*v).empty())
            facts.fields.emplace_back(label, text(*v));
    };
    auto at = [&](std::initializer_list<const char*> keys) -> const nlohmann::json* {
        const nlohmann::json* v = &doc;
        for (const char* key : keys) {
            if (!v->is_object() || !v->contains(key))
                return nullptr;
            v = &(*v)[key];
        }
        return v;
    };
    if (const nlohmann::json* status = at({"status"}); status && status->is_string() && *status != "ok")
        facts.fields.emplace_back("status", text(*status) + ": " + text(doc.value("failure", nlohmann::json::object())
                                                                             .value("problem", nlohmann::json())));
    add("version", at({"version"}));
    add("architecture", at({"target", "architecture"}));
    add("word size", at({"target", "word_size"}));
    add("linkage", at({"linkage"}));
    add("held to Annex F", at({"annex_f"}));
    if (const nlohmann::json* emulator = at({"emulator"}); emulator && emulator->is_object()) {
        add("emulator", at({"emulator", "command"}));
        add("machine", at({"emulator", "machine"}));
        add("emulator version", at({"emulator", "version"}));
    } else {
        add("emulator", emulator);
    }
    add("compiler", at({"compiler", "cxx", "version_line"}));
    add("probe source", at({"run", "source_revision"}));
    if (const nlohmann::json* routines = at({"routines"}); routines && routines->is_object())
        for (const auto& [routine, origin] : routines->items()) {
            const char* keys[] = {"bound_at_run_time_to", "defined_in", "import", "symbol"};
            for (const char* key : keys)
                if (origin.is_object() && origin.contains(key) && origin[key].is_string()) {
                    std::string where = origin[key].get<std::string>();
                    if (origin.contains("member") && origin["member"].is_string())
                        where += "(" + origin["member"].get<std::string>() + ")";
                    facts.fields.emplace_back(routine, where);
                    break;
                }
        }
    if (facts.fields.empty())
        return std::nullopt;
    return facts;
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
                 "Exit status: 0 if every row agrees, 1 if any differs (or, with --fail-on=violations,\n"
                 "if any library violates), 2 on trouble.",
                 "libc-compare"};
    app.set_version_flag("--version", std::string("libc-compare ") + LIBC_COMPARE_VERSION);
    std::string format = "text", colour = "auto", output;
    bool all = false, raw = false, strict = false;
    std::string fail_on = "differences", reference, from, to, group;
    std::string only_list, annex_f_list;
    std::vector<std::string> files;
    app.add_option("--format", format, "Output format")
        ->check(CLI::IsMember({"text", "json", "markdown", "html"}))
        ->default_str("text");
    app.add_flag("--all", all, "Show every row, not only the differing ones");
    app.add_option("--color", colour, "Colour text output: auto (when writing to a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_str("auto");
    auto* output_option = app.add_option("-o,--output", output, "Write to FILE instead of standard output");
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
    app.add_option("FILE", files,
                   "Transcripts, two or more, all of one probe; a column is named after its file (NAME.txt "
                   "and NAME.extended.txt give NAME), or NAME=FILE names it");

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
                                                                 {annex_f_option, &annex_f_list}};
    for (const auto& [option, value] : valued)
        if (option->count() > 0 && value->empty()) {
            complain(option->get_name() + ": empty value" +
                     (option == output_option ? " (leave -o out to write to standard output)" : "") +
                     "\nRun 'libc-compare --help' for usage.");
            return kExitTrouble;
        }
    if (files.size() < 2) {
        complain("need at least two transcripts to compare, got " + std::to_string(files.size()) +
                 "\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }

    std::vector<Transcript> transcripts;
    std::vector<std::string> paths;
    CompareOptions compare_options;
    compare_options.mode = raw ? Mode::Raw : Mode::Truth;
    compare_options.reading = strict ? Reading::StrictC : Reading::Posix;
    RenderOptions options;
    Comparison comparison;
    try {
        for (const std::string& file : files) {
            std::string path;
            transcripts.push_back(load(file, path));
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
            if (kept.size() < 2)
                throw InputError(shown + ": keeps 1 of the " + std::to_string(transcripts.size()) +
                                 " columns; need at least two to compare");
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
            if (!options.group)
                throw InputError("--group " + escape_visible(group) + ": no such group");
        }
        for (const Transcript& t : transcripts)
            if (annex_f.count(t.name))
                compare_options.annex_f.push_back(t.name);
        comparison = compare_transcripts(std::move(transcripts), compare_options);
    } catch (const InputError& e) {
        complain(e.what());
        return kExitTrouble;
    }
    if (format == "html")
        for (const std::string& path : paths)
            options.facts.push_back(load_facts(path));

    // Opened only now, so a failed run never touches an existing file.
    FILE* out = stdout;
    OutputFile file;
    std::string error;
    if (!output.empty()) {
        if (!file.open(output, error)) {
            complain(error);
            return kExitTrouble;
        }
        out = file.stream();
    }
    static const std::map<std::string, Format> formats = {
        {"text", Format::Text}, {"json", Format::Json}, {"markdown", Format::Markdown}, {"html", Format::Html}};
    options.all = all;
    options.color = format == "text" && wants_colour(colour, out);
    if (format == "text")
        options.width = text_width(out);
    {
        StdioBuffer buffer(out);
        std::ostream rendered(&buffer);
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
    if (fail_on == "violations")
        return comparison.violations() ? kExitDiffer : kExitSame;
    // As diff has it, a missing newline at the end of one file is a difference.
    bool newline_differs = false;
    for (const Transcript& t : comparison.transcripts)
        newline_differs = newline_differs || t.ends_with_newline != comparison.transcripts.front().ends_with_newline;
    return comparison.differing_rows() || newline_differs ? kExitDiffer : kExitSame;
}

}  // namespace libc_compare
