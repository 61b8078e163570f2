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

// UTF-8 of a code point.
std::string utf8(std::uint32_t cp)
{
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

struct InvisibleCase {
    std::uint32_t cp;
    bool invisible;
};

// Each end of every range, and the visible neighbours just outside.
const InvisibleCase invisible_cases[] = {
    {0x00ac, false}, {0x00ad, true},  {0x00ae, false}, {0x061b, false}, {0x061c, true},  {0x061d, false},
    {0x200a, false}, {0x200b, true},  {0x200c, true},  {0x200d, true},  {0x200e, true},  {0x200f, true},
    {0x2010, false}, {0x2029, false}, {0x202a, true},  {0x202e, true},  {0x202f, false}, {0x205f, false},
    {0x2060, true},  {0x2064, true},  {0x2065, true},  {0x2066, true},  {0x2069, true},  {0x206a, true},
    {0x206f, true},  {0x2070, false}, {0xfefe, false}, {0xfeff, true},  {0xff00, false}, {0x00e9, false},
    // Fillers, selectors and tags that draw as nothing although they are letters or marks.
    {0x034f, true},  {0x115f, true},  {0x1160, true},  {0x180e, true},  {0x3164, true},  {0xfe00, true},
    {0xfe0f, true},  {0xffa0, true},  {0x1bca0, true}, {0x1bca3, true}, {0x1d173, true}, {0x1d17a, true},
    {0xe0000, true}, {0xe0041, true}, {0xe007f, true}, {0x1d172, false}, {0x1f600, false},
};

TEST(EscapeVisible, InvisibleCodePointsAreEscapedByNumberOthersStay)
{
    for (const auto& [cp, invisible] : invisible_cases) {
        EXPECT_EQ(is_invisible_code_point(cp), invisible) << std::hex << cp;
        char expected[16];
        std::snprintf(expected, sizeof expected, "\\u{%04X}", static_cast<unsigned>(cp));
        const std::string raw = "a" + utf8(cp) + "b";
        EXPECT_EQ(escape_visible(raw), invisible ? "a" + std::string(expected) + "b" : raw) << std::hex << cp;
        EXPECT_EQ(escape_visible(raw, InvisibleChars::Keep), raw) << std::hex << cp;
    }
}

// The code points the escaping must catch, read straight from the Unicode data files:
// Default_Ignorable_Code_Point (DerivedCoreProperties.txt) and category Cf (UnicodeData.txt).
const std::string kUnicodeDir = "/usr/share/unicode";

bool unicode_data_present()
{
    return std::ifstream(kUnicodeDir + "/DerivedCoreProperties.txt").good() &&
           std::ifstream(kUnicodeDir + "/UnicodeData.txt").good();
}

std::set<std::uint32_t> listed_invisible_code_points()
{
    std::set<std::uint32_t> points;
    std::ifstream derived(kUnicodeDir + "/DerivedCoreProperties.txt");
    for (std::string line; std::getline(derived, line);) {
        const std::size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string::npos)
            continue;
        std::istringstream property(line.substr(semicolon + 1));
        std::string name;
        property >> name;
        if (name != "Default_Ignorable_Code_Point")
            continue;
        const std::string field = line.substr(0, semicolon);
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
        for (std::string field; std::getline(split, field, ';');)
            fields.push_back(field);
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
    ASSERT_GT(listed.size(), 4000u) << "the data files were not read";
    std::size_t wrong = 0;
    for (std::uint32_t cp = 0; cp <= 0x10ffff; ++cp) {
        if (cp >= 0xd800 && cp <= 0xdfff)
            continue;  // surrogates are no UTF-8
        const bool invisible = listed.count(cp) > 0;
        if (is_invisible_code_point(cp) != invisible && ++wrong <= 10)
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << cp << (invisible ? " not escaped" : " escaped");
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
    const std::string fresh = dir.path() + "/invisible_ranges.inc";
    test_support::CommandResult r =
        test_support::run_command({LIBC_COMPARE_INVISIBLE_GENERATOR, "--unicode-dir", kUnicodeDir, "--output", fresh});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test_support::read_file(fresh) == test_support::read_file(LIBC_COMPARE_INVISIBLE_TABLE))
        << LIBC_COMPARE_INVISIBLE_TABLE << " is out of date: run " << LIBC_COMPARE_INVISIBLE_GENERATOR;
}

TEST(EscapeVisible, ARowOfOnlyBidiControlsDoesNotLookEmpty)
{
    const std::string rlo_pdi = utf8(0x202e) + "1" + utf8(0x2069);
    EXPECT_EQ(escape_visible(rlo_pdi), "\\u{202E}1\\u{2069}");
    EXPECT_EQ(escape_visible("\\u{202E}"), "\\\\u{202E}") << "a literal escape must stay distinguishable";
}

TEST(HtmlVisibleMarks, NamesEachInvisibleCodePointAndKeepsTheRest)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain &amp; text", "plain &amp; text"},
        {"x" + utf8(0x200b) + "y",
         "x<span class=\"hidden-char\" title=\"U+200B\">U+200B</span>y"},
        {utf8(0x00ad), "<span class=\"hidden-char\" title=\"U+00AD\">U+00AD</span>"},
        {utf8(0xfeff) + utf8(0x2066),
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
        for (unsigned char ch : shown)
            EXPECT_TRUE(ch >= 0x20 && ch != 0x7f && ch < 0x80) << "byte " << b;
    }
}

TEST(Utf8, ValidityTable)
{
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
    bool latin1 = false;
    std::string text = to_json_text(all, latin1);
    EXPECT_TRUE(latin1);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(from_json_text(text, latin1), all);
}

TEST(JsonText, ByteE9BecomesCodePointE9)
{
    bool latin1 = false;
    EXPECT_EQ(to_json_text("c=\xe9", latin1), "c=\xc3\xa9");
    EXPECT_TRUE(latin1);
    EXPECT_EQ(to_json_text("c=\xc3\xa9", latin1), "c=\xc3\xa9");  // already UTF-8: kept
    EXPECT_FALSE(latin1);
}

TEST(DisplayWidth, CountsCodePoints)
{
    EXPECT_EQ(display_width("abc"), 3u);
    EXPECT_EQ(display_width("caf\xc3\xa9"), 4u);
}

}  // namespace
