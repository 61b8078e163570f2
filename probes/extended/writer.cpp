// The extended probe's line writer: digits, escapes and bit patterns by its own code; one fwrite per line.
#include "writer.h"

#include <errno.h>
#include <float.h>
#include <stdint.h>
#include <stdio.h>

line_state current_line;

namespace {

// The names the writer uses most; one byte is kept back for line_end's newline.
char (&line)[sizeof current_line.text] = current_line.text;
size_t &line_length = current_line.length;
bool &line_overflowed = current_line.overflowed;
const size_t line_limit = sizeof current_line.text - 1;

long first_call = 1;
long call_number = 0;

// The probe is built without inlining, so the loops below write into the line themselves rather
// than call put for each byte: the writer's cost is the probe's own, measured by scripts/bench-probe.

void put(char c)
{
    if (line_length < line_limit)
        line[line_length++] = c;
    else
        line_overflowed = true;
}

// Appends count bytes, a word at a time, or as many as fit.
void put_bytes(const char *bytes, size_t count)
{
    size_t length = line_length;
    if (count > line_limit - length) {
        line_cut(bytes, count);
        return;
    }
    copy_bytes(line + length, bytes, count);
    line_length = length + count;
}

const char hex_digits[] = "0123456789abcdef";
// "00" to "ff": a byte's two digits at twice its value.
const char hex_pairs[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
    "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
    "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f"
    "909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef"
    "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

void put_hex_byte(unsigned char byte)
{
    put_bytes(hex_pairs + 2 * byte, 2);
}

// Guards are compared 16 bytes at a time (one vector register where the target has them, words
// where it has not), at any address; 8-byte words and bytes finish the search. Only local
// variables have the vector type, so no call passes one.
typedef uint64_t scan_block __attribute__((vector_size(16), may_alias, aligned(1)));
const uint64_t fill_u64 = 0x0101010101010101ULL * GUARD_FILL;

// A nonzero word's zero bits below its lowest set bit and above its highest: one count where a
// long holds the word, else by halves of 32 bits (on a 32-bit target a 64-bit count is a call into
// libgcc, which klibc's i386 build, -mregparm=3, makes with a calling convention libgcc was not
// built for).
WRITER_INLINE size_t trailing_zero_bits(uint64_t word)
{
    if (sizeof(unsigned long) >= sizeof word)
        return static_cast<size_t>(__builtin_ctzl(static_cast<unsigned long>(word)));
    const unsigned long low = static_cast<uint32_t>(word), high = static_cast<uint32_t>(word >> 32);
    return low ? static_cast<size_t>(__builtin_ctzl(low)) : 32 + static_cast<size_t>(__builtin_ctzl(high));
}
WRITER_INLINE size_t leading_zero_bits(uint64_t word)
{
    if (sizeof(unsigned long) >= sizeof word)
        return static_cast<size_t>(__builtin_clzl(static_cast<unsigned long>(word)));
    const int above_32 = static_cast<int>(sizeof(unsigned long) * 8) - 32;  // a long's bits above 32
    const unsigned long low = static_cast<uint32_t>(word), high = static_cast<uint32_t>(word >> 32);
    return high ? static_cast<size_t>(__builtin_clzl(high) - above_32)
                : 32 + static_cast<size_t>(__builtin_clzl(low) - above_32);
}

// The number of bytes up to and including the last one that is not GUARD_FILL (0: all are),
// searched from the end: 64 bytes a step while they are all fill, then 8, and then the bytes of
// the word that differs all at once (one by one in the few bytes before the eighth).
size_t changed_span(const unsigned char *bytes, size_t count)
{
    size_t end = count;
    while (end >= 64) {
        const scan_block *at = reinterpret_cast<const scan_block *>(bytes + end - 64);
        const scan_block fill = {fill_u64, fill_u64};
        scan_block changes = (at[0] ^ fill) | (at[1] ^ fill) | (at[2] ^ fill) | (at[3] ^ fill);
        if ((changes[0] | changes[1]) != 0)
            break;
        end -= 64;
    }
    while (end >= 8 && *reinterpret_cast<const unaligned_u64 *>(bytes + end - 8) == fill_u64)
        end -= 8;
    if (end >= 8) {
        // The word ending at end differs from fill: its fill bytes at the high addresses are the
        // zero bytes of the difference at the high end (its top in little-endian, its bottom in big).
        uint64_t changes = *reinterpret_cast<const unaligned_u64 *>(bytes + end - 8) ^ fill_u64;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return end - leading_zero_bits(changes) / 8;
#else
        return end - trailing_zero_bits(changes) / 8;
#endif
    }
    while (end > 0 && bytes[end - 1] == GUARD_FILL)
        end--;
    return end;
}

// Whether a 16-byte block is nothing but fill.
WRITER_INLINE bool block_is_fill(const scan_block &block)
{
    const scan_block fill = {fill_u64, fill_u64};
    const scan_block changes = block ^ fill;
    return (changes[0] | changes[1]) == 0;
}

// The number of a block's bytes up to and including its last one that is not fill (the block is
// not all fill): the difference's zero bytes at the high addresses are at its top in
// little-endian words, at their bottom in big-endian ones.
WRITER_INLINE size_t block_changed_span(const scan_block &block)
{
    const scan_block fill = {fill_u64, fill_u64};
    const scan_block changes = block ^ fill;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return changes[1] != 0 ? 16 - leading_zero_bits(changes[1]) / 8 : 8 - leading_zero_bits(changes[0]) / 8;
#else
    return changes[1] != 0 ? 16 - trailing_zero_bits(changes[1]) / 8 : 8 - trailing_zero_bits(changes[0]) / 8;
#endif
}

// probe_out in 16-byte blocks: the guard before is block 0, the text blocks 1 to 32, the guard
// after block 33.
const size_t output_blocks = sizeof(out_buffer) / sizeof(scan_block);
static_assert(sizeof(out_buffer) == 34 * sizeof(scan_block) && sizeof(out_buffer::before) == sizeof(scan_block),
              "output_rest_is_fill names every block of probe_out");

// Marks a switch case that falls through to the next. A compiler that predates the attribute
// (avr-gcc 5) has no warning about falling through either.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(fallthrough)
#define FALLS_THROUGH [[fallthrough]]
#endif
#endif
#ifndef FALLS_THROUGH
#define FALLS_THROUGH \
    do {              \
    } while (0)
#endif

// Whether probe_out's guard before and its blocks from first (at least 2) to its end hold nothing
// but fill. Each byte's bits ANDed and ORed over the blocks give the fill byte only where every
// one of them is fill, so each block costs an AND and an OR; the switch enters the run of them at
// first and falls through to the end, with no loop to count.
bool output_rest_is_fill(size_t first)
{
    const scan_block *blocks = reinterpret_cast<const scan_block *>(&probe_out);
    scan_block all_and = blocks[0];
    scan_block all_or = blocks[0];
#define REST_BLOCK(i)             \
    case i:                       \
        all_and &= blocks[i];     \
        all_or |= blocks[i];      \
        FALLS_THROUGH
    switch (first) {
        REST_BLOCK(2); REST_BLOCK(3); REST_BLOCK(4); REST_BLOCK(5); REST_BLOCK(6); REST_BLOCK(7);
        REST_BLOCK(8); REST_BLOCK(9); REST_BLOCK(10); REST_BLOCK(11); REST_BLOCK(12); REST_BLOCK(13);
        REST_BLOCK(14); REST_BLOCK(15); REST_BLOCK(16); REST_BLOCK(17); REST_BLOCK(18); REST_BLOCK(19);
        REST_BLOCK(20); REST_BLOCK(21); REST_BLOCK(22); REST_BLOCK(23); REST_BLOCK(24); REST_BLOCK(25);
        REST_BLOCK(26); REST_BLOCK(27); REST_BLOCK(28); REST_BLOCK(29); REST_BLOCK(30); REST_BLOCK(31);
        REST_BLOCK(32); REST_BLOCK(33);
    default:
        break;
    }
#undef REST_BLOCK
    return block_is_fill(all_and) && block_is_fill(all_or);
}

bool little_endian()
{
    const unsigned short probe = 1;
    return *reinterpret_cast<const unsigned char *>(&probe) == 1;
}

struct errno_name {
    int value;
    const char *name;
};

// The errno values the probed routines are allowed or likely to set.
const errno_name errno_names[] = {
    {EDOM, "EDOM"},
    {ERANGE, "ERANGE"},
    {EILSEQ, "EILSEQ"},
    {EINVAL, "EINVAL"},
#ifdef EOVERFLOW
    {EOVERFLOW, "EOVERFLOW"},
#endif
#ifdef ENOMEM
    {ENOMEM, "ENOMEM"},
#endif
#ifdef EBADF
    {EBADF, "EBADF"},
#endif
#ifdef ENOSYS
    {ENOSYS, "ENOSYS"},
#endif
#ifdef ENOENT
    {ENOENT, "ENOENT"},
#endif
};

// Whether every byte is GUARD_FILL: 8 at a time, the last word ending at the last byte (4 and
// bytes for fewer than 8). Guards and stored values are short, and most are untouched, so the
// search stops at the first difference rather than the last.
bool all_fill(const unsigned char *bytes, size_t count)
{
    if (count >= 8) {
        for (size_t i = 0; i + 8 < count; i += 8) {
            if (*reinterpret_cast<const unaligned_u64 *>(bytes + i) != fill_u64)
                return false;
        }
        return *reinterpret_cast<const unaligned_u64 *>(bytes + count - 8) == fill_u64;
    }
    const uint32_t fill_u32 = static_cast<uint32_t>(fill_u64);
    if (count >= 4)
        return *reinterpret_cast<const unaligned_u32 *>(bytes) == fill_u32 &&
               *reinterpret_cast<const unaligned_u32 *>(bytes + count - 4) == fill_u32;
    for (size_t i = 0; i < count; i++) {
        if (bytes[i] != GUARD_FILL)
            return false;
    }
    return true;
}

// "00" to "99": decimal digits are made two at a time.
const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

const uint64_t byte_ones = 0x0101010101010101ULL;
const uint64_t byte_highs = 0x8080808080808080ULL;
const uint64_t byte_lows = 0x7f7f7f7f7f7f7f7fULL;

// The top bit of each byte of a word that is 0. Exact byte by byte: the sums stay within their
// byte (at most 0x7f + 0x7f), so no carry reaches the next one.
WRITER_INLINE uint64_t zero_bytes(uint64_t word)
{
    return ~(((word & byte_lows) + byte_lows) | word) & byte_highs;
}

// The top bit of each byte of a word that line_escaped does not write as it is: below 0x20,
// from 0x7f up, or a backslash; exact byte by byte as zero_bytes is.
WRITER_INLINE uint64_t special_bytes(uint64_t word)
{
    uint64_t from_delete = (((word & byte_lows) + byte_ones) | word) & byte_highs;
    uint64_t below_space = ~(((word & byte_lows) + byte_ones * 0x60) | word) & byte_highs;
    return from_delete | below_space | zero_bytes(word ^ (byte_ones * '\\'));
}

// 16 bytes as signed chars, compared all at once by line_escaped_within (each lane of a
// comparison's result is 0 or -1).
typedef signed char escape_block __attribute__((vector_size(16), may_alias, aligned(1)));

// How many of a word's bytes, from its lowest address, come before the first special one (mask
// nonzero, as special_bytes gives it, or with every bit of each special byte set).
WRITER_INLINE size_t bytes_before_special(uint64_t mask)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return trailing_zero_bits(mask) / 8;
#else
    return leading_zero_bits(mask) / 8;
#endif
}

// How many bytes of probe_out, from its start, may differ from GUARD_FILL: all of it until a
// report has scanned it.
size_t output_unfilled = sizeof(out_buffer);

}  // namespace

void line_cut(const char *bytes, size_t count)
{
    size_t room = line_limit - line_length;
    if (count > room) {
        count = room;
        line_overflowed = true;
    }
    copy_bytes(line + line_length, bytes, count);
    line_length += count;
}

void line_string(const char *text)
{
    size_t length = 0;
    while (text[length] != '\0')
        length++;
    put_bytes(text, length);
}

void set_first_call(long first) { first_call = first; }

bool call_begins_counted(const char *label_arrow, size_t length)
{
    call_number++;
    if (call_number >= first_call) {
        put_bytes(label_arrow, length + 3);
        return true;
    }
    // The call the previous run ended at: named so the runner can mark it.
    if (call_number == first_call - 1) {
        line_text("resume-after ");
        line_dec(call_number);
        line_text(" ");
        put_bytes(label_arrow, length);
        line_end();
    }
    return false;
}

// The digits of a value from 100 up (or of any value near the line's end), two at a time.
static void line_udec_long(unsigned long long value)
{
    char digits[24];
    size_t first = sizeof digits;
    while (value >= 100) {
        unsigned pair = static_cast<unsigned>(value % 100);
        value /= 100;
        first -= 2;
        *reinterpret_cast<unaligned_u16 *>(digits + first) =
            *reinterpret_cast<const unaligned_u16 *>(digit_pairs + 2 * pair);
    }
    if (value >= 10) {
        first -= 2;
        *reinterpret_cast<unaligned_u16 *>(digits + first) =
            *reinterpret_cast<const unaligned_u16 *>(digit_pairs + 2 * value);
    } else {
        digits[--first] = static_cast<char>('0' + value);
    }
    put_bytes(digits + first, sizeof digits - first);
}

void line_udec(unsigned long long value)
{
    // Most values are below 100: their digits go straight into the line, with no buffer of
    // digits set up (that is line_udec_long's).
    size_t length = line_length;
    if (value >= 100 || length + 2 > line_limit) {
        line_udec_long(value);
        return;
    }
    if (value < 10) {
        line[length] = static_cast<char>('0' + value);
        line_length = length + 1;
    } else {
        *reinterpret_cast<unaligned_u16 *>(line + length) =
            *reinterpret_cast<const unaligned_u16 *>(digit_pairs + 2 * value);
        line_length = length + 2;
    }
}

void line_dec(long long value)
{
    if (value < 0) {
        put('-');
        // Negated as unsigned, so LLONG_MIN is exact.
        line_udec(0ULL - static_cast<unsigned long long>(value));
    } else {
        line_udec(static_cast<unsigned long long>(value));
    }
}

void line_hex(unsigned long long value)
{
    char digits[18];
    size_t first = sizeof digits;
    do {
        digits[--first] = hex_digits[value & 15];
        value >>= 4;
    } while (value != 0);
    digits[--first] = 'x';
    digits[--first] = '0';
    put_bytes(digits + first, sizeof digits - first);
}

// Writes one byte escaped at line[length]; at most four bytes, which the caller has room for.
static WRITER_INLINE size_t escape_byte(size_t length, unsigned char byte)
{
    if (byte < 0x20 || byte >= 0x7f) {
        // "\x" and the byte's two digits from the table: two 2-byte stores.
        line[length] = '\\';
        line[length + 1] = 'x';
        *reinterpret_cast<unaligned_u16 *>(line + length + 2) =
            *reinterpret_cast<const unaligned_u16 *>(hex_pairs + 2 * byte);
        length += 4;
    } else if (byte == '\\') {
        // Doubled, so that a written backslash never reads as an escape.
        line[length++] = '\\';
        line[length++] = '\\';
    } else {
        line[length++] = static_cast<char>(byte);
    }
    return length;
}

void line_escaped(const void *bytes, size_t count)
{
    line_escaped_within(bytes, count, count);
}

void line_escaped_within(const void *bytes, size_t count, size_t readable)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    size_t length = line_length;
    size_t i = 0;
    // Sixteen bytes at a time while 20 fit, as eight below: the block is stored as it is, and the
    // line takes its bytes before the first that needs an escape (a byte below 0x20 or from 0x80
    // up is below 0x20 as a signed char; 0x7f and the backslash are compared for).
    while (i < count && i + 16 <= readable && length + 20 <= line_limit) {
        const escape_block block = *reinterpret_cast<const escape_block *>(p + i);
        *reinterpret_cast<escape_block *>(line + length) = block;
        const escape_block special = (block < ' ') | (block == 0x7f) | (block == '\\');
        const scan_block halves = reinterpret_cast<const scan_block &>(special);
        size_t left = count - i;
        if ((halves[0] | halves[1]) == 0) {
            size_t taken = left < 16 ? left : 16;
            length += taken;
            i += taken;
            continue;
        }
        size_t plain = halves[0] != 0 ? bytes_before_special(halves[0]) : 8 + bytes_before_special(halves[1]);
        if (plain >= left) {
            length += left;
            i = count;
            break;
        }
        length = escape_byte(length + plain, p[i + plain]);
        i += plain + 1;
    }
    // Eight bytes at a time while 12 fit: the word is stored as it is, and the line takes the
    // bytes of it before the first that needs an escape (all eight when none does, or as many as
    // are left); that one is escaped and the next word starts after it.
    while (i < count && i + 8 <= readable && length + 12 <= line_limit) {
        uint64_t word = *reinterpret_cast<const unaligned_u64 *>(p + i);
        *reinterpret_cast<unaligned_u64 *>(line + length) = word;
        uint64_t special = special_bytes(word);
        size_t plain = special == 0 ? 8 : bytes_before_special(special);
        size_t left = count - i;
        if (plain >= left) {
            length += left;
            i = count;
            break;
        }
        if (special == 0) {
            length += 8;
            i += 8;
            continue;
        }
        length = escape_byte(length + plain, p[i + plain]);
        i += plain + 1;
    }
    // The last few bytes, each written straight into the line while four fit.
    for (; i < count && length + 4 <= line_limit; i++)
        length = escape_byte(length, p[i]);
    line_length = length;
    // Near the line's end, byte by byte until nothing more fits.
    for (; i < count; i++) {
        unsigned char byte = p[i];
        if (byte < 0x20 || byte >= 0x7f) {
            put('\\');
            put('x');
            put_hex_byte(byte);
        } else if (byte == '\\') {
            put('\\');
            put('\\');
        } else {
            put(static_cast<char>(byte));
        }
    }
}

void line_bits(const void *object, size_t significant_bytes)
{
    const unsigned char *p = static_cast<const unsigned char *>(object);
    size_t length = line_length;
    if (2 * significant_bytes > line_limit - length) {
        // Near the line's end, a byte at a time until nothing more fits.
        for (size_t done = 0; done < significant_bytes; done++)
            put_hex_byte(little_endian() ? p[significant_bytes - 1 - done] : p[done]);
        return;
    }
    // Each byte's two digits are one 2-byte store from the table.
    char *digits = line + length;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (size_t i = significant_bytes; i > 0; i--, digits += 2)
        *reinterpret_cast<unaligned_u16 *>(digits) =
            *reinterpret_cast<const unaligned_u16 *>(hex_pairs + 2 * p[i - 1]);
#else
    for (size_t i = 0; i < significant_bytes; i++, digits += 2)
        *reinterpret_cast<unaligned_u16 *>(digits) =
            *reinterpret_cast<const unaligned_u16 *>(hex_pairs + 2 * p[i]);
#endif
    line_length = length + 2 * significant_bytes;
}

void line_errno(int value)
{
    if (value == 0) {
        line_text("0");
        return;
    }
    for (const errno_name &known : errno_names) {
        if (known.value == value) {
            line_string(known.name);
            put('(');
            line_dec(value);
            put(')');
            return;
        }
    }
    line_text("?(");
    line_dec(value);
    put(')');
}

void line_end()
{
    if (line_overflowed)
        line_text(" [line cut short]");
    line[line_length++] = '\n';
    fwrite(line, 1, line_length, stdout);
    fflush(stdout);
    line_length = 0;
    line_overflowed = false;
}

void fill_output()
{
    // probe_out is a whole number of 16-byte blocks long: whole blocks from its start, up to the
    // one that holds the last byte to fill.
    volatile scan_block *blocks = reinterpret_cast<volatile scan_block *>(&probe_out);
    const scan_block fill = {fill_u64, fill_u64};
    size_t count = (output_unfilled + sizeof(scan_block) - 1) / sizeof(scan_block);
    for (size_t i = 0; i < count; i++)
        blocks[i] = fill;
    output_unfilled = sizeof probe_out;
}

void fill_guard(void *object, size_t size)
{
    // 16 bytes a store, the last ending at the last byte (a guarded value is at least 33 bytes).
    volatile unsigned char *p = static_cast<volatile unsigned char *>(object);
    if (size < sizeof(scan_block)) {
        for (size_t i = 0; i < size; i++)
            p[i] = GUARD_FILL;
        return;
    }
    const scan_block fill = {fill_u64, fill_u64};
    for (size_t i = 0; i + sizeof(scan_block) < size; i += sizeof(scan_block))
        *reinterpret_cast<volatile scan_block *>(p + i) = fill;
    *reinterpret_cast<volatile scan_block *>(p + size - sizeof(scan_block)) = fill;
}

void field_ret()
{
    line_text(" ret=");
}

void field_return(long long value)
{
    line_text(" ret=");
    line_dec(value);
}

// The bytes from the start of the text to the last one the call changed, guard after included;
// the terminating null shows as \x00, a short write as a missing one, an over-write past it.
void field_output()
{
    const out_buffer &buffer = probe_out;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(buffer.text);
    // The text's blocks up to the first that is all fill; when every block after that one, and
    // the guard before, is fill too (as after nearly every call), the last changed byte is in the
    // block before it. Otherwise (a write past the text's first unchanged block, or into the
    // guard before) the whole buffer is searched from its end.
    const scan_block *text_blocks = reinterpret_cast<const scan_block *>(buffer.text);
    size_t first_fill = 0;
    while (first_fill < output_blocks - 1 && !block_is_fill(text_blocks[first_fill]))
        first_fill++;
    size_t changed;
    bool before_ok;
    if (output_rest_is_fill(first_fill + 2)) {
        before_ok = true;
        changed = first_fill == 0 ? 0
                                  : (first_fill - 1) * sizeof(scan_block) +
                                        block_changed_span(text_blocks[first_fill - 1]);
    } else {
        changed = changed_span(text, sizeof buffer.text + sizeof buffer.after);
        before_ok = all_fill(buffer.before, sizeof buffer.before);
    }
    // Past the changed bytes everything is still fill: the next fill_output stops there.
    output_unfilled = sizeof buffer.before + changed;
    line_text(" out=[");
    // The text and the guard after it are probe_out's own: words may be read past the changed bytes.
    line_escaped_within(text, changed, sizeof buffer.text + sizeof buffer.after);
    // The guard after is untouched exactly when the last changed byte lies in the text.
    if (changed <= sizeof buffer.text && before_ok) {
        line_text("] guards=ok");
    } else {
        line_text("] guards=damaged:");
        for (unsigned char byte : buffer.before)
            put_hex_byte(byte);
        put('|');
        for (unsigned char byte : buffer.after)
            put_hex_byte(byte);
    }
}

// %p of an object: the output with the address's hexadecimal digits (either case, with any
// leading zeros) written as ADDR, so that the line does not change from run to run.
void field_output_address(const out_buffer &buffer, const void *object)
{
    char digits[2 * sizeof(unsigned long long) + 1];
    // Through uintptr_t: GCC sign-extends a pointer cast straight to a wider integer, so that an
    // address with its top bit set (m68k's data lies above 0x80000000) would gain digits %p lacks.
    unsigned long long address = reinterpret_cast<uintptr_t>(object);
    size_t count = 0;
    do {
        digits[count++] = hex_digits[address & 15];
        address >>= 4;
    } while (address != 0);
    const char *text = buffer.text;
    size_t length = 0;
    while (length < sizeof buffer.text && text[length] != '\0')
        length++;
    line_text(" out=[");
    for (size_t i = 0; i < length;) {
        size_t start = i;
        while (start < length && text[start] == '0')
            start++;
        bool match = start + count <= length;
        for (size_t d = 0; match && d < count; d++) {
            char c = text[start + d];
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
            match = c == digits[count - 1 - d];
        }
        if (match) {
            line_text("ADDR");
            i = start + count;
        } else {
            line_escaped(text + i, 1);
            i++;
        }
    }
    line_text("]");
}

void field_end_offset(const char *start, const char *end)
{
    line_text(" end=");
    if (end == nullptr) {
        line_text("null");
        return;
    }
    line_text("+");
    line_dec(end - start);
}

void field_errno()
{
    int value = errno;
    if (value == 0) {
        line_text(" errno=0");
        return;
    }
    line_text(" errno=");
    line_errno(value);
}

void field_double(const char *name, double value)
{
    put(' ');
    line_string(name);
    put('=');
    line_bits(&value, sizeof value);
}

void field_float(const char *name, float value)
{
    put(' ');
    line_string(name);
    put('=');
    line_bits(&value, sizeof value);
}

out_buffer probe_out;

// The layout of long double is the compiler's, which a C library's <float.h> may misstate (dietlibc's
// says 53 where GCC's long double is x87's 64), so the compiler's own figure sizes the value.
#ifdef __LDBL_MANT_DIG__
constexpr int kLongDoubleMantissa = __LDBL_MANT_DIG__;
#else
constexpr int kLongDoubleMantissa = LDBL_MANT_DIG;
#endif

// A 64-bit-significand long double has 10 significant bytes. On x87 (little-endian) they are the
// first 10 in memory and the rest is padding, which holds whatever the stack held; m68k (big-endian)
// puts two padding bytes between the sign-and-exponent and the significand, so those two are skipped.
void line_value(long double v)
{
    if (kLongDoubleMantissa != 64) {
        line_bits(&v, sizeof v);
        return;
    }
    if (little_endian()) {
        line_bits(&v, 10);
        return;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&v);
    unsigned char packed[10];
    for (size_t i = 0; i < 2; i++)
        packed[i] = p[i];
    for (size_t i = 0; i < 8; i++)
        packed[2 + i] = p[4 + i];
    line_bits(packed, sizeof packed);
}

void field_long_double(const char *name, long double value)
{
    put(' ');
    line_string(name);
    put('=');
    line_value(value);
}

void field_stored_guards(const void *slot, size_t guard, size_t value_size)
{
    const unsigned char *p = static_cast<const unsigned char *>(slot);
    const unsigned char *after = p + guard + value_size;
    if (all_fill(p, guard) && all_fill(after, guard)) {
        line_text(" guards=ok");
        return;
    }
    line_text(" guards=damaged:");
    for (size_t i = 0; i < guard; i++)
        put_hex_byte(p[i]);
    put('|');
    for (size_t i = 0; i < guard; i++)
        put_hex_byte(after[i]);
}

void field_bytes(const char *name, const unsigned char *bytes, size_t size)
{
    size_t changed = changed_span(bytes, size);
    put(' ');
    line_string(name);
    line_text("=[");
    line_escaped(bytes, changed);
    put(']');
}

bool value_unset(const void *value, size_t size)
{
    return all_fill(static_cast<const unsigned char *>(value), size);
}

void field_name(const char *name)
{
    put(' ');
    line_string(name);
    put('=');
}

void absent_line(const char *routine)
{
    line_text(" absent ");
    line_string(routine);
    line_end();
}
