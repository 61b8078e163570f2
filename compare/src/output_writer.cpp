// The shared writer's escapes: each byte classified by a table, ordinary ones copied as they come.
#include "output_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace libc_compare {

namespace {

// Per byte, what HTML text or a JSON string does with it.
enum : unsigned char { kOrdinary, kEscaped, kBeyondAscii };

struct ByteClasses {
    std::array<unsigned char, 256> html{}, json{};
    ByteClasses()
    {
        for (unsigned char ch : {'&', '<', '>', '"'})
            html[ch] = kEscaped;
        for (std::size_t ch = 0; ch < 0x20; ++ch)
            json[ch] = kEscaped;
        json['"'] = json['\\'] = kEscaped;
        for (std::size_t ch = 0x80; ch < 0x100; ++ch)
            json[ch] = kBeyondAscii;
    }
};

const ByteClasses& byte_classes()
{
    static const ByteClasses classes;
    return classes;
}

// Eight bytes at a time: a word in which no byte needs more than a copy is copied whole.
constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

constexpr std::uint64_t has_zero_byte(std::uint64_t word)
{
    return (word - kOnes) & ~word & kHighs;
}

constexpr std::uint64_t has_byte(std::uint64_t word, unsigned char byte)
{
    return has_zero_byte(word ^ (kOnes * byte));
}

// The bytes of a word that HTML escapes, as their high bits. Each test below marks its first such byte
// exactly (a false mark can only follow a true one, where a borrow carries), so the lowest mark is the
// first special byte.
constexpr std::uint64_t html_special(std::uint64_t word)
{
    return has_byte(word, '&') | has_byte(word, '<') | has_byte(word, '>') | has_byte(word, '"');
}

// How many bytes a JSON string's block test reads at once, and the place of the first byte among them that
// it escapes or that is beyond ASCII (kJsonBlock for none). Sixteen where the machine has the instructions
// (every x86-64 does): a signed compare below space also takes every byte beyond ASCII.
#if defined(__SSE2__)
constexpr std::size_t kJsonBlock = 16;

// Bit k for byte k of the sixteen at `at` that a JSON string escapes or that is beyond ASCII.
unsigned json_special_bits(const char* at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

std::size_t first_json_special(const char* at)
{
    const unsigned marks = json_special_bits(at);
    return marks ? static_cast<std::size_t>(__builtin_ctz(marks)) : kJsonBlock;
}

// The same for the last `left` bytes (fewer than a block) of a text of at least a block: read as the
// block that ends with the text, its bytes before them left out.
std::size_t first_json_special_in_tail(const char* end, std::size_t left)
{
    const unsigned marks = json_special_bits(end - kJsonBlock) >> (kJsonBlock - left);
    return marks ? static_cast<std::size_t>(__builtin_ctz(marks)) : left;
}
#else
constexpr std::size_t kJsonBlock = 8;

// The bytes of a word that a JSON string escapes, or that are beyond ASCII, marked as html_special marks.
constexpr std::uint64_t json_special(std::uint64_t word)
{
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
    return below_space | (word & kHighs) | has_byte(word, '"') | has_byte(word, '\\');
}

std::size_t first_json_special(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t marks = json_special(word);
    return marks ? static_cast<std::size_t>(__builtin_ctzll(marks)) / 8 : kJsonBlock;
}
#endif

// Copies the ordinary bytes at `at`, up to eight, to `out` and moves both on past them; false where the
// next byte is special (or fewer than eight bytes are left), for the caller to take one byte. The word
// is stored whole: the caller's room holds eight bytes more than the ordinary ones.
template <std::uint64_t (*special)(std::uint64_t)>
bool copied_word(const char*& at, const char* end, char*& out)
{
    if (end - at < 8)
        return false;
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t marks = special(word);
    std::memcpy(out, &word, sizeof word);
    const std::size_t ordinary = marks ? static_cast<std::size_t>(__builtin_ctzll(marks)) / 8 : sizeof word;
    at += ordinary;
    out += ordinary;
    return ordinary != 0;
}

// How many bytes at the start of the text a JSON string holds as they are (ASCII, no escape): the whole
// text, most often, found a word at a time, its last word read where it ends (overlapping the one before).
std::size_t plain_json_prefix(std::string_view text)
{
    const char* start = text.data();
    const char* at = start;
    const char* end = at + text.size();
    for (; static_cast<std::size_t>(end - at) >= kJsonBlock; at += kJsonBlock)
        if (const std::size_t special = first_json_special(at); special != kJsonBlock)
            return static_cast<std::size_t>(at - start) + special;
    if (at == end)
        return text.size();
#if defined(__SSE2__)
    if (text.size() >= kJsonBlock)
        return static_cast<std::size_t>(at - start) + first_json_special_in_tail(end, static_cast<std::size_t>(end - at));
#else
    if (text.size() >= kJsonBlock && first_json_special(end - kJsonBlock) == kJsonBlock)
        return text.size();
#endif
    const auto& classes = byte_classes().json;
    for (; at != end && classes[static_cast<unsigned char>(*at)] == kOrdinary; ++at) {
    }
    return static_cast<std::size_t>(at - start);
}

// The longest escape of one byte: HTML's "&quot;", JSON's "\u00XX".
constexpr std::size_t kLongestEscape = 6;

char* html_escape_into(char* out, const char* at, const char* end, const std::array<unsigned char, 256>& classes)
{
    while (at != end) {
        if (copied_word<html_special>(at, end, out))
            continue;
        const char ch = *at++;
        if (classes[static_cast<unsigned char>(ch)] == kOrdinary) {
            *out++ = ch;
            continue;
        }
        const std::string_view escape = ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : "&quot;";
        std::memcpy(out, escape.data(), escape.size());
        out += escape.size();
    }
    return out;
}

// JSON's escape of an ASCII byte that needs one.
char* json_escape(char* out, char ch)
{
    *out++ = '\\';
    switch (ch) {
    case '"': *out++ = '"'; break;
    case '\\': *out++ = '\\'; break;
    case '\b': *out++ = 'b'; break;
    case '\f': *out++ = 'f'; break;
    case '\n': *out++ = 'n'; break;
    case '\r': *out++ = 'r'; break;
    case '\t': *out++ = 't'; break;
    default: {
        constexpr char kHex[] = "0123456789abcdef";
        const auto code = static_cast<unsigned char>(ch);
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[code >> 4];
        *out++ = kHex[code & 0xf];
    }
    }
    return out;
}

}  // namespace

bool is_ascii(std::string_view text)
{
    const char* at = text.data();
    const char* end = at + text.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time, the last block read where the text ends.
    if (text.size() >= 16) {
        for (; end - at > 16; at += 16)
            if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) != 0)
                return false;
        return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16))) == 0;
    }
#endif
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if (word & kHighs)
            return false;
    }
    for (; at != end; ++at)
        if (static_cast<unsigned char>(*at) >= 0x80)
            return false;
    return true;
}

std::size_t json_plain_prefix(std::string_view text)
{
    return plain_json_prefix(text);
}

void Writer::put_after_flush(const char* data, std::size_t size)
{
    flush();
    if (size >= sizeof buffer_) {
        out_.write(data, static_cast<std::streamsize>(size));
        return;
    }
    std::memcpy(buffer_, data, size);
    used_ = size;
}

void Writer::put_html_escaped(std::string_view text)
{
    const auto& classes = byte_classes().html;
    // In pieces that fit the buffer however many of their bytes are escaped.
    constexpr std::size_t kPiece = sizeof buffer_ / kLongestEscape;
    for (std::size_t start = 0; start < text.size(); start += kPiece) {
        const std::size_t size = std::min(kPiece, text.size() - start);
        const char* at = text.data() + start;
        keep(html_escape_into(room(size * kLongestEscape), at, at + size, classes));
    }
}

bool Writer::put_json_string_if_ascii(std::string_view text)
{
    return put_json_string_if_ascii(text, plain_json_prefix(text));
}

bool Writer::put_json_string_if_ascii(std::string_view text, std::size_t plain)
{
    const auto& classes = byte_classes().json;
    const std::size_t worst = text.size() * kLongestEscape + 2;
    if (worst > sizeof buffer_) {
        // Too long to build in place: checked first, then written a buffer's worth at a time.
        for (char ch : text)
            if (classes[static_cast<unsigned char>(ch)] == kBeyondAscii)
                return false;
        put('"');
        for (char ch : text) {
            if (classes[static_cast<unsigned char>(ch)] == kOrdinary) {
                put(ch);
            } else {
                char escaped[kLongestEscape];
                put(escaped, static_cast<std::size_t>(json_escape(escaped, ch) - escaped));
            }
        }
        put('"');
        return true;
    }
    char* out = room(plain == text.size() ? text.size() + 2 : worst);
    *out++ = '"';
    // Most strings need no escape at all: copied whole.
    std::memcpy(out, text.data(), plain);
    out += plain;
    for (const char *at = text.data() + plain, *end = text.data() + text.size(); at != end;) {
        if (static_cast<std::size_t>(end - at) >= kJsonBlock) {
            // A block copied whole, then kept up to its first special byte, which is taken at once.
            std::memcpy(out, at, kJsonBlock);
            const std::size_t ordinary = first_json_special(at);
            at += ordinary;
            out += ordinary;
            if (ordinary == kJsonBlock)
                continue;
        }
#if defined(__SSE2__)
        else if (text.size() >= kJsonBlock) {
            const auto left = static_cast<std::size_t>(end - at);
            const std::size_t ordinary = first_json_special_in_tail(end, left);
            std::memcpy(out, at, ordinary);
            at += ordinary;
            out += ordinary;
            if (at == end)
                break;
        }
#endif
        const char ch = *at++;
        const unsigned char kind = classes[static_cast<unsigned char>(ch)];
        if (kind == kOrdinary)
            *out++ = ch;
        else if (kind == kEscaped)
            out = json_escape(out, ch);
        else
            return false;  // nothing kept
    }
    *out++ = '"';
    keep(out);
    return true;
}

}  // namespace libc_compare
