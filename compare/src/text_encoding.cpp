// UTF-8 validation, visible escaping and the latin-1 fallback for JSON.
#include "text_encoding.h"

#include <algorithm>
#include <cstdint>

namespace libc_compare {

namespace {

// Turns raw transcript bytes into text that can be shown or carried in JSON. The work rests on
// utf8_sequence_length, which sizes the sequence at a position or returns 0; validation, escaping
// and HTML marking all step through their input by it. Decoding happens only after that check, so
// decode_utf8 does no checking of its own. The JSON pair works apart from the escaping:
// to_json_text reports through its flag which form it wrote, and from_json_text needs that same
// flag to restore the bytes.
unsigned char byte_at(std::string_view s, std::size_t pos)
{
    return static_cast<unsigned char>(s[pos]);
}

// Writes exactly `digits` digits, the highest first, and drops any bits above them: 0x1b with two
// digits gives "1b", with four "001b".
void append_hex_escape(std::string& out, const char* prefix, unsigned value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    for (int d = digits - 1; d >= 0; --d)
        out += hex[(value >> (4 * d)) & 0xf];
}

// A byte as \xHH, or as \x{HH} beside text that writes its own \xHH (Backslash::AsWritten).
void append_byte_escape(std::string& out, unsigned char b, bool beside_own_escapes)
{
    append_hex_escape(out, beside_own_escapes ? "\\x{" : "\\x", b, 2);
    if (beside_own_escapes)
        out += '}';
}

// "U+200B" style: upper-case hex, at least four digits.
void append_code_point(std::string& out, const char* prefix, std::uint32_t cp, const char* suffix)
{
    static const char hex[] = "0123456789ABCDEF";
    out += prefix;
    int digits = 4;
    // Six digits are enough for U+10FFFF, the highest code point; 0xE0001 stops at five because
    // its sixth digit would be zero.
    while (digits < 6 && (cp >> (4 * digits)) != 0)
        ++digits;
    for (int d = digits - 1; d >= 0; --d)
        out += hex[(cp >> (4 * d)) & 0xf];
    out += suffix;
}

// Has no four-byte form, so cp must stay below 0x10000; to_json_text passes single bytes, 0xff at
// most, which take one or two bytes here.
void append_utf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// The code point of the well-formed sequence of `len` bytes at s[pos].
std::uint32_t decode_utf8(std::string_view s, std::size_t pos, std::size_t len)
{
    // Indexed by the sequence's length: the mask strips the length bits from the lead byte. For E2
    // 80 8B, 0xE2 & 0x0f is 2, and two steps of six bits give 0x200B.
    static const unsigned char lead_mask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    std::uint32_t cp = byte_at(s, pos) & lead_mask[len];
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (byte_at(s, pos + k) & 0x3f);
    return cp;
}

}  // namespace

bool is_invisible_code_point(std::uint32_t cp)
{
    struct Range {
        std::uint32_t first, last;
    };
    // Unicode's Default_Ignorable_Code_Point set and the format characters (Cf): what a terminal
    // draws as nothing or lets reorder the text around it, the means of "Trojan Source" attacks.
    static const Range ranges[] = {
#include "invisible_ranges.inc"
    };
    const Range* end = ranges + sizeof ranges / sizeof ranges[0];
    // Finds the first range that does not end before cp, so the ranges must be sorted and must not
    // overlap; cp is then inside that range or in none.
    const Range* at = std::lower_bound(ranges, end, cp, [](const Range& r, std::uint32_t v) { return r.last < v; });
    return at != end && at->first <= cp;
}

std::size_t utf8_sequence_length(std::string_view s, std::size_t pos)
{
    unsigned char b0 = byte_at(s, pos);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        len = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        len = 3;
        if (b0 == 0xe0) lo = 0xa0;   // overlong
        if (b0 == 0xed) hi = 0x9f;   // surrogates
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        len = 4;
        if (b0 == 0xf0) lo = 0x90;   // overlong
        if (b0 == 0xf4) hi = 0x8f;   // above U+10FFFF
    } else {
        // A continuation byte, 0xC0 or 0xC1 (overlong by nature), or a byte above 0xF4 starts no
        // sequence.
        return 0;
    }
    // Must come before the loop below, which reads up to s[pos + len - 1]: a sequence cut off by
    // the end of the text counts as malformed.
    if (pos + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte_at(s, pos + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xbf))
            return 0;
    }
    return len;
}

bool is_valid_utf8(std::string_view s)
{
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

std::string escape_visible(std::string_view s, InvisibleChars invisible, Backslash backslash)
{
    const bool as_written = backslash == Backslash::AsWritten;
    // Most text is printable ASCII without a backslash, and comes back as it is.
    bool plain = true;
    for (char ch : s)
        plain = plain && ch >= 0x20 && ch < 0x7f && (ch != '\\' || as_written);
    if (plain)
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        unsigned char b = byte_at(s, pos);
        std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0) {
            // Only this one byte is escaped and the scan resumes at the next, so a valid character
            // right after a broken lead byte still shows as itself.
            append_byte_escape(out, b, as_written);
            ++pos;
            continue;
        }
        // Catches NUL, tab and line breaks before the switch can give them their short forms: with
        // AsWritten a tab becomes \x{09}, not \t.
        if (len == 1 && as_written && (b < 0x20 || b == 0x7f)) {
            append_byte_escape(out, b, as_written);
        } else if (len == 1) {
            switch (b) {
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += as_written ? "\\" : "\\\\"; break;
            default:
                if (b < 0x20 || b == 0x7f)
                    append_hex_escape(out, "\\x", b, 2);
                else
                    out += static_cast<char>(b);
            }
        } else if (len == 2 && b == 0xc2 && byte_at(s, pos + 1) < 0xa0) {
            // C1 controls (U+0080..U+009F) act on some terminals.
            append_hex_escape(out, "\\u", byte_at(s, pos + 1), 4);
        } else if (invisible == InvisibleChars::Escape && is_invisible_code_point(decode_utf8(s, pos, len))) {
            append_code_point(out, "\\u{", decode_utf8(s, pos, len), "}");
        } else {
            out.append(s.substr(pos, len));
        }
        pos += len;
    }
    return out;
}

std::string escape_lines(std::string_view message)
{
    std::string out;
    // The bound is <= so that the piece after a final newline is visited too; it is empty and adds
    // nothing. With no newline left, end is the size and start passes it, which ends the loop.
    for (std::size_t start = 0; start <= message.size();) {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        out += escape_visible(message.substr(start, end - start));
        if (end < message.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

std::string html_visible_marks(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    for (std::size_t pos = 0; pos < html.size();) {
        std::size_t len = utf8_sequence_length(html, pos);
        // ASCII (length 1) and malformed bytes (length 0) skip the lookup and are copied
        // unchanged, a malformed one as a single byte so that the loop still advances.
        if (len > 1 && is_invisible_code_point(decode_utf8(html, pos, len))) {
            std::string name;
            append_code_point(name, "U+", decode_utf8(html, pos, len), "");
            out += "<span class=\"hidden-char\" title=\"" + name + "\">" + name + "</span>";
        } else {
            out.append(html.substr(pos, len ? len : 1));
        }
        pos += len ? len : 1;
    }
    return out;
}

std::size_t display_width(std::string_view utf8)
{
    std::size_t width = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx), so each well-formed sequence
    // counts once, by its lead byte.
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
            ++width;
    return width;
}

std::string to_json_text(std::string_view line, bool& latin1)
{
    latin1 = !is_valid_utf8(line);
    if (!latin1)
        return std::string(line);
    std::string out;
    // Twice the size is the upper bound, as a byte of 0x80 or more becomes two bytes.
    out.reserve(line.size() * 2);
    for (char c : line)
        append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string from_json_text(std::string_view text, bool latin1)
{
    if (!latin1)
        return std::string(text);
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned char b = byte_at(text, pos);
        if (b >= 0xc0 && pos + 1 < text.size()) {
            // Two bytes are all that a code point up to U+00FF takes: C3 A9 gives 3 << 6 | 0x29,
            // the byte 0xE9. A lead byte at the very end has no partner and is copied as it is.
            out += static_cast<char>(((b & 0x1f) << 6) | (byte_at(text, pos + 1) & 0x3f));
            pos += 2;
        } else {
            out += static_cast<char>(b);
            ++pos;
        }
    }
    return out;
}

}  // namespace libc_compare
