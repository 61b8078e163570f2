// Tests of wrapping prose at word boundaries: where lines break, what never breaks, and that the
// words come back unchanged.
#include "text_wrap.h"

#include <gtest/gtest.h>

#include <ostream>

using libc_compare::Piece;
using libc_compare::wrap_paragraph;
using libc_compare::wrap_words;

namespace {

std::string plain(const std::string& text, const char*)
{
    return text;
}

struct WrapCase {
    std::string name;
    std::vector<Piece> pieces;
    std::size_t width, indent, hanging;
    std::string expected;
};

// A case is named by its name alone: the default printer shows its bytes, pointers and all, in the test's name.
void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.name;
}

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksOnlyAtSpacesOfProse)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(wrap_paragraph(c.pieces, c.width, c.indent, c.hanging, plain), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(
        WrapCase{"fits", {{"one two three"}}, 20, 2, 4, "  one two three\n"},
        WrapCase{"breaks_with_hanging_indent", {{"one two three four"}}, 12, 0, 2, "one two\n  three four\n"},
        // Exactly at the width stays on the line; one more column breaks.
        WrapCase{"exactly_the_width", {{"abcd efgh"}}, 9, 0, 0, "abcd efgh\n"},
        WrapCase{"one_past_the_width", {{"abcd efgh"}}, 8, 0, 0, "abcd\nefgh\n"},
        // An atom's spaces are not break points; one wider than the line stands alone, whole.
        WrapCase{"atom_keeps_its_spaces",
                 {{"wrote "}, {"[a b c d e]", true}, {", expected "}, {"[a b]", true}},
                 14,
                 0,
                 2,
                 "wrote\n  [a b c d e],\n  expected\n  [a b]\n"},
        WrapCase{"atom_wider_than_the_line", {{"x "}, {"[0123456789 0123]", true}, {" y"}}, 8, 0, 0,
                 "x\n[0123456789 0123]\ny\n"},
        // Prose glued to an atom is one word with it.
        WrapCase{"prose_glued_to_an_atom", {{"see "}, {"[v]", true}, {"), then"}}, 8, 0, 0, "see\n[v]),\nthen\n"},
        // A run of spaces inside a line stays; at a break it goes.
        WrapCase{"space_runs", {{"a  b  c"}}, 5, 0, 0, "a  b\nc\n"},
        // No width: the pieces as they are, whatever their length.
        WrapCase{"no_width", {{"a  b "}, {"[x y]", true}, {" c"}}, 0, 1, 9, " a  b [x y] c\n"},
        // No width keeps every space, leading and trailing ones too, and empty pieces add nothing.
        WrapCase{"no_width_keeps_every_space", {{"  a "}, {"", true}, {" "}, {"[ ]", true}, {"b  "}}, 0, 2, 0,
                 "    a  [ ]b  \n"},
        WrapCase{"no_width_no_pieces", {}, 0, 3, 1, "   \n"},
        // No pieces, or empty ones between words: the indent alone, or the words as if they were not there.
        WrapCase{"no_pieces", {}, 10, 2, 4, "  \n"},
        WrapCase{"empty_pieces", {{""}, {"a "}, {"", true}, {"b"}}, 10, 0, 0, "a b\n"}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST(Wrap, ColoursAreHandedToThePainterPerStretch)
{
    auto paint = [](const std::string& text, const char* colour) {
        return colour ? "<" + std::string(colour) + ":" + text + ">" : text;
    };
    // A stretch of one colour is painted once, its spaces included, and never across a line break.
    EXPECT_EQ(wrap_paragraph({{"red words", false, "31"}, {" plain"}}, 20, 0, 0, paint), "<31:red words> plain\n");
    EXPECT_EQ(wrap_paragraph({{"red words here", false, "31"}, {" plain"}}, 10, 0, 0, paint),
              "<31:red words>\n<31:here> plain\n");
    EXPECT_EQ(wrap_paragraph({{"red ", false, "31"}, {"[v]", true, "32"}, {" red", false, "31"}}, 0, 0, 0, paint),
              "<31:red> <32:[v]> <31:red>\n");
}

TEST(Wrap, AnEmptyPainterLeavesColouredTextAsItIs)
{
    const std::vector<Piece> pieces = {{"red  words ", false, "31"}, {"[a b]", true, "32"}, {" plain "}};
    EXPECT_EQ(wrap_paragraph(pieces, 0, 2, 4, libc_compare::Painter()), "  red  words [a b] plain \n");
    // With a width the lines still break as they do under a painter that changes nothing.
    EXPECT_EQ(wrap_paragraph(pieces, 12, 2, 4, libc_compare::Painter()), wrap_paragraph(pieces, 12, 2, 4, plain));
    EXPECT_EQ(wrap_paragraph(pieces, 12, 2, 4, libc_compare::Painter()), "  red  words\n    [a b]\n    plain\n");
}

TEST(Wrap, ThePainterSeesOnlyColouredStretchesWhole)
{
    std::vector<std::string> painted;
    auto paint = [&](const std::string& text, const char* colour) {
        painted.push_back(colour ? std::string(colour) + ":" + text : "(none):" + text);
        return "<" + text + ">";
    };
    // A word glued across prose and an atom of one colour is one stretch; uncoloured text goes straight out.
    EXPECT_EQ(wrap_paragraph({{"plain ", false}, {"re", false, "31"}, {"[d x]", true, "31"}, {" more plain"}}, 0, 0, 0,
                             paint),
              "plain <re[d x]> more plain\n");
    EXPECT_EQ(painted, std::vector<std::string>{"31:re[d x]"});
}

TEST(Wrap, WordsOfAHeading)
{
    EXPECT_EQ(wrap_words("undefined answered differently", 19),
              (std::vector<std::string>{"undefined answered", "differently"}));
    EXPECT_EQ(wrap_words("violations", 3), (std::vector<std::string>{"violations"}));
}

}  // namespace
