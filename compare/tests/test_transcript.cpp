// Tests of splitting transcripts into lines and of reading them from files.
#include "test_support.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace libc_compare;

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    bool ends_with_newline;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTranscript : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTranscript, KeepsEveryByteOfEveryLine)
{
    const SplitCase& c = GetParam();
    Transcript t = split_transcript(c.text);
    EXPECT_EQ(line_strings(t), c.lines);
    EXPECT_EQ(t.ends_with_newline, c.ends_with_newline);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTranscript,
    ::testing::Values(SplitCase{"empty", "", {}, true},
                      SplitCase{"one_empty_line", "\n", {""}, true},
                      SplitCase{"two_lines", "atoi=0\nd    =:1945:\n", {"atoi=0", "d    =:1945:"}, true},
                      SplitCase{"no_final_newline", "atoi=0\nprint %d 128 = 12", {"atoi=0", "print %d 128 = 12"}, false},
                      SplitCase{"crlf_is_a_terminator", "atoi=0\r\nx\r\n", {"atoi=0", "x"}, true},
                      SplitCase{"cr_on_some_lines_is_content", "atoi=0\r\nx\n", {"atoi=0\r", "x"}, true},
                      SplitCase{"lone_cr_is_not_a_break", "a\rb\n", {"a\rb"}, true},
                      SplitCase{"nul_bytes", "c=\0\n\0\0\n"s, {"c=\0"s, "\0\0"s}, true},
                      SplitCase{"blank_lines", "\n\n\n", {"", "", ""}, true},
                      SplitCase{"high_bytes", "\xff\xfe\n\xe9", {"\xff\xfe", "\xe9"}, false},
                      SplitCase{"one_unterminated_line", "x", {"x"}, false},
                      SplitCase{"crlf_then_an_unterminated_line", "a\r\nb", {"a", "b"}, false},
                      SplitCase{"unterminated_last_line_keeps_its_cr", "a\r\nb\r", {"a", "b\r"}, false},
                      SplitCase{"empty_crlf_lines", "\r\n\r\n", {"", ""}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitTranscript, LineOfSeveralMegabytesStaysWhole)
{
    std::string huge(5 * 1024 * 1024, 'x');
    Transcript t = split_transcript("atoi=0\n" + huge + "\nlast\n");
    ASSERT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(t.lines[1], huge);
    EXPECT_EQ(t.lines[2], "last");
}

TEST(SplitTranscript, LinesGivenBackAreKeptWhole)
{
    // Offsets mark the lines off, so a line may hold any byte, '\n' too.
    const std::vector<std::string> lines = {"atoi=0", "", "two\nparts", "\r", "last"};
    Transcript t = split_transcript("first\n");
    t.crlf = true;
    set_lines(t, lines);
    EXPECT_EQ(line_strings(t), lines);
    ASSERT_EQ(t.lines.size(), lines.size());
    EXPECT_EQ(t.lines.back(), "last");
    set_lines(t, {});
    EXPECT_TRUE(t.lines.empty());
}

// Line offsets are 32 bits: a larger file is refused by its size, before a byte of it is read (the
// file is sparse), with its name, rather than read and split into wrapped offsets.
TEST(ReadTranscript, AFileOfMoreThanFourGigabytesIsRefusedByName)
{
    test_support::TempDir dir;
    const std::string path = dir.path() + "/huge.txt";
    std::ofstream(path).put('x');
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxTranscriptBytes) + 1), 0) << std::strerror(errno);
    try {
        read_transcript(path);
        ADD_FAILURE() << "read a transcript of more than 4 GB";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  path + ": longer than 4294967293 bytes, the most libc-compare reads of a transcript");
    }
}

TEST(ReadTranscript, ReadsTheFixtureByteForByte)
{
    Transcript t = read_transcript(test_support::fixture_path("glibc.txt"));
    ASSERT_EQ(t.lines.size(), 350u);
    EXPECT_EQ(t.lines.front(), "i= 0 isdigit=0 iscntrl=2 isprint=0");
    EXPECT_EQ(t.lines.back(), "print %d 128 = 128");
    EXPECT_TRUE(t.ends_with_newline);
}

TEST(ReadTranscript, ErrorsNameTheFile)
{
    test_support::TempDir dir;
    const std::string missing = dir.path() + "/no-such.txt";
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{missing, "cannot open"}, Case{dir.path(), "is a directory"}}) {
        try {
            read_transcript(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(CheckColumnNames, RefusesNamesThatAnyFormatWouldMakeOne)
{
    struct Case {
        std::vector<std::string> names;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {{"glibc", "musl"}, nullptr},
        {{"glibc", "musl", "glibc"}, "two columns are named 'glibc'"},
        {{"\xe9", "\xe9"}, "two columns are named '\\xe9'"},
        // JSON reads a name that is not UTF-8 byte by byte: byte e9 becomes U+00E9, UTF-8 c3 a9.
        {{"\xc3\xa9", "\xe9"}, "columns '\xc3\xa9' and '\\xe9' have the same name in JSON"},
        {{"\xe9", "x", "\xc3\xa9"}, "columns '\\xe9' and '\xc3\xa9' have the same name in JSON"},
        {{"\xc3\xa9", "\xc3\x83\xc2\xa9"}, nullptr},  // U+00C3 U+00A9 is another name
    };
    for (const Case& c : cases) {
        std::vector<Transcript> transcripts;
        for (const std::string& name : c.names)
            transcripts.push_back(test_support::named(name, {"atoi=0"}));
        try {
            check_column_names(transcripts);
            EXPECT_EQ(c.refusal, nullptr) << "accepted: " << c.names.back();
        } catch (const InputError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

TEST(NameFromPath, DropsDirectoryAndTxtEndingOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"musl-x86_64.txt", "musl-x86_64"},
        {"/work/build/glibc-2.36.txt", "glibc-2.36"},
        {"glibc-2.36", "glibc-2.36"},  // no ".txt": nothing is cut
        {"run.log", "run.log"},
        {".txt", ".txt"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(name_from_path(path), name) << path;
}

}  // namespace

TEST(SplitTranscript, MarksATranscriptWhoseEveryLineEndsInCrlf)
{
    EXPECT_TRUE(split_transcript("a\r\nb\r\n").crlf);
    EXPECT_TRUE(split_transcript("a\r\nb").crlf);  // an unterminated last line keeps what it has
    EXPECT_FALSE(split_transcript("a\r\nb\n").crlf);
    EXPECT_FALSE(split_transcript("").crlf);
}

namespace {

// What split_transcript does, one byte at a time: the yardstick for its scan of sixteen bytes at once.
std::vector<std::string> split_simply(const std::string& text, bool& ends_with_newline)
{
    std::vector<std::string> lines;
    std::string line;
    bool all_cr = true, any_terminated = false;
    for (char ch : text) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        any_terminated = true;
        all_cr = all_cr && !line.empty() && line.back() == '\r';
        lines.push_back(line);
        line.clear();
    }
    ends_with_newline = line.empty();
    if (!line.empty())
        lines.push_back(line);
    if (any_terminated && all_cr)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (k + 1 < lines.size() || ends_with_newline)
                lines[k].pop_back();
    return lines;
}

}  // namespace

TEST(SplitTranscript, LinesOfEveryLengthAndPlaceAgreeWithASplitByteByByte)
{
    // Texts of up to 80 bytes, their newlines at every offset of a 16-byte block and across blocks, with
    // '\r', NUL and high bytes beside them; and the same texts with every line ended in "\r\n". Each split
    // on its own and into one pool, where each text's lines are first held against the last text's.
    std::mt19937 random(7);
    const auto pool = std::make_shared<LinePool>();
    const char bytes[] = {'a', '\n', '\n', '\r', '\0', '\xff', 'z'};
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 81, 'x');
        for (char& ch : text)
            ch = bytes[random() % sizeof bytes];
        std::string crlf;
        for (char ch : text)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        for (const std::string& t : {text, crlf}) {
            bool ends_with_newline = false;
            const std::vector<std::string> expected = split_simply(t, ends_with_newline);
            const Transcript split = split_transcript(t);
            ASSERT_EQ(line_strings(split), expected) << ::testing::PrintToString(t);
            ASSERT_EQ(split.ends_with_newline, ends_with_newline) << ::testing::PrintToString(t);
            const Transcript pooled = split_transcript(t, pool);
            ASSERT_EQ(line_strings(pooled), expected) << ::testing::PrintToString(t);
            ASSERT_EQ(pooled.crlf, split.crlf) << ::testing::PrintToString(t);
        }
    }
}

// Offsets are held in 16 bits while the last of them fits: texts around 64 KB, with the sentinel past the
// end by "\r\n" when the last line is unterminated, split as byte by byte on either side.
TEST(SplitTranscript, TextsAroundSixtyFourKilobytesKeepEveryLine)
{
    for (std::size_t size = 65530; size <= 65540; ++size)
        for (const std::string terminator : {"\n", "\r\n"})
            for (const bool terminated : {true, false}) {
                // Lines of 37 bytes, then a last line making up the size.
                std::string text;
                while (text.size() + 38 + 2 * terminator.size() < size)
                    text += std::string(37, static_cast<char>('a' + text.size() % 26)) + terminator;
                text += std::string(size - text.size() - (terminated ? terminator.size() : 0), 'z');
                if (terminated)
                    text += terminator;
                bool ends_with_newline = false;
                const std::vector<std::string> expected = split_simply(text, ends_with_newline);
                const Transcript split = split_transcript(text);
                ASSERT_EQ(line_strings(split), expected) << size << " bytes";
                std::size_t kept = 0;
                for (std::string_view line : split.lines)
                    kept += line.size();
                ASSERT_EQ(kept + split.lines.size() * terminator.size() - (terminated ? 0 : terminator.size()), size)
                    << size << " bytes";
            }
}

TEST(Lines, EqualExactlyWhereEveryLineIsEqual)
{
    auto lines_of = [](std::vector<std::string> lines) {
        Transcript t;
        set_lines(t, lines);
        return t;
    };
    struct Case {
        const char* name;
        Transcript a, b;
        bool equal;
    };
    const std::string long_text = std::string(1000, 'q') + "\nend\n";
    Case cases[] = {
        {"the same text in two buffers", split_transcript(long_text), split_transcript(long_text), true},
        {"LF and CRLF", split_transcript("a\nbb\n"), split_transcript("a\r\nbb\r\n"), true},
        {"the last byte differs", split_transcript(long_text), split_transcript(long_text.substr(0, 1003) + "E\n"), false},
        {"the first byte differs", split_transcript("a\nb\n"), split_transcript("c\nb\n"), false},
        {"the same bytes, lines broken elsewhere", lines_of({"a\nb", "c"}), lines_of({"a", "b\nc"}), false},
        {"a line more", split_transcript("a\nb\n"), split_transcript("a\nb\n\n"), false},
        {"no lines", split_transcript(""), split_transcript(""), true},
        {"an empty line and none", split_transcript("\n"), split_transcript(""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.lines == c.b.lines, c.equal) << c.name;
        EXPECT_EQ(c.b.lines == c.a.lines, c.equal) << c.name;
    }
}

// Transcripts read into one pool keep each distinct line once, and give back every line whole: lines of
// one pool past the 16-bit numbers, views taken before the pool grew, and equality by number within a
// pool and by bytes across pools.
TEST(LinePool, TranscriptsOfOnePoolKeepEachLineOnceAndEveryLineWhole)
{
    test_support::TempDir dir;
    const std::string glibc = test_support::fixture("glibc.txt");
    const std::string edited = "stray\n" + glibc.substr(glibc.find('\n') + 1);
    const auto pool = std::make_shared<LinePool>();
    const Transcript a = read_transcript(dir.write("a.txt", glibc), pool);
    const std::string_view first = a.lines.front();
    const Transcript b = read_transcript(dir.write("b.txt", edited), pool);
    EXPECT_EQ(pool->size(), 351u);  // the fixture's 350 distinct lines and the stray one
    EXPECT_EQ(a.lines[1].data(), b.lines[1].data());  // one copy of a common line

    // 70,000 distinct lines: numbers past 16 bits, and blocks enough that the pool's own table and
    // list of lines are made again several times over.
    std::string many;
    for (int k = 0; k < 70000; ++k)
        many += "line " + std::to_string(k) + (k % 1000 == 0 ? std::string(20000, 'w') : "") + "\n";
    const Transcript c = split_transcript(many, pool);
    const Transcript d = split_transcript(many, pool);
    const Transcript alone = split_transcript(many);
    EXPECT_EQ(first, "i= 0 isdigit=0 iscntrl=2 isprint=0");  // still good after the pool grew
    bool ends_with_newline = false;
    EXPECT_EQ(line_strings(c), split_simply(many, ends_with_newline));
    EXPECT_EQ(line_strings(a), split_simply(glibc, ends_with_newline));
    EXPECT_EQ(pool->size(), 351u + 70000u);
    EXPECT_TRUE(c.lines == d.lines);
    EXPECT_TRUE(c.lines == alone.lines);
    EXPECT_FALSE(a.lines == b.lines);
    // The same lines in the same pool, one transcript all within 16-bit numbers and one not: the lines
    // differ, and so do the transcripts.
    const Transcript late = split_transcript("line 69999\n", pool), early = split_transcript("line 1\n", pool);
    EXPECT_GT(late.lines.id(0), 0xffffu);
    EXPECT_FALSE(late.lines == early.lines);
    EXPECT_TRUE(late.lines == split_transcript("line 69999\n").lines);

    // Once the inputs are read the pool lets go of its table; a transcript read after that still finds
    // the lines kept before, and keeps its new ones.
    pool->finish_reading();
    const Transcript again = split_transcript("line 5\nnew line\nline 69999\n", pool);
    EXPECT_EQ(again.lines.id(0), c.lines.id(5));
    EXPECT_EQ(again.lines.id(2), late.lines.id(0));
    EXPECT_EQ(again.lines.id(1), 351u + 70000u);
    EXPECT_EQ(line_strings(again), (std::vector<std::string>{"line 5", "new line", "line 69999"}));
}
