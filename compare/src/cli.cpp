// Parses the arguments, reads the transcripts, renders and writes the result.
#include "cli.h"

#include "comparison.h"
#include "output_file.h"
#include "render.h"
#include "transcript.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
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
Transcript load(const std::string& argument)
{
    std::string name, path = argument;
    std::error_code ec;
    std::size_t eq = argument.find('=');
    if (eq != std::string::npos && eq > 0 && argument.find('/') > eq && !std::filesystem::exists(argument, ec)) {
        name = argument.substr(0, eq);
        path = argument.substr(eq + 1);
        if (path.empty())
            throw InputError(argument + ": no file after '='");
    }
    Transcript t = read_transcript(path);
    t.name = name.empty() ? name_from_path(path) : name;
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

}  // namespace

int run_cli(int argc, char** argv)
{
    CLI::App app{"Compares transcripts of libc-probe from different C libraries, row by row.\n"
                 "Exit status: 0 if every row agrees, 1 if any differs, 2 on trouble.",
                 "libc-compare"};
    app.set_version_flag("--version", std::string("libc-compare ") + LIBC_COMPARE_VERSION);
    std::string format = "text", colour = "auto", output;
    bool all = false;
    std::vector<std::string> files;
    app.add_option("--format", format, "Output format")
        ->check(CLI::IsMember({"text", "json", "markdown", "html"}))
        ->default_str("text");
    app.add_flag("--all", all, "Show every row, not only the differing ones");
    app.add_option("--color", colour, "Colour text output: auto (when writing to a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_str("auto");
    app.add_option("-o,--output", output, "Write to FILE instead of standard output");
    app.add_option("FILE", files,
                   "Transcripts, two or more; a column is named after its file (NAME.txt gives NAME), "
                   "or NAME=FILE names it");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        complain(std::string(e.what()) + "\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }
    if (files.size() < 2) {
        complain("need at least two transcripts to compare, got " + std::to_string(files.size()) +
                 "\nRun 'libc-compare --help' for usage.");
        return kExitTrouble;
    }

    std::vector<Transcript> transcripts;
    try {
        for (const std::string& file : files)
            transcripts.push_back(load(file));
    } catch (const InputError& e) {
        complain(e.what());
        return kExitTrouble;
    }

    Comparison comparison = compare_transcripts(transcripts);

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
    RenderOptions options;
    options.all = all;
    options.color = format == "text" && wants_colour(colour, out);
    std::ostringstream rendered;
    render(rendered, comparison, formats.at(format), options);
    const std::string text = rendered.str();

    if (!output.empty()) {
        if (!file.commit(text, error)) {
            complain(error);
            return kExitTrouble;
        }
    } else {
        bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (!(std::fflush(out) == 0 && written)) {
            complain(std::string("standard output: write error: ") + std::strerror(errno));
            return kExitTrouble;
        }
    }
    return comparison.differing_rows() ? kExitDiffer : kExitSame;
}

}  // namespace libc_compare
