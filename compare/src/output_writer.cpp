// The shared writer's escapes: a run of ordinary bytes is found by a table and appended at once.
#include "output_writer.h"

#include <array>

namespace libc_compare {

namespace {

// Per byte: whether HTML text or a JSON string must escape it.
struct SpecialBytes {
    std::array<bool, 256> html{}, json{};
    SpecialBytes()
    {
        for (unsigned char ch : {'&', '<', '>', '"'})
            html[ch] = true;
        for (int ch = 0; ch < 0x20; ++ch)
            json[static_cast<std::size_t>(ch)] = true;
        json['"'] = json['\\'] = true;
    }
};

const SpecialBytes& special_bytes()
{
    static const SpecialBytes bytes;
    return bytes;
}

// The end of the run of bytes from `at` that `special` leaves as they are.
const char* ordinary_run(const char* at, const char* end, const std::array<bool, 256>& special)
{
    while (at != end && !special[static_cast<unsigned char>(*at)])
        ++at;
    return at;
}

}  // namespace

void Writer::put_html_escaped(std::string_view text)
{
    const auto& special = special_bytes().html;
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at != end;) {
        const char* next = ordinary_run(at, end, special);
        put(at, static_cast<std::size_t>(next - at));
        if (next == end)
            break;
        switch (*next) {
        case '&': put("&amp;", 5); break;
        case '<': put("&lt;", 4); break;
        case '>': put("&gt;", 4); break;
        default: put("&quot;", 6); break;
        }
        at = next + 1;
    }
}

void Writer::put_json_escaped(std::string_view text)
{
    const auto& special = special_bytes().json;
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at != end;) {
        const char* next = ordinary_run(at, end, special);
        put(at, static_cast<std::size_t>(next - at));
        if (next == end)
            break;
        switch (*next) {
        case '"': put("\\\"", 2); break;
        case '\\': put("\\\\", 2); break;
        case '\b': put("\\b", 2); break;
        case '\f': put("\\f", 2); break;
        case '\n': put("\\n", 2); break;
        case '\r': put("\\r", 2); break;
        case '\t': put("\\t", 2); break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            const auto code = static_cast<unsigned char>(*next);
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xf]};
            put(escaped, sizeof escaped);
        }
        }
        at = next + 1;
    }
}

}  // namespace libc_compare
