// Tests of UTF-8 checks, terminal escaping and the byte-exact JSON text mapping.
#include "test_support.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace libc_compare;
using namespace std::string_literals;

namespace {

TEST(EscapeVisible, HidesNothingATerminalWouldSwallow)
{
    // The s suffix matters where a case holds \0: a plain literal would be cut at the NUL when
    // converted to std::string, and the byte under test would be lost.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"c=\0"s, "c=\\0"},
        {"1945:\r", "1945:\\r"},
        {"a\tb", "a\\tb"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"\x7f", "\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},      // valid UTF-8 stays
        {"\xe9", "\\xe9"},                  // a lone latin-1 byte does not
        {"\xc3", "\\xc3"},                  // truncated sequence
        {"\xc0\xaf", "\\xc0\\xaf"},         // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
        {"\xc2\x85", "\\u0085"},            // C1 control
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(escape_visible(raw), shown);
}

// Text that escapes its own bytes keeps its backslashes; what is escaped here reads as no escape of its own.
TEST(EscapeVisible, TextThatEscapesItselfKeepsItsBackslashes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"out=[hell\\x00]", "out=[hell\\x00]"},
        {"out=[a\\\\b]", "out=[a\\\\b]"},  // the text's own escaped backslash
        {"out=[\x01]", "out=[\\x{01}]"},
        {"c=\0"s, "c=\\x{00}"},
        {"a\tb\n", "a\\x{09}b\\x{0a}"},
        {"\x7f", "\\x{7f}"},
        {"\xe9", "\\x{e9}"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xc2\x85", "\\u0085"},
        {"a\xe2\x80\x8b" "b", "a\\u{200B}b"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(escape_visible(raw, InvisibleChars::Escape, Backslash::AsWritten), shown) << shown;
}

// A code point, its UTF-8 bytes and what escape_visible shows of them, all written out as literals so
// that no case is worked out by code that could share the escaping's mistakes: each end of every
// range of invisible code points and the visible neighbours just outside. Where the shown text is
// the bytes themselves the code point is visible.
struct InvisibleCase {
    std::uint32_t cp;
    // The character pointers refer to string literals, so compare them through std::string; == on
    // the pointers would compare addresses.
    const char* bytes;
    const char* shown;
};

// Two tests walk this table: one checks the escaping, the other the utf8 encoder below. In a new
// row, cp and bytes must therefore name the same code point, and a visible one repeats its bytes
// in the third column.
const InvisibleCase invisible_cases[] = {
    {0x00ac, "\xc2\xac", "\xc2\xac"},
    {0x00ad, "\xc2\xad", "\\u{00AD}"},
    {0x00ae, "\xc2\xae", "\xc2\xae"},
    {0x061b, "\xd8\x9b", "\xd8\x9b"},
    {0x061c, "\xd8\x9c", "\\u{061C}"},
    {0x061d, "\xd8\x9d", "\xd8\x9d"},
    {0x200a, "\xe2\x80\x8a", "\xe2\x80\x8a"},
    {0x200b, "\xe2\x80\x8b", "\\u{200B}"},
    {0x200c, "\xe2\x80\x8c", "\\u{200C}"},
    {0x200d, "\xe2\x80\x8d", "\\u{200D}"},
    {0x200e, "\xe2\x80\x8e", "\\u{200E}"},
    {0x200f, "\xe2\x80\x8f", "\\u{200F}"},
    {0x2010, "\xe2\x80\x90", "\xe2\x80\x90"},
    {0x2029, "\xe2\x80\xa9", "\xe2\x80\xa9"},
    {0x202a, "\xe2\x80\xaa", "\\u{202A}"},
    {0x202e, "\xe2\x80\xae", "\\u{202E}"},
    {0x202f, "\xe2\x80\xaf", "\xe2\x80\xaf"},
    {0x205f, "\xe2\x81\x9f", "\xe2\x81\x9f"},
    {0x2060, "\xe2\x81\xa0", "\\u{2060}"},
    {0x2064, "\xe2\x81\xa4", "\\u{2064}"},
    {0x2065, "\xe2\x81\xa5", "\\u{2065}"},
    {0x2066, "\xe2\x81\xa6", "\\u{2066}"},
    {0x2069, "\xe2\x81\xa9", "\\u{2069}"},
    {0x206a, "\xe2\x81\xaa", "\\u{206A}"},
    {0x206f, "\xe2\x81\xaf", "\\u{206F}"},
    {0x2070, "\xe2\x81\xb0", "\xe2\x81\xb0"},
    {0xfefe, "\xef\xbb\xbe", "\xef\xbb\xbe"},
    {0xfeff, "\xef\xbb\xbf", "\\u{FEFF}"},
    {0xff00, "\xef\xbc\x80", "\xef\xbc\x80"},
    {0x00e9, "\xc3\xa9", "\xc3\xa9"},
    // Fillers, selectors and tags that draw as nothing although they are letters or marks.
    {0x034f, "\xcd\x8f", "\\u{034F}"},
    {0x115f, "\xe1\x85\x9f", "\\u{115F}"},
    {0x1160, "\xe1\x85\xa0", "\\u{1160}"},
    {0x180e, "\xe1\xa0\x8e", "\\u{180E}"},
    {0x3164, "\xe3\x85\xa4", "\\u{3164}"},
    {0xfe00, "\xef\xb8\x80", "\\u{FE00}"},
    {0xfe0f, "\xef\xb8\x8f", "\\u{FE0F}"},
    {0xffa0, "\xef\xbe\xa0", "\\u{FFA0}"},
    {0x1bca0, "\xf0\x9b\xb2\xa0", "\\u{1BCA0}"},
    {0x1bca3, "\xf0\x9b\xb2\xa3", "\\u{1BCA3}"},
    {0x1d173, "\xf0\x9d\x85\xb3", "\\u{1D173}"},
    {0x1d17a, "\xf0\x9d\x85\xba", "\\u{1D17A}"},
    {0xe0000, "\xf3\xa0\x80\x80", "\\u{E0000}"},
    {0xe0041, "\xf3\xa0\x81\x81", "\\u{E0041}"},
    {0xe007f, "\xf3\xa0\x81\xbf", "\\u{E007F}"},
    {0x1d172, "\xf0\x9d\x85\xb2", "\xf0\x9d\x85\xb2"},
    {0x1f600, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
};

TEST(EscapeVisible, InvisibleCodePointsAreEscapedByNumberOthersStay)
{
    for (const auto& [cp, bytes, shown] : invisible_cases) {
        const bool invisible = std::string(shown) != bytes;
        EXPECT_EQ(is_invisible_code_point(cp), invisible) << std::hex << cp;
        // The letters on both sides show that the escape replaces exactly the code point's bytes
        // and leaves its neighbours alone.
        const std::string raw = "a" + std::string(bytes) + "b";
        EXPECT_EQ(escape_visible(raw), "a" + std::string(shown) + "b") << std::hex << cp;
        // InvisibleChars::Keep has to return the input unchanged for the invisible rows as well.
        EXPECT_EQ(escape_visible(raw, InvisibleChars::Keep), raw) << std::hex << cp;
    }
}

// UTF-8 of a code point, for the tests that walk every code point the Unicode data files list.
std::string utf8(std::uint32_t cp)
{
    // Each branch puts the high bits in the lead byte and six bits in each byte after it. U+00E9
    // gives 0xc0 | 3 = c3 and 0x80 | 0x29 = a9; U+200B gives e2 80 8b. Surrogates and values above
    // 0x10ffff are not checked for, so callers must leave them out.
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// The encoder those tests use gives the bytes written out above, of one to four bytes each.
TEST(InvisibleTable, TheEncoderOfTheDataFileTestsGivesTheLiteralBytes)
{
    for (const auto& [cp, bytes, shown] : invisible_cases)
        EXPECT_EQ(utf8(cp), bytes) << std::hex << cp;
    // The table starts at U+00AC and has no one-byte case, so this line covers the first branch.
    EXPECT_EQ(utf8(0x41), "A");
}

// The code points the escaping must catch, read straight from the Unicode data files:
// Default_Ignorable_Code_Point (DerivedCoreProperties.txt) and category Cf (UnicodeData.txt).
const std::string kUnicodeDir = "/usr/share/unicode";

bool unicode_data_present()
{
    // Both files have to open; if either is missing, the tests that depend on them skip instead of
    // failing.
    return std::ifstream(kUnicodeDir + "/DerivedCoreProperties.txt").good() &&
           std::ifstream(kUnicodeDir + "/UnicodeData.txt").good();
}

std::set<std::uint32_t> listed_invisible_code_points()
{
    // A set, because a code point may be listed in both files and should count once.
    std::set<std::uint32_t> points;
    std::ifstream derived(kUnicodeDir + "/DerivedCoreProperties.txt");
    for (std::string line; std::getline(derived, line);) {
        const std::size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string::npos)
            continue;
        // Extraction skips the blanks before the property name and stops at the blank after it, so
        // a trailing remark on the line does not become part of the name.
        std::istringstream property(line.substr(semicolon + 1));
        std::string name;
        property >> name;
        if (name != "Default_Ignorable_Code_Point")
            continue;
        const std::string field = line.substr(0, semicolon);
        // The field is either one code point or an inclusive range. For "200B..200F", stoul stops
        // at the first dot and gives 0x200b, and the text after the dots gives 0x200f. Padding
        // after the digits is ignored in the same way.
        const std::size_t dots = field.find("..");
        const std::uint32_t first = static_cast<std::uint32_t>(std::stoul(field, nullptr, 16));
        const std::uint32_t last = dots == std::string::npos
                                       ? first
                                       : static_cast<std::uint32_t>(std::stoul(field.substr(dots + 2), nullptr, 16));
        for (std::uint32_t cp = first; cp <= last; ++cp)
            points.insert(cp);
    }
    std::ifstream data(kUnicodeDir + "/UnicodeData.txt");
    for (std::string line; std::getline(data, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        // Empty fields between two semicolons are kept, so the positions hold: field 0 is the code
        // point and field 2 the category.
        for (std::string field; std::getline(split, field, ';');)
            fields.push_back(field);
        // The size test comes first so that a blank or short line is not indexed past its end.
        if (fields.size() > 2 && fields[2] == "Cf")
            points.insert(static_cast<std::uint32_t>(std::stoul(fields[0], nullptr, 16)));
    }
    return points;
}

TEST(InvisibleTable, EscapesEveryDefaultIgnorableAndFormatCodePointAndNothingElse)
{
    if (!unicode_data_present())
        GTEST_SKIP() << kUnicodeDir << " has no DerivedCoreProperties.txt or UnicodeData.txt "
                     << "(Debian's unicode-data package, which scripts/install-libraries installs)";
    const std::set<std::uint32_t> listed = listed_invisible_code_points();
    // A floor against a silent parsing failure: U+E0000 to U+E0FFF alone contribute 4096
    // default-ignorable code points. With an empty set, the loop would be comparing against
    // nothing.
    ASSERT_GT(listed.size(), 4000u) << "the data files were not read";
    std::size_t wrong = 0;
    for (std::uint32_t cp = 0; cp <= 0x10ffff; ++cp) {
        if (cp >= 0xd800 && cp <= 0xdfff)
            continue;  // surrogates are no UTF-8
        const bool invisible = listed.count(cp) > 0;
        // ++wrong runs only on a mismatch, so it counts every one while just the first ten are
        // printed. The final check on wrong still fails the test for the rest.
        if (is_invisible_code_point(cp) != invisible && ++wrong <= 10)
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << cp << (invisible ? " not escaped" : " escaped");
        // The text check below applies to listed code points only. An unlisted one is not
        // necessarily shown raw: ESC, for one, appears as \x1b.
        if (!invisible)
            continue;
        char expected[16];
        std::snprintf(expected, sizeof expected, "\\u{%04X}", static_cast<unsigned>(cp));
        if (escape_visible("a" + utf8(cp) + "b") != "a" + std::string(expected) + "b" && ++wrong <= 10)
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << cp << " shown as " << escape_visible(utf8(cp));
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(InvisibleTable, TrackedTableIsWhatTheGeneratorMakesOfTheData)
{
    if (!unicode_data_present())
        GTEST_SKIP() << kUnicodeDir << " has no Unicode data files (Debian's unicode-data package)";
    test_support::TempDir dir;
    // The generator writes into the temporary directory, so running the test leaves the tracked
    // table untouched.
    const std::string fresh = dir.path() + "/invisible_ranges.inc";
    test_support::CommandResult r =
        test_support::run_command({LIBC_COMPARE_INVISIBLE_GENERATOR, "--unicode-dir", kUnicodeDir, "--output", fresh});
    ASSERT_EQ(r.status, 0) << r.err;
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a mismatch from printing both
    // tables in full.
    EXPECT_TRUE(test_support::read_file(fresh) == test_support::read_file(LIBC_COMPARE_INVISIBLE_TABLE))
        << LIBC_COMPARE_INVISIBLE_TABLE << " is out of date: run " << LIBC_COMPARE_INVISIBLE_GENERATOR;
}

TEST(EscapeVisible, ARowOfOnlyBidiControlsDoesNotLookEmpty)
{
    // The literals are split around the 1 because a hex escape takes every hex digit that follows,
    // and \xae1 would be read as a single escape.
    EXPECT_EQ(escape_visible("\xe2\x80\xae" "1" "\xe2\x81\xa9"), "\\u{202E}1\\u{2069}");
    EXPECT_EQ(escape_visible("\\u{202E}"), "\\\\u{202E}") << "a literal escape must stay distinguishable";
}

TEST(HtmlVisibleMarks, NamesEachInvisibleCodePointAndKeepsTheRest)
{
    // The input is already HTML: &amp; has to come through as it is, not escaped a second time.
    // Two invisible code points in a row get a span each.
    const std::pair<std::string, std::string> cases[] = {
        {"plain &amp; text", "plain &amp; text"},
        {"x\xe2\x80\x8by",
         "x<span class=\"hidden-char\" title=\"U+200B\">U+200B</span>y"},
        {"\xc2\xad", "<span class=\"hidden-char\" title=\"U+00AD\">U+00AD</span>"},
        {"\xef\xbb\xbf\xe2\x81\xa6",
         "<span class=\"hidden-char\" title=\"U+FEFF\">U+FEFF</span>"
         "<span class=\"hidden-char\" title=\"U+2066\">U+2066</span>"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad \xe9 byte", "bad \xe9 byte"},  // left for the caller's escaping, not dropped
    };
    for (const auto& [html, marked] : cases)
        EXPECT_EQ(html_visible_marks(html), marked) << escape_visible(html);
}

TEST(EscapeVisible, NoRawControlByteSurvivesAnyByte)
{
    for (int b = 0; b < 256; ++b) {
        std::string shown = escape_visible(std::string(1, static_cast<char>(b)));
        // The unsigned type makes bytes from 0x80 up compare as large values instead of negative
        // ones. A byte of that range standing alone is not valid UTF-8, so its escape has to be
        // pure ASCII, hence the upper limit.
        for (unsigned char ch : shown)
            EXPECT_TRUE(ch >= 0x20 && ch != 0x7f && ch < 0x80) << "byte " << b;
    }
}

TEST(Utf8, ValidityTable)
{
    // The rejected inputs are a lone lead byte, a cut-off sequence, f4 90 80 80, which would
    // decode to 0x110000 and so lies past the last code point 0x10ffff, a byte UTF-8 does not use,
    // and a stray continuation byte.
    const std::pair<std::string, bool> cases[] = {
        {"", true}, {"ascii", true}, {"\xc3\xa9", true}, {"\xe2\x82\xac", true}, {"\xf0\x9f\x98\x80", true},
        {"\xe9", false}, {"\xc3", false}, {"\xf4\x90\x80\x80", false}, {"\xff", false}, {"\x80", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(is_valid_utf8(text), valid) << escape_visible(text);
}

TEST(JsonText, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The 256 bytes together are not valid UTF-8, so to_json_text has to set this flag. It must
    // travel with the text, since from_json_text needs it to turn the code points back into single
    // bytes.
    bool latin1 = false;
    std::string text = to_json_text(all, latin1);
    EXPECT_TRUE(latin1);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(from_json_text(text, latin1), all);
}

TEST(JsonText, ByteE9BecomesCodePointE9)
{
    // The variable is reused on purpose: after the first call sets it, the second has to clear it.
    // Both inputs give the same text, c= followed by c3 a9, so the flag alone tells them apart.
    bool latin1 = false;
    EXPECT_EQ(to_json_text("c=\xe9", latin1), "c=\xc3\xa9");
    EXPECT_TRUE(latin1);
    EXPECT_EQ(to_json_text("c=\xc3\xa9", latin1), "c=\xc3\xa9");  // already UTF-8: kept
    EXPECT_FALSE(latin1);
}

TEST(DisplayWidth, CountsCodePoints)
{
    EXPECT_EQ(display_width("abc"), 3u);
    // The accented letter takes two bytes, so five bytes count as a width of 4.
    EXPECT_EQ(display_width("caf\xc3\xa9"), 4u);
}

}  // namespace
