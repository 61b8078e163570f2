// Making transcript bytes safe to show on a terminal or to carry in JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace libc_compare {

// Length of the well-formed UTF-8 sequence starting at s[pos], or 0 if the
// byte there does not start one (overlong forms and surrogates included).
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos);

bool is_valid_utf8(std::string_view s);

// Code points a terminal shows as nothing, or that reorder the text around
// them: Unicode's Default_Ignorable_Code_Point set and every format character
// (category Cf), from the table compare/data/generate-invisible-ranges writes.
bool is_invisible_code_point(std::uint32_t cp);

// What escape_visible does with invisible code points.
enum class InvisibleChars { Escape, Keep };

// Replaces what a terminal would hide or act on with C-style escapes:
// \0 \t \r \n \\, \xHH for other control bytes, DEL and bytes that are not
// UTF-8, \u00HH for C1 controls, \u{200B} for invisible code points (or
// keeps those raw, for a caller that marks them its own way). Printable
// text, non-ASCII included, stays.
//
// Backslash::AsWritten is for text that escapes its own bytes, as the extended
// probe's lines do (\x00, and \\ for a backslash): its backslashes are shown as
// written, and a control byte, DEL or a byte that is not UTF-8 is written \x{HH},
// which such text never holds, so that it cannot read as the text's own escapes.
enum class Backslash { Double, AsWritten };
std::string escape_visible(std::string_view s, InvisibleChars invisible = InvisibleChars::Escape,
                           Backslash backslash = Backslash::Double);

// escape_visible for each line of a message that is not ours (a library's
// exception text), keeping its line breaks.
std::string escape_lines(std::string_view message);

// For HTML already escaped but with invisible code points kept: replaces each
// of them with a visible mark naming it,
// <span class="hidden-char" title="U+200B">U+200B</span>.
std::string html_visible_marks(std::string_view html);

// Columns the text occupies on a terminal, counting one per code point.
std::size_t display_width(std::string_view utf8);

// JSON string contents for a line: the line itself when it is valid UTF-8;
// otherwise every byte becomes the code point of the same value (latin-1),
// so a reader can restore the bytes exactly. Sets `latin1` accordingly.
std::string to_json_text(std::string_view line, bool& latin1);

// The inverse of to_json_text.
std::string from_json_text(std::string_view text, bool latin1);

}  // namespace libc_compare
