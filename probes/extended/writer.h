// The extended probe's own line writer and call gate: every result is formatted here, never by the library.
#ifndef LIBC_PROBE_EXTENDED_WRITER_H
#define LIBC_PROBE_EXTENDED_WRITER_H

#include <stddef.h>
#include <stdint.h>

// The version of the extended probe's line table, written in its first line.
#define LIBC_PROBE_EXTENDED_VERSION 1

// Bytes every buffer and stored value is filled with before a call, so untouched bytes show.
#define GUARD_FILL 0xa5

// An output buffer with guard bytes on both sides; large enough for %f of DBL_MAX. Aligned to the
// writer's word (an unsigned long), so that it fills and scans it a word at a time; the members'
// offsets stay as they are, and every target can give that alignment (AVR's largest is 8).
struct alignas(sizeof(unsigned long)) out_buffer {
    unsigned char before[16];
    char text[512];
    unsigned char after[16];
};

// A value a scan stores, between guard bytes; 16 keeps the guards adjacent for any alignment.
template <typename T>
struct guarded {
    unsigned char before[16];
    T value;
    unsigned char after[16];
};

// Counts every call in run order and decides whether this run makes it, starting its line with
// label_arrow (the call's label and " =>"). Returns false for the calls before the first one to
// run (the one before it is named in a resume line, by the label's own length bytes).
bool call_begins_counted(const char *label_arrow, size_t length);
// Labels are literals: " =>" is joined to one where it is written, and its length is its array's,
// so the line's start is copied in one piece without a search for the end.
#define CALL_BEGINS(label) call_begins_counted(label " =>", sizeof(label) - 1)
void set_first_call(long first);

// The line under construction: label first, then fields; line_end writes it with one fwrite.
// Long enough for the longest line: a 512-byte buffer escaped four bytes for one, and its label.
struct line_state {
    char text[4096];
    size_t length;
    bool overflowed;
};
extern line_state current_line;

// The probe is built without inlining (-fno-inline); these few helpers are inlined all the same, so
// that a literal's bytes are copied as words of known number rather than through a call and a loop.
#define WRITER_INLINE inline __attribute__((always_inline))

// 8-, 4- and 2-byte accesses at any address to the bytes of any object, made by the compiler
// itself (no library call; byte by byte on a target that needs alignment).
typedef uint64_t unaligned_u64 __attribute__((may_alias, aligned(1)));
typedef uint32_t unaligned_u32 __attribute__((may_alias, aligned(1)));
typedef uint16_t unaligned_u16 __attribute__((may_alias, aligned(1)));

// 16 bytes at any address, copied as one vector where the target has them (as bytes otherwise).
typedef char copy_block __attribute__((vector_size(16), may_alias, aligned(1)));

// Copies count bytes 16 or 8 at a time, the last block ending at the last byte (overlapping the
// one before it), so that no byte is copied on its own; where count is a constant, no test is left.
WRITER_INLINE void copy_bytes(char *to, const char *from, size_t count)
{
    if (count >= 16) {
        for (size_t i = 0; i + 16 < count; i += 16)
            *reinterpret_cast<copy_block *>(to + i) = *reinterpret_cast<const copy_block *>(from + i);
        *reinterpret_cast<copy_block *>(to + count - 16) =
            *reinterpret_cast<const copy_block *>(from + count - 16);
    } else if (count >= 8) {
        *reinterpret_cast<unaligned_u64 *>(to) = *reinterpret_cast<const unaligned_u64 *>(from);
        *reinterpret_cast<unaligned_u64 *>(to + count - 8) =
            *reinterpret_cast<const unaligned_u64 *>(from + count - 8);
    } else if (count >= 4) {
        *reinterpret_cast<unaligned_u32 *>(to) = *reinterpret_cast<const unaligned_u32 *>(from);
        *reinterpret_cast<unaligned_u32 *>(to + count - 4) =
            *reinterpret_cast<const unaligned_u32 *>(from + count - 4);
    } else if (count >= 2) {
        *reinterpret_cast<unaligned_u16 *>(to) = *reinterpret_cast<const unaligned_u16 *>(from);
        *reinterpret_cast<unaligned_u16 *>(to + count - 2) =
            *reinterpret_cast<const unaligned_u16 *>(from + count - 2);
    } else if (count == 1) {
        to[0] = from[0];
    }
}

// Appends as many of count bytes as still fit and marks the line cut short.
void line_cut(const char *bytes, size_t count);

// Appends a literal: its length is its array's, so its bytes are copied as a few words.
template <size_t N>
WRITER_INLINE void line_text(const char (&text)[N])
{
    size_t length = current_line.length;
    if (N - 1 > sizeof current_line.text - 1 - length) {
        line_cut(text, N - 1);
        return;
    }
    copy_bytes(current_line.text + length, text, N - 1);
    current_line.length = length + N - 1;
}
// Appends a text whose length is not known here (a name passed in, a library's text).
void line_string(const char *text);
void line_dec(long long value);
void line_udec(unsigned long long value);
void line_hex(unsigned long long value);
void line_escaped(const void *bytes, size_t count);
// The same, where the bytes up to readable (at least count) may be read: the last few are then
// taken as part of a word too.
void line_escaped_within(const void *bytes, size_t count, size_t readable);
// Bytes in hexadecimal, most significant first (the target's byte order decides which that is).
void line_bits(const void *object, size_t significant_bytes);
void line_errno(int value);
void line_end();

// Fills an object with GUARD_FILL through a volatile pointer (no library call, nothing folded).
void fill_guard(void *object, size_t size);

// Fills probe_out with GUARD_FILL before a call writes to it: only the part the last report found
// changed (every byte past it is still fill), or all of it when no report has looked since.
void fill_output();

// The fields of the common result kinds. field_ret writes " ret=" alone, for line_value to follow
// (a call, not inlined: the macros that use it are expanded at every call site).
void field_ret();
void field_return(long long value);
// The text and guards of probe_out after a call (fill_output before it).
void field_output();
void field_output_address(const out_buffer &buffer, const void *object);
void field_end_offset(const char *start, const char *end);
void field_errno();
void field_double(const char *name, double value);
void field_float(const char *name, float value);
void field_long_double(const char *name, long double value);
template <typename T>
void field_guards(const guarded<T> &slot);
void field_stored_guards(const void *slot, size_t guard, size_t value_size);

// A stored value: its name, then "unset" when the call left every byte of it alone.
void field_name(const char *name);
bool value_unset(const void *value, size_t size);
// The bytes of a stored text up to the last one the call changed.
void field_bytes(const char *name, const unsigned char *bytes, size_t size);
inline void line_value(signed char v) { line_dec(v); }
inline void line_value(char v) { line_dec(v); }
inline void line_value(unsigned char v) { line_udec(v); }
inline void line_value(short v) { line_dec(v); }
inline void line_value(unsigned short v) { line_udec(v); }
inline void line_value(int v) { line_dec(v); }
inline void line_value(unsigned v) { line_udec(v); }
inline void line_value(long v) { line_dec(v); }
inline void line_value(unsigned long v) { line_udec(v); }
inline void line_value(long long v) { line_dec(v); }
inline void line_value(unsigned long long v) { line_udec(v); }
inline void line_value(float v) { line_bits(&v, sizeof v); }
inline void line_value(double v) { line_bits(&v, sizeof v); }
void line_value(long double v);

template <typename T>
void field_stored(const char *name, const guarded<T> &slot)
{
    field_name(name);
    if (value_unset(&slot.value, sizeof slot.value))
        line_text("unset");
    else
        line_value(slot.value);
    field_guards(slot);
}

// The buffer formatted output is written to, shared by every output call.
extern out_buffer probe_out;

// One line for a call a library does not provide: the probe was built without it.
void absent_line(const char *routine);

template <typename T>
void field_guards(const guarded<T> &slot)
{
    field_stored_guards(&slot, sizeof slot.before, sizeof slot.value);
}

#endif
