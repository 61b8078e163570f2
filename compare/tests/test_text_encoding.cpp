// Tests of UTF-8 checks, terminal escaping and the byte-exact JSON text mapping.
#include "text_encoding.h"

#include <gtest/gtest.h>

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
