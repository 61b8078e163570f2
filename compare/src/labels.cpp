// Recognises the line shapes the probe writes and finds each line's label.
#include "labels.h"

namespace libc_compare {

namespace {

bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Flags, width and precision of a conversion: "-", "+", " ", "#", "0"-"9", ".".
bool is_flag_width_precision(std::string_view s)
{
    for (char c : s)
        if (!(c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::string_view trim_right_spaces(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The field between the label's colon and the closing colon; a truncated
// line without the closing colon keeps everything after the label.
std::string_view bracketed_field(std::string_view line, std::size_t after_label)
{
    std::string_view rest = line.substr(after_label);
    if (!rest.empty() && rest.back() == ':')
        rest.remove_suffix(1);
    return rest;
}

// Scan formats are short: an optional " x=" or " " and one conversion.
bool looks_like_scan_format(std::string_view f)
{
    std::size_t pct = f.find('%');
    if (pct == std::string_view::npos || f.size() > 8 || f.size() - pct < 2)
        return false;
    std::string_view prefix = f.substr(0, pct);
    if (!(prefix.empty() || prefix == " " || prefix == "x=" || prefix == " x="))
        return false;
    std::string_view conv = f.substr(pct + 1);
    for (std::size_t k = 0; k + 1 < conv.size(); ++k)
        if (conv[k] < '0' || conv[k] > '9')
            return false;
    char letter = conv.back();
    return letter >= 'a' && letter <= 'z';
}

}  // namespace

LineShape classify_line(std::string_view line)
{
    // "i=%2x isdigit=..." : the code is the label.
    if (line.size() >= 4 && starts_with(line, "i=") && (line[2] == ' ' || is_hex_digit(line[2])) &&
        is_hex_digit(line[3]) && (line.size() == 4 || line[4] == ' '))
        return {Group::Classification, line.substr(0, 4), line.substr(line.size() == 4 ? 4 : 5)};

    if (starts_with(line, "atoi="))
        return {Group::Parse, line.substr(0, 5), line.substr(5)};

    if (starts_with(line, "----------"))
        return {Group::Radix, line, {}};

    if (starts_with(line, "scanf %") || starts_with(line, "print %")) {
        std::size_t eq = line.find(" = ");
        if (eq == std::string_view::npos)
            return {Group::Radix, line, {}};
        return {Group::Radix, line.substr(0, eq), line.substr(eq + 3)};
    }

    std::size_t s_field = line.find(" s=");
    if (s_field != std::string_view::npos && looks_like_scan_format(line.substr(0, s_field)))
        return {Group::Scans, line.substr(0, s_field), line.substr(s_field + 1)};

    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon <= 8) {
        std::string_view head = line.substr(0, colon);
        // Integer rows: "d    =:", "+10% =:"; the label keeps "=:".
        if (head.back() == '=') {
            std::string_view conv = trim_right_spaces(head.substr(0, head.size() - 1));
            if (!conv.empty() && (conv.back() == 'd' || conv.back() == 'x' || conv.back() == '%') &&
                is_flag_width_precision(conv.substr(0, conv.size() - 1)))
                return {Group::IntegerConversions, line.substr(0, colon + 1), bracketed_field(line, colon + 1)};
        }
        // String rows: "0.0s   :", "-5.10s:".
        std::string_view conv = trim_right_spaces(head);
        if (!conv.empty() && conv.back() == 's' && is_flag_width_precision(conv.substr(0, conv.size() - 1)))
            return {Group::StringConversions, line.substr(0, colon + 1), bracketed_field(line, colon + 1)};
    }

    return {Group::Other, line, line};
}

}  // namespace libc_compare
