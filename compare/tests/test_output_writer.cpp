// The shared writer: its escapes against nlohmann's and HTML's own, at every place in a word and across flushes.
#include "output_writer.h"
#include "output_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace libc_compare {
namespace {

// HTML's escape, one byte at a time.
std::string html_reference(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : ch == '"' ? "&quot;" : std::string(1, ch);
    return out;
}

// What the writer hands its stream for one call, after `before` bytes already in its buffer.
template <typename Write>
std::string written(Write write, std::size_t before = 0)
{
    std::ostringstream stream;
    {
        Writer out(stream);
        out.put(std::string(before, '.'));
        write(out);
    }
    return stream.str().substr(before);
}

// Texts that put each byte at every place in an eight- or sixteen-byte block, and in the tail after the
// last block; in texts shorter than a block, one block, and more.
const char* const kPlainTexts[] = {"abcde", "abcdefghijklmnopqrs", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJK"};

std::vector<std::string> every_byte_everywhere(int first, int last)
{
    std::vector<std::string> texts;
    for (const std::string plain : kPlainTexts)
        for (int byte = first; byte <= last; ++byte)
            for (std::size_t at = 0; at < plain.size(); at += 1)
                texts.push_back(std::string(plain).replace(at, 1, 1, static_cast<char>(byte)));
    return texts;
}

TEST(Writer, JsonStringsAreWhatNlohmannDumpsForEveryAsciiByte)
{
    std::vector<std::string> texts = every_byte_everywhere(0, 127);
    texts.push_back("");
    texts.push_back("printf(\"%d\\n\", 1)\t\"quoted\"\\");
    // Longer than the buffer: the writer checks the text first and writes it in pieces.
    texts.push_back(std::string(Writer::kCapacity / 2, '"') + std::string(Writer::kCapacity / 2, 'x') + "\x01\n");
    for (const std::string& text : texts)
        for (std::size_t before : {std::size_t(0), Writer::kCapacity - 3}) {
            bool ascii = false;
            const std::string got = written([&](Writer& out) { ascii = out.put_json_string_if_ascii(text); }, before);
            EXPECT_TRUE(ascii) << nlohmann::json(text).dump();
            EXPECT_EQ(got, nlohmann::json(text).dump()) << "after " << before << " bytes";
        }
}

TEST(Writer, JsonStringWithAByteBeyondAsciiWritesNothing)
{
    std::vector<std::string> texts = every_byte_everywhere(0x80, 0xff);
    texts.push_back(std::string(Writer::kCapacity + 10, 'x') + "\xc3\xa9");
    for (const std::string& text : texts) {
        bool ascii = true;
        EXPECT_EQ(written([&](Writer& out) { ascii = out.put_json_string_if_ascii(text); }), "");
        EXPECT_FALSE(ascii) << text;
        EXPECT_FALSE(is_ascii(text));
    }
    for (const std::string& text : every_byte_everywhere(0, 0x7f))
        EXPECT_TRUE(is_ascii(text)) << text;
}

TEST(Writer, HtmlEscapesWhatHtmlReadsForEveryByte)
{
    std::vector<std::string> texts = every_byte_everywhere(0, 255);
    // Longer than the buffer holds escaped: written in pieces.
    texts.push_back(std::string(Writer::kCapacity / 2, '&') + std::string(Writer::kCapacity, 'x') + "<\">");
    for (const std::string& text : texts)
        for (std::size_t before : {std::size_t(0), Writer::kCapacity - 5})
            EXPECT_EQ(written([&](Writer& out) { out.put_html_escaped(text); }, before), html_reference(text))
                << "after " << before << " bytes";
}

// Texts with two of these bytes at every pair of places in two words and the tail: escaped bytes next to
// each other and apart within a word, beside the ones a word-wide test might mark falsely after them.
std::vector<std::string> every_pair_everywhere(std::initializer_list<int> bytes)
{
    std::vector<std::string> texts;
    for (int a : bytes)
        for (int b : bytes)
            for (std::size_t i = 0; i < 19; ++i)
                for (std::size_t j = i + 1; j < 19; ++j) {
                    std::string text = "abcdefghijklmnopqrs";
                    text[i] = static_cast<char>(a);
                    text[j] = static_cast<char>(b);
                    texts.push_back(text);
                }
    return texts;
}

TEST(Writer, EscapesTwoSpecialBytesAnywhereInAWord)
{
    for (const std::string& text : every_pair_everywhere({0x00, 0x01, 0x1f, 0x20, '"', '#', '\\', ']', 0x7f, 'x'})) {
        bool ascii = false;
        EXPECT_EQ(written([&](Writer& out) { ascii = out.put_json_string_if_ascii(text); }), nlohmann::json(text).dump());
        EXPECT_TRUE(ascii);
    }
    for (const std::string& text : every_pair_everywhere({'"', '\\', 0x01, 0x80, 0xff})) {
        if (is_ascii(text))
            continue;
        bool ascii = true;
        EXPECT_EQ(written([&](Writer& out) { ascii = out.put_json_string_if_ascii(text); }), "");
        EXPECT_FALSE(ascii);
    }
    for (const std::string& text : every_pair_everywhere({'&', '\'', '<', '=', '>', '?', '"', '#', 0x00, 0xff, 'x'}))
        EXPECT_EQ(written([&](Writer& out) { out.put_html_escaped(text); }), html_reference(text));
}

TEST(Writer, PlainPrefixEndsAtTheFirstByteAJsonStringEscapes)
{
    // Each text holds one byte at one place; the prefix is up to it where it needs escaping or is beyond ASCII.
    for (const std::string plain : kPlainTexts)
        for (int byte = 0; byte < 256; ++byte)
            for (std::size_t at = 0; at < plain.size(); ++at) {
                const std::string text = std::string(plain).replace(at, 1, 1, static_cast<char>(byte));
                const bool held = byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
                EXPECT_EQ(json_plain_prefix(text), held ? text.size() : at) << byte << " at " << at;
            }
    EXPECT_EQ(json_plain_prefix(""), 0u);
    // Written as they are, in quotes, also across a flush and when longer than the buffer.
    for (const std::string& text : {std::string("abc"), std::string("abcdefghijklmnopqrstuvwxyz 0123456789"),
                                    std::string(Writer::kCapacity + 3, 'x')})
        for (std::size_t before : {std::size_t(0), Writer::kCapacity - 3})
            EXPECT_TRUE(written([&](Writer& out) { out.put_json_plain(text); }, before) == nlohmann::json(text).dump());
}

TEST(Writer, WritesNumbersAsAnOstreamDoes)
{
    std::ostringstream expected;
    expected << INT_MIN << ' ' << INT_MAX << ' ' << LLONG_MIN << ' ' << ULLONG_MAX << ' ' << 0 << ' '
             << static_cast<unsigned short>(65535) << ' ' << static_cast<std::size_t>(350);
    EXPECT_EQ(written([](Writer& out) {
                  out << INT_MIN << ' ' << INT_MAX << ' ' << LLONG_MIN << ' ' << ULLONG_MAX << ' ' << 0 << ' '
                      << static_cast<unsigned short>(65535) << ' ' << static_cast<std::size_t>(350);
              }),
              expected.str());
}

TEST(Writer, HandsEveryPieceToTheStreamInOrderAcrossFlushes)
{
    // Pieces of every size up to beyond the buffer, so that some fill it exactly and some pass it by.
    std::string expected;
    const std::string got = written([&](Writer& out) {
        for (std::size_t size = 0; size < Writer::kCapacity + 5000; size += 997) {
            const std::string piece(size, static_cast<char>('a' + size % 26));
            out << piece << '|';
            out.put_spaces(size % 40);
            expected += piece + '|' + std::string(size % 40, ' ');
        }
    });
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(Writer, PutAgainCopiesOnlyWhatIsStillBuffered)
{
    std::string expected;
    const std::string got = written([&](Writer& out) {
        // Still buffered: copied, the copy itself copied again.
        Writer::Mark m = out.mark();
        out << "\"a \\ b\"";
        EXPECT_TRUE(out.put_again(m, 7));
        EXPECT_TRUE(out.put_again(m, 14));
        expected += std::string("\"a \\ b\"") + "\"a \\ b\"" + "\"a \\ b\"\"a \\ b\"";
        // After a flush the mark's bytes are gone, though the buffer's place holds others now.
        out.flush();
        out << "xyzxyzxy";
        EXPECT_FALSE(out.put_again(m, 7));
        expected += "xyzxyzxy";
        // Taken at the last bytes before the buffer filled: the copy would not fit beside them.
        const std::string filler(Writer::kCapacity - 8 - 12, '.');
        out << filler;
        m = out.mark();
        out << "0123456789";
        EXPECT_FALSE(out.put_again(m, 10));
        expected += filler + "0123456789";
        out << '|';
        EXPECT_TRUE(out.put_again(m, 1));  // one byte still fits
        expected += "|0";
    });
    EXPECT_TRUE(got == expected);
}

TEST(Writer, ReachesAStdioStreamInOrderThroughItsBuffer)
{
    // Through the stdio buffer: small pieces it gathers, blocks it hands on as they are when it holds
    // nothing, and blocks that come after gathered bytes (which must go first).
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string expected;
    {
        StdioBuffer buffer(file);
        std::ostream stream(&buffer);
        for (std::size_t size : {std::size_t(70000), std::size_t(3), std::size_t(5000), std::size_t(4096),
                                 std::size_t(0), std::size_t(1), std::size_t(65536), std::size_t(200000)}) {
            const std::string piece(size, static_cast<char>('a' + size % 26));
            stream << piece << '|';
            expected += piece + '|';
            Writer out(stream);
            out << piece;
            expected += piece;
        }
    }
    std::string got(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(got.data(), 1, got.size(), file), expected.size());
    EXPECT_FALSE(std::ferror(file));
    std::fclose(file);
    EXPECT_TRUE(got == expected);
}

// A stream buffer that keeps the size of each block handed to it.
class BlockSizes : public std::stringbuf {
public:
    std::vector<std::size_t> sizes;

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        sizes.push_back(static_cast<std::size_t>(size));
        return std::stringbuf::xsputn(data, size);
    }
};

TEST(Writer, PutThroughHandsTheStreamFullBlocksWhateverThePieces)
{
    // Pieces that put() would hand on at once, between short ones, and one that fits the buffer's rest.
    BlockSizes blocks;
    std::ostream stream(&blocks);
    std::string expected;
    {
        Writer out(stream);
        for (std::size_t size : {std::size_t{10}, Writer::kCapacity + 3, std::size_t{7}, 3 * Writer::kCapacity,
                                 std::size_t{1}, Writer::kCapacity - 21, std::size_t{0}, Writer::kCapacity * 2 + 1}) {
            const std::string piece(size, static_cast<char>('a' + size % 26));
            out.put_through(piece);
            out.put(',');
            expected += piece + ',';
        }
    }
    EXPECT_TRUE(blocks.str() == expected);
    ASSERT_FALSE(blocks.sizes.empty());
    for (std::size_t b = 0; b + 1 < blocks.sizes.size(); ++b)
        EXPECT_EQ(blocks.sizes[b], Writer::kCapacity) << "block " << b << " of " << blocks.sizes.size();
    EXPECT_EQ(blocks.sizes.back(), expected.size() % Writer::kCapacity);
}

}  // namespace
}  // namespace libc_compare
