// Reading a probe transcript into its lines, byte for byte.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

// A line that differed between two runs of the same build, as the matrix's record says.
struct UnstableLine {
    std::size_t line = 0;             // its index in the transcript (the record counts from 1)
    std::array<std::string, 2> runs;  // the whole line as each run wrote it
};

struct Transcript {
    std::string name;  // column name shown in every output format
    // The lines without their terminators, as views into `text`: one buffer a transcript rather than a
    // string a line, so that memory stays near the inputs' size. Copies share the buffer.
    std::vector<std::string_view> lines;
    std::shared_ptr<const std::string> text;
    bool ends_with_newline = true;   // false when the last line had no '\n' after it
    bool crlf = false;               // every line ended in "\r\n", and the '\r' was taken off
    // What the record beside the transcript says of its build (library_facts.h reads it), or the
    // defaults where there is none.
    int int_bits = 32;                                     // the width of the target's int
    std::vector<UnstableLine> unstable;                    // by line index
    std::map<std::string, std::string, std::less<>> routine_sources;  // routine -> the file it came from
    std::map<std::string, std::string, std::less<>> routine_links;    // routine -> the file linked against
};

// A problem the user can fix: the message names the file or argument.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits text at '\n'. An empty text has no lines; a last line without
// '\n' is still a line. When every line ends in "\r\n" (a text-mode stream,
// as on Windows) the '\r' is a terminator and comes off; otherwise it is content.
Transcript split_transcript(std::string_view text);
Transcript split_owned_transcript(std::string text);  // the same, keeping the text itself rather than a copy

// Gives t these lines, in a buffer of its own, keeping everything else (for edited transcripts).
void set_lines(Transcript& t, const std::vector<std::string>& lines);
// The lines as strings of their own, to edit and give back with set_lines.
std::vector<std::string> line_strings(const Transcript& t);

// The path that stands for standard input.
constexpr const char* kStandardInput = "-";

// Reads a whole file ("-": standard input); throws InputError naming the path when it cannot.
Transcript read_transcript(const std::string& path);

// Throws InputError when two columns would share a name in any output format: equal names, or
// names that JSON's byte-by-byte reading of non-UTF-8 text makes equal.
void check_column_names(const std::vector<Transcript>& transcripts);

// The column name for a file: its base name with a ".txt" ending removed; "stdin" for "-".
std::string name_from_path(const std::string& path);

}  // namespace libc_compare
