// The extended probe's line writer against a plain byte-by-byte model of what each field must say.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "writer.h"
#include "writer_test_lines.h"

namespace {

std::string hex_byte(unsigned char byte)
{
    const char digits[] = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 15]};
}

// The escape the transcript's texts use, one byte at a time.
std::string model_escape(const unsigned char *bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++) {
        unsigned char byte = bytes[i];
        if (byte < 0x20 || byte >= 0x7f)
            text += "\\x" + hex_byte(byte);
        else if (byte == '\\')
            text += "\\\\";
        else
            text += static_cast<char>(byte);
    }
    return text;
}

// What field_output must write for a buffer holding these bytes, searched byte by byte.
std::string model_output(const out_buffer &buffer)
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(buffer.text);
    size_t changed = sizeof buffer.text + sizeof buffer.after;
    while (changed > 0 && text[changed - 1] == GUARD_FILL)
        changed--;
    bool guards_ok = true;
    for (size_t i = 0; i < sizeof buffer.before; i++)
        guards_ok = guards_ok && buffer.before[i] == GUARD_FILL && buffer.after[i] == GUARD_FILL;
    std::string line = " out=[" + model_escape(text, changed) + "]";
    if (guards_ok)
        return line + " guards=ok";
    line += " guards=damaged:";
    for (unsigned char byte : buffer.before)
        line += hex_byte(byte);
    line += "|";
    for (unsigned char byte : buffer.after)
        line += hex_byte(byte);
    return line;
}

template <size_t N>
void expect_literal(const char (&text)[N])
{
    line_text(text);
    EXPECT_EQ(take_line(), std::string(text));
}

}  // namespace

TEST(ExtendedWriter, LiteralsOfEveryLengthAreCopiedWhole)
{
    expect_literal("a");
    expect_literal("ab");
    expect_literal("abc");
    expect_literal("abcd");
    expect_literal("abcde");
    expect_literal("abcdefg");
    expect_literal("abcdefgh");
    expect_literal("abcdefghi");
    expect_literal("abcdefghijklmno");
    expect_literal("abcdefghijklmnop");
    expect_literal("abcdefghijklmnopq");
    expect_literal("snprintf(buf, sizeof buf, \"%.20f\", 0.1)");
    // Near the line's end: as much as fits, and the line is marked cut short.
    const size_t limit = sizeof current_line.text - 1;
    current_line.length = limit - 3;
    line_text("abcdefgh");
    EXPECT_TRUE(current_line.overflowed);
    EXPECT_EQ(current_line.length, limit);
    EXPECT_EQ(std::string(current_line.text + limit - 3, 3), "abc");
    take_line();
}

// Every byte value at every place of a word and of the few bytes after the last whole word, with
// and without bytes past the count that may be read (the last bytes then go as a word too).
TEST(ExtendedWriter, EscapesEveryByteWhereverItFalls)
{
    for (int value = 0; value < 256; value++) {
        for (size_t place = 0; place < 20; place++) {
            unsigned char bytes[40];
            for (size_t i = 0; i < sizeof bytes; i++)
                bytes[i] = static_cast<unsigned char>('a' + i % 26);
            bytes[place] = static_cast<unsigned char>(value);
            for (size_t count : {place + 1, size_t{20}}) {
                std::string expected = model_escape(bytes, count);
                line_escaped(bytes, count);
                EXPECT_EQ(take_line(), expected) << "byte " << value << " at " << place << " of " << count;
                // Past the count, bytes that would be escaped: none of them may show.
                for (size_t i = count; i < sizeof bytes; i++)
                    bytes[i] = '\\';
                line_escaped_within(bytes, count, sizeof bytes);
                EXPECT_EQ(take_line(), expected) << "byte " << value << " at " << place << " of " << count
                                                 << ", more readable";
            }
        }
    }
}

TEST(ExtendedWriter, EscapingNearTheLineEndStopsWhereTheLineIsFull)
{
    const size_t limit = sizeof current_line.text - 1;
    unsigned char bytes[40];
    for (size_t i = 0; i < sizeof bytes; i++)
        bytes[i] = static_cast<unsigned char>(i % 3 == 0 ? 0 : 'a' + i);
    std::string expected = model_escape(bytes, sizeof bytes);
    for (size_t room = 0; room < 50; room++) {
        current_line.length = limit - room;
        line_escaped(bytes, sizeof bytes);
        EXPECT_EQ(current_line.overflowed, room < expected.size()) << "room " << room;
        std::string written(current_line.text + limit - room, current_line.length - (limit - room));
        EXPECT_EQ(written, expected.substr(0, room)) << "room " << room;
        take_line();
    }
}

// Each step fills probe_out as the calls do, writes a few bytes into it as a call might (in the
// text, past its terminator, in either guard, some of them the fill value itself) and checks the
// report against a fresh buffer that holds only this step's bytes: nothing an earlier call wrote
// may survive the fill, wherever it was. Now and then a step has no report (as the %p call's), so
// its bytes are never scanned.
TEST(ExtendedWriter, EachOutputShowsOnlyItsOwnCallsBytes)
{
    std::mt19937 random(12345);
    auto below = [&random](size_t bound) { return static_cast<size_t>(random() % bound); };
    for (int step = 0; step < 3000; step++) {
        fill_output();
        out_buffer model;
        std::memset(&model, GUARD_FILL, sizeof model);
        unsigned char *target = reinterpret_cast<unsigned char *>(&probe_out);
        unsigned char *shadow = reinterpret_cast<unsigned char *>(&model);
        size_t text_start = sizeof probe_out.before;
        size_t length = below(8) == 0 ? below(sizeof probe_out.text) : below(24);
        for (size_t i = 0; i < length; i++)
            target[text_start + i] = shadow[text_start + i] = static_cast<unsigned char>(' ' + below(95));
        target[text_start + length] = shadow[text_start + length] = 0;
        for (size_t stray = below(4); stray > 0; stray--) {
            size_t at = below(sizeof probe_out);
            unsigned char value = below(3) == 0 ? GUARD_FILL : static_cast<unsigned char>(below(256));
            target[at] = shadow[at] = value;
        }
        if (below(10) == 0)
            continue;
        field_output();
        ASSERT_EQ(take_line(), model_output(model)) << "step " << step;
    }
}

// A text that ends anywhere in a 16-byte block (or fills the text whole), and one stray byte at
// every place in probe_out (either guard, just past the text, in the block after its first
// untouched one, at the end): the report must show the stray byte wherever it lies, as the
// byte-by-byte model does, and nothing of it after the next fill.
TEST(ExtendedWriter, AStrayByteShowsWhereverItLies)
{
    const size_t lengths[] = {0, 1, 14, 15, 16, 17, 31, 40, 100, 255, sizeof probe_out.text - 1};
    for (size_t length : lengths) {
        for (size_t at = 0; at <= sizeof probe_out; at++) {
            fill_output();
            out_buffer model;
            std::memset(&model, GUARD_FILL, sizeof model);
            std::memset(probe_out.text, 'x', length);
            std::memset(model.text, 'x', length);
            probe_out.text[length] = model.text[length] = 0;
            if (at < sizeof probe_out) {
                reinterpret_cast<unsigned char *>(&probe_out)[at] = 0x5a;
                reinterpret_cast<unsigned char *>(&model)[at] = 0x5a;
            }
            field_output();
            ASSERT_EQ(take_line(), model_output(model)) << "text of " << length << ", stray byte at " << at;
        }
    }
}

// A stored value's slot of any size: fill_guard fills every byte of it (from bytes that are not
// fill), and one byte changed at each place shows as the value set or a guard damaged, as the
// byte-by-byte model says.
template <typename T>
void expect_every_changed_byte_of_a_slot_shows()
{
    static guarded<T> slot;
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&slot);
    const size_t value_start = offsetof(guarded<T>, value), value_end = value_start + sizeof(T);
    for (size_t at = 0; at <= sizeof slot; at++) {
        std::memset(&slot, 0, sizeof slot);
        fill_guard(&slot, sizeof slot);
        for (size_t i = 0; i < sizeof slot; i++)
            ASSERT_EQ(bytes[i], GUARD_FILL) << sizeof slot << "-byte slot, byte " << i << " not filled";
        if (at < sizeof slot)
            bytes[at] = 0x5a;
        const bool in_value = at >= value_start && at < value_end;
        const bool in_guard = at < sizeof slot.before || (at >= offsetof(guarded<T>, after) && at < sizeof slot);
        EXPECT_EQ(value_unset(&slot.value, sizeof slot.value), !in_value) << sizeof slot << "-byte slot, byte " << at;
        std::string expected = " guards=ok";
        if (in_guard) {
            expected = " guards=damaged:";
            for (unsigned char byte : slot.before)
                expected += hex_byte(byte);
            expected += "|";
            for (unsigned char byte : slot.after)
                expected += hex_byte(byte);
        }
        field_guards(slot);
        EXPECT_EQ(take_line(), expected) << sizeof slot << "-byte slot, byte " << at;
    }
}

TEST(ExtendedWriter, EveryChangedByteOfAStoredValueShows)
{
    expect_every_changed_byte_of_a_slot_shows<char>();
    expect_every_changed_byte_of_a_slot_shows<char[3]>();
    expect_every_changed_byte_of_a_slot_shows<short>();
    expect_every_changed_byte_of_a_slot_shows<int>();
    expect_every_changed_byte_of_a_slot_shows<char[7]>();
    expect_every_changed_byte_of_a_slot_shows<long long>();
    expect_every_changed_byte_of_a_slot_shows<double>();
    expect_every_changed_byte_of_a_slot_shows<char[13]>();
    expect_every_changed_byte_of_a_slot_shows<char[16]>();
    expect_every_changed_byte_of_a_slot_shows<long double>();
}

TEST(ExtendedWriter, DecimalsAndBitPatterns)
{
    for (unsigned long long value : {0ULL, 7ULL, 9ULL, 10ULL, 42ULL, 99ULL, 100ULL, 101ULL, 999ULL, 1000ULL,
                                     12345ULL, 4294967296ULL, ULLONG_MAX}) {
        line_udec(value);
        EXPECT_EQ(take_line(), std::to_string(value));
    }
    for (long long value : {LLONG_MIN, -100LL, -1LL, 0LL, 5LL, LLONG_MAX}) {
        line_dec(value);
        EXPECT_EQ(take_line(), std::to_string(value));
    }
    double one_and_a_half = 1.5;
    line_bits(&one_and_a_half, sizeof one_and_a_half);
    EXPECT_EQ(take_line(), "3ff8000000000000");
    const unsigned char bytes[3] = {0x01, 0x02, 0xab};
    line_bits(bytes, sizeof bytes);
    unsigned short probe = 1;
    bool little = *reinterpret_cast<unsigned char *>(&probe) == 1;
    EXPECT_EQ(take_line(), little ? "ab0201" : "0102ab");
}

// %p of an object: its digits, in either case and with any leading zeros, become ADDR; an address
// with its top bit set is one of them (a 32-bit target's data may lie there, as m68k's does).
TEST(ExtendedWriter, AnAddressShowsAsAddr)
{
    const struct {
        uintptr_t address;
        const char *text;
        const char *expected;
    } cases[] = {
        {0x800140bc, "0x800140bc", " out=[0xADDR]"},
        {0x800140bc, "0X800140BC", " out=[0XADDR]"},
        {0x800140bc, "0x00000000800140bc", " out=[0xADDR]"},
        {0x5655a0c0, "0x5655a0c0|", " out=[0xADDR|]"},
        {0x5655a0c0, "0x5655a0c1", " out=[0x5655a0c1]"},
    };
    for (const auto &c : cases) {
        std::memset(&probe_out, GUARD_FILL, sizeof probe_out);
        std::strcpy(probe_out.text, c.text);
        field_output_address(probe_out, reinterpret_cast<const void *>(c.address));
        EXPECT_EQ(take_line(), c.expected) << c.text;
    }
}
