// What the line table says about the text of each transcript line: its printf format, fixed start and fields.
#ifndef LIBC_PROBE_TESTS_LINE_SHAPES_H
#define LIBC_PROBE_TESTS_LINE_SHAPES_H

#include <string>
#include <vector>

#include "line_table.h"

using libc_compare::Group;
using libc_compare::LineRow;
using libc_compare::line_table;
using libc_compare::Standard;

// The table's rows of one group, in run order.
std::vector<const LineRow *> rows_of(Group group);

// A C string literal holding text, escaped as the table writes its calls (a newline, quote and backslash
// as \n, \" and \\; any other byte outside printable ASCII as a three-digit octal escape).
std::string c_literal(const std::string &text);

// Reads the C string literal that starts at code[pos] (a '"'); on success stores its
// unescaped text and moves pos past the closing quote.
bool read_c_literal(const std::string &code, size_t &pos, std::string &text);

// One piece of a printf or scanf format: literal text, or one conversion specification.
struct format_piece {
    bool conversion = false;
    std::string text;     // the literal text (%% as one %), or the whole conversion specification ("%+10%")
    char kind = 0;        // the conversion character ('[' for a scan set)
    bool suppressed = false;  // scanf's '*': assigns nothing
    std::string field;    // printf: the name the literal before it gives the field ("s" in " s=%s")
};

std::vector<format_piece> format_pieces(const std::string &format);

// The format of the row's printf call, the last statement of its call column; empty if none.
std::string printf_format(const LineRow &row);

// The text every library's line for the row starts with: its label and, after it, the
// format's literal text up to the next conversion ("i= 0" gives "i= 0 isdigit=").
std::string fixed_start(const LineRow &row);

bool starts_with(const std::string &text, const std::string &prefix);

#endif
