// The extended probe's line writer: digits, escapes and bit patterns by its own code; one fwrite per line.
#include "writer.h"

#include <errno.h>
#include <float.h>
#include <stdint.h>
#include <stdio.h>

namespace {

// Long enough for the longest line: a 512-byte buffer escaped four bytes for one, and its label.
char line[4096];
size_t line_length = 0;
bool line_overflowed = false;

long first_call = 1;
long call_number = 0;
const char *current_label = "";

// The probe is built without inlining, so the loops below write into the line themselves rather
// than call put for each byte: the writer's cost is the probe's own, measured by scripts/bench-probe.

void put(char c)
{
    if (line_length < sizeof line - 1)
        line[line_length++] = c;
    else
        line_overflowed = true;
}

// Appends count bytes, or as many as fit.
void put_bytes(const char *bytes, size_t count)
{
    size_t length = line_length;
    size_t room = sizeof line - 1 - length;
    if (count > room) {
        count = room;
        line_overflowed = true;
    }
    for (size_t i = 0; i < count; i++)
        line[length + i] = bytes[i];
    line_length = length + count;
}

const char hex_digits[] = "0123456789abcdef";

void put_hex_byte(unsigned char byte)
{
    char digits[2] = {hex_digits[byte >> 4], hex_digits[byte & 15]};
    put_bytes(digits, 2);
}

// Guard bytes are written and compared a machine word at a time where the address allows it;
// may_alias lets the word reach bytes of any object.
typedef unsigned long guard_word __attribute__((may_alias));
const guard_word word_fill = static_cast<guard_word>(~0UL / 0xff * GUARD_FILL);

bool word_aligned(const volatile void *address)
{
    return reinterpret_cast<uintptr_t>(address) % sizeof(guard_word) == 0;
}

// The number of bytes up to and including the last one that is not GUARD_FILL (0: all are).
size_t changed_span(const unsigned char *bytes, size_t count)
{
    size_t end = count;
    while (end > 0 && !word_aligned(bytes + end)) {
        if (bytes[end - 1] != GUARD_FILL)
            return end;
        end--;
    }
    while (end >= sizeof(guard_word) &&
           *reinterpret_cast<const guard_word *>(bytes + end - sizeof(guard_word)) == word_fill)
        end -= sizeof(guard_word);
    while (end > 0 && bytes[end - 1] == GUARD_FILL)
        end--;
    return end;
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

bool all_fill(const unsigned char *bytes, size_t count)
{
    return changed_span(bytes, count) == 0;
}

}  // namespace

void set_first_call(long first) { first_call = first; }

bool call_begins_counted(const char *label, size_t length)
{
    call_number++;
    current_label = label;
    if (call_number >= first_call) {
        put_bytes(label, length);
        put_bytes(" =>", 3);
        return true;
    }
    // The call the previous run ended at: named so the runner can mark it.
    if (call_number == first_call - 1) {
        line_text("resume-after ");
        line_dec(call_number);
        line_text(" ");
        line_text(label);
        line_end();
    }
    return false;
}

void line_text(const char *text)
{
    size_t length = line_length;
    const size_t limit = sizeof line - 1;
    while (*text != '\0' && length < limit)
        line[length++] = *text++;
    if (*text != '\0')
        line_overflowed = true;
    line_length = length;
}

void line_udec(unsigned long long value)
{
    char digits[24];
    size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    put_bytes(digits + first, sizeof digits - first);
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

void line_escaped(const void *bytes, size_t count)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    size_t length = line_length;
    const size_t limit = sizeof line - 1;
    size_t i = 0;
    // Each byte takes at most four: written straight into the line while four fit.
    for (; i < count && length + 4 <= limit; i++) {
        unsigned char byte = p[i];
        if (byte < 0x20 || byte >= 0x7f) {
            line[length++] = '\\';
            line[length++] = 'x';
            line[length++] = hex_digits[byte >> 4];
            line[length++] = hex_digits[byte & 15];
        } else if (byte == '\\') {
            // Doubled, so that a written backslash never reads as an escape.
            line[length++] = '\\';
            line[length++] = '\\';
        } else {
            line[length++] = static_cast<char>(byte);
        }
    }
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
    bool reversed = little_endian();
    char digits[2 * 16];  // a long double's bytes at most, in one piece
    for (size_t done = 0; done < significant_bytes;) {
        size_t count = 0;
        for (; count < 16 && done < significant_bytes; count++, done++) {
            unsigned char byte = reversed ? p[significant_bytes - 1 - done] : p[done];
            digits[2 * count] = hex_digits[byte >> 4];
            digits[2 * count + 1] = hex_digits[byte & 15];
        }
        put_bytes(digits, 2 * count);
    }
}

void line_errno(int value)
{
    if (value == 0) {
        line_text("0");
        return;
    }
    for (const errno_name &known : errno_names) {
        if (known.value == value) {
            line_text(known.name);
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

void fill_guard(void *object, size_t size)
{
    volatile unsigned char *p = static_cast<volatile unsigned char *>(object);
    volatile unsigned char *end = p + size;
    while (p < end && !word_aligned(p))
        *p++ = GUARD_FILL;
    for (; static_cast<size_t>(end - p) >= sizeof(guard_word); p += sizeof(guard_word))
        *reinterpret_cast<volatile guard_word *>(p) = word_fill;
    while (p < end)
        *p++ = GUARD_FILL;
}

void field_return(long long value)
{
    line_text(" ret=");
    line_dec(value);
}

// The bytes from the start of the text to the last one the call changed, guard after included;
// the terminating null shows as \x00, a short write as a missing one, an over-write past it.
void field_output(const out_buffer &buffer)
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(buffer.text);
    size_t changed = changed_span(text, sizeof buffer.text + sizeof buffer.after);
    line_text(" out=[");
    line_escaped(text, changed);
    line_text("]");
    if (all_fill(buffer.before, sizeof buffer.before) && all_fill(buffer.after, sizeof buffer.after)) {
        line_text(" guards=ok");
    } else {
        line_text(" guards=damaged:");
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
    unsigned long long address = reinterpret_cast<unsigned long long>(object);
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
    line_text(" errno=");
    line_errno(value);
}

void field_double(const char *name, double value)
{
    put(' ');
    line_text(name);
    put('=');
    line_bits(&value, sizeof value);
}

void field_float(const char *name, float value)
{
    put(' ');
    line_text(name);
    put('=');
    line_bits(&value, sizeof value);
}

out_buffer probe_out;

// A 64-bit-significand long double has 10 significant bytes. On x87 (little-endian) they are the
// first 10 in memory and the rest is padding; m68k (big-endian) puts two padding bytes between the
// sign-and-exponent and the significand, so those two are skipped.
void line_value(long double v)
{
    if (LDBL_MANT_DIG != 64) {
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
    line_text(name);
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
    line_text(name);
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
    line_text(name);
    put('=');
}

void absent_line(const char *routine)
{
    line_text(" absent ");
    line_text(routine);
    line_end();
}
