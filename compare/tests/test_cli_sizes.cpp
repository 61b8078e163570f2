// End-to-end tests of the probe's sizes in the reports, read from the records beside the transcripts.
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using test_support::CommandResult;
using test_support::run_command;
using test_support::TempDir;

namespace {

// The matrix's records of these libraries (the schema tests' fixtures), as a run writes them.
nlohmann::json record(const std::string& name)
{
    std::ifstream in(std::string(LIBC_PROBE_RECORD_FIXTURES) + "/" + name + ".json");
    return nlohmann::json::parse(in);
}

std::string shown(const nlohmann::json& bytes)
{
    return bytes.is_null() ? "-" : std::to_string(bytes.get<long long>());
}

// The line of a table that starts with the library's name (after the text's indent or markdown's pipe).
std::string line_of(const std::string& out, const std::string& start, const std::string& after)
{
    const std::size_t from = out.find(after);
    const std::size_t at = out.find(start, from == std::string::npos ? 0 : from);
    if (at == std::string::npos)
        return "";
    return out.substr(at, out.find('\n', at) - at);
}

// The line's fields between any of the `separators`, empty ones left out.
std::vector<std::string> fields_of(const std::string& line, const std::string& separators)
{
    std::vector<std::string> fields;
    std::string field;
    for (char ch : line + separators.front()) {
        if (separators.find(ch) == std::string::npos) {
            field += ch;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    return fields;
}

// The text of HTML with its tags as spaces.
std::string without_tags(const std::string& html)
{
    std::string text;
    bool in_tag = false;
    for (char ch : html) {
        if (ch == '<' || ch == '>')
            text += ' ';
        in_tag = ch == '<' ? true : ch == '>' ? false : in_tag;
        if (!in_tag && ch != '>')
            text += ch;
    }
    return text;
}

// Markdown escapes the underscores of a name.
std::string markdown_name(std::string name)
{
    for (std::size_t pos = 0; (pos = name.find('_', pos)) != std::string::npos; pos += 2)
        name.insert(pos, 1, '\\');
    return name;
}

const char* const kLibraries[] = {"glibc-x86_64", "dietlibc-x86_64", "newlib-arm", "mingw-x86_64"};

// Each library's probe size, as its record has it, in the text and markdown summaries (the sections,
// the C library's text, printf and sscanf) and on the HTML page (every routine); "-" where the build
// cannot tell (glibc's routines are in libc.so.6, mingw's atoi in msvcrt.dll).
TEST(CliSizes, EachLibrarysProbeSizeAsItsRecordHasIt)
{
    TempDir dir;
    std::vector<std::string> files;
    for (const char* name : kLibraries) {
        // mingw's transcript is not among the samples; glibc's stands in for it.
        const std::string transcript = std::string(name) == "mingw-x86_64" ? "glibc-x86_64" : name;
        files.push_back(dir.write(std::string(name) + ".txt", test_support::sample("libraries/" + transcript + ".txt")));
        dir.write(std::string(name) + ".json", record(name).dump());
    }
    for (const std::string format : {"text", "markdown", "html"}) {
        std::vector<std::string> args = {LIBC_COMPARE_EXE, "--format", format};
        args.insert(args.end(), files.begin(), files.end());
        const CommandResult r = run_command(args);
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "") << format;
        for (const char* name : kLibraries) {
            const nlohmann::json size = record(name)["size"];
            std::vector<std::string> expected = {name, shown(size["text"]), shown(size["data"]), shown(size["bss"]),
                                                 shown(size["c_library_text"])};
            std::vector<std::string> fields;
            if (format == "html") {
                for (const auto& [routine, bytes] : size["routines"].items())
                    expected.push_back(shown(bytes));
                std::string row = line_of(r.out, "<tr><td class=\"libs\"><l-n>" + std::string(name),
                                          "<section id=\"sizes\">");
                fields = fields_of(without_tags(row), " ");
            } else {
                expected.push_back(shown(size["routines"]["printf"]));
                expected.push_back(shown(size["routines"]["sscanf"]));
                const bool text = format == "text";
                fields = fields_of(line_of(r.out, text ? "  " + std::string(name) + " " : "| " + markdown_name(name) + " |",
                                           text ? "the probe's size in bytes" : "The probe's size in bytes"),
                                   text ? " " : " |");
                if (!text)
                    fields.front() = name;  // shown escaped
            }
            EXPECT_EQ(fields, expected) << format << ": " << name;
        }
    }
}

// The extended probe's transcript shows the extended probe's size (the record's extended.size); a record
// without a size shows none, and a library without a record shows dashes beside one that has.
TEST(CliSizes, TheExtendedProbesOwnSizeAndRecordsWithout)
{
    TempDir dir;
    const std::string glibc = dir.write("glibc-x86_64.extended.txt", test_support::sample("extended/glibc-x86_64.extended.txt"));
    const std::string diet =
        dir.write("dietlibc-x86_64.extended.txt", test_support::sample("extended/dietlibc-x86_64.extended.txt"));
    dir.write("dietlibc-x86_64.json", record("dietlibc-x86_64").dump());
    CommandResult r = run_command({LIBC_COMPARE_EXE, glibc, diet});
    ASSERT_EQ(r.status, 1) << r.err;
    const nlohmann::json extended = record("dietlibc-x86_64")["extended"]["size"];
    const std::string diet_line = line_of(r.out, "  dietlibc-x86_64 ", "the probe's size in bytes");
    EXPECT_EQ(fields_of(diet_line, " "),
              (std::vector<std::string>{"dietlibc-x86_64", shown(extended["text"]), shown(extended["data"]),
                                        shown(extended["bss"]), shown(extended["c_library_text"]),
                                        shown(extended["routines"]["printf"]), shown(extended["routines"]["sscanf"])}))
        << r.out;
    EXPECT_EQ(fields_of(line_of(r.out, "  glibc-x86_64 ", "the probe's size in bytes"), " "),
              (std::vector<std::string>{"glibc-x86_64", "-", "-", "-", "-", "-", "-"}))
        << "no record beside it";

    nlohmann::json without = record("dietlibc-x86_64");
    without["size"] = nullptr;  // a remote host's record
    dir.write("dietlibc-x86_64.json", without.dump());
    const std::string first = dir.write("dietlibc-x86_64.txt", test_support::sample("libraries/dietlibc-x86_64.txt"));
    const std::string other = dir.write("glibc-x86_64.txt", test_support::sample("libraries/glibc-x86_64.txt"));
    for (const char* format : {"text", "markdown", "html"}) {
        r = run_command({LIBC_COMPARE_EXE, "--format", format, first, other});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out.find("robe's size in bytes"), std::string::npos) << format << ": no size, no table";
    }
}

}  // namespace
