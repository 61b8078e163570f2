// Reads the line table's call column: C literals, printf formats, and the fixed start of each line.
#include "line_shapes.h"

#include <cctype>

// The returned pointers refer to the table's own elements, not to copies, so they hold only while
// the table behind line_table() stays alive and in place. A group without rows gives an empty
// vector.
std::vector<const LineRow *> rows_of(Group group)
{
    std::vector<const LineRow *> rows;
    for (const LineRow &row : line_table())
        if (row.group == group)
            rows.push_back(&row);
    return rows;
}

// compare clamps the count to the length of text, so a text shorter than the prefix compares
// unequal and does not throw. An empty prefix matches every text.
bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string c_literal(const std::string &text)
{
    std::string out = "\"";
    // The byte is unsigned so that values from 0x80 up stay positive in the range tests and shifts
    // below.
    for (unsigned char byte : text) {
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7f) {
            // Three digits are written even for small values, so a digit that follows in the text
            // cannot join the escape: byte 1 before '7' becomes \0017. Byte 0xff splits into 3, 7
            // and 7.
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + '"';
}

// Both pos and text are written only once the closing quote is found; on failure the caller's
// values stay as they were.
bool read_c_literal(const std::string &code, size_t &pos, std::string &text)
{
    if (pos >= code.size() || code[pos] != '"')
        return false;
    std::string out;
    for (size_t k = pos + 1; k < code.size(); k++) {
        char c = code[k];
        if (c == '"') {
            text = out;
            pos = k + 1;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, and the closing quote is
        // missing too.
        if (++k == code.size())
            return false;
        char e = code[k];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e >= '0' && e <= '7') {
            int value = 0;
            // At most three octal digits belong to one escape, as in C: \1234 reads as the byte
            // 0123 followed by the character '4'.
            for (int digits = 0; digits < 3 && k < code.size() && code[k] >= '0' && code[k] <= '7'; digits++)
                value = value * 8 + (code[k++] - '0');
            // The digit loop stops one past the last digit and the outer loop adds one more, so
            // without this step back the next character would be lost.
            k--;
            out += static_cast<char>(value);
        } else {
            out += e;  // \" \\ \'
        }
    }
    return false;
}

namespace {

// The terminating null of set is not compared, so a null character in a format matches nothing,
// where strchr would find it.
bool is_one_of(char c, const char *set)
{
    for (; *set; set++)
        if (c == *set)
            return true;
    return false;
}

// The field a conversion fills, named by the literal before it when that ends in "name=".
std::string field_before(const std::string &literal)
{
    if (literal.empty() || literal.back() != '=')
        return "";
    size_t start = literal.size() - 1;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(literal[start - 1])) || literal[start - 1] == '_'))
        start--;
    // The name must begin the literal or follow a space: " s=" gives "s", but ":s=" gives no name.
    if (start > 0 && literal[start - 1] != ' ')
        return "";
    return literal.substr(start, literal.size() - 1 - start);
}

}  // namespace

// Literal text gathers until a conversion or the end of the format, so no two literal pieces are
// adjacent. "x=%%d s=%s" gives the literal "x=%d s=" and then the conversion "%s" with field "s".
std::vector<format_piece> format_pieces(const std::string &format)
{
    std::vector<format_piece> pieces;
    std::string literal;
    size_t k = 0;
    while (k < format.size()) {
        if (format[k] != '%') {
            literal += format[k++];
            continue;
        }
        // Only two adjacent percent signs are literal text; "%+10%" falls through and becomes a
        // conversion of kind '%'.
        if (k + 1 < format.size() && format[k + 1] == '%') {
            literal += '%';
            k += 2;
            continue;
        }
        format_piece piece;
        piece.conversion = true;
        size_t p = k + 1;
        if (p < format.size() && format[p] == '*') {
            piece.suppressed = true;
            p++;
        }
        while (p < format.size() && (is_one_of(format[p], "-+ #0'*.") || std::isdigit(static_cast<unsigned char>(format[p]))))
            p++;
        while (p < format.size() && is_one_of(format[p], "hlLqjzt"))
            p++;
        if (p < format.size() && format[p] == '[') {
            piece.kind = '[';
            p++;
            if (p < format.size() && format[p] == '^')
                p++;
            // A ']' that comes first in a scan set, or right after '^', is a member of the set and
            // does not close it.
            if (p < format.size() && format[p] == ']')
                p++;
            while (p < format.size() && format[p] != ']')
                p++;
        } else if (p < format.size()) {
            piece.kind = format[p];
        }
        // Steps over the conversion character or the closing ']'. A format that breaks off early
        // has neither, and the piece then ends with the format.
        if (p < format.size())
            p++;
        piece.text = format.substr(k, p - k);
        // The name has to be taken before the literal is cleared, and the literal is pushed first
        // to keep the pieces in format order.
        piece.field = field_before(literal);
        if (!literal.empty())
            pieces.push_back({false, literal, 0, false, ""});
        literal.clear();
        pieces.push_back(piece);
        k = p;
    }
    if (!literal.empty())
        pieces.push_back({false, literal, 0, false, ""});
    return pieces;
}

std::string printf_format(const LineRow &row)
{
    // Searching from the end passes over earlier calls, such as a sscanf with its own format. The
    // literal must follow the parenthesis directly, otherwise the result is empty.
    size_t at = row.call.rfind("printf(");
    if (at == std::string::npos)
        return "";
    size_t pos = at + 7;
    std::string format;
    return read_c_literal(std::string(row.call), pos, format) ? format : "";
}

// Walks the format and the label side by side. For "i=%2x isdigit=%d" and label "i= 0", the
// literal "i=" moves pos to 2, " isdigit=" does not occur in the rest of the label, and the result
// is "i= 0 isdigit=". A row without a format gives its label alone.
std::string fixed_start(const LineRow &row)
{
    std::string format = printf_format(row);
    if (!format.empty() && format.back() == '\n')
        format.pop_back();  // a line's text excludes its newline
    const std::string label(row.label);
    std::vector<format_piece> pieces = format_pieces(format);
    size_t pos = 0;  // how much of the label the pieces so far account for
    for (size_t k = 0; k < pieces.size(); k++) {
        const format_piece &piece = pieces[k];
        if (!piece.conversion) {
            std::string rest = label.substr(pos);
            // The label ends inside this literal or just before it, so what is left of the literal
            // is fixed as well.
            if (starts_with(piece.text, rest))
                return label + piece.text.substr(rest.size());
            if (!starts_with(rest, piece.text))
                return label;  // the label does not follow the format: it alone is fixed
            pos += piece.text.size();
            continue;
        }
        // A conversion's output runs up to the next literal text, or to the label's end.
        std::string next = k + 1 < pieces.size() && !pieces[k + 1].conversion ? pieces[k + 1].text : "";
        size_t at = next.empty() ? std::string::npos : label.find(next, pos);
        if (at == std::string::npos)
            return label + next;
        // Stops at the start of the next literal, which the next round then matches and counts.
        pos = at;
    }
    return label;
}
