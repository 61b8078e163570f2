// Wrapping the text output's prose at word boundaries to a terminal's width.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace libc_compare {

// A stretch of a paragraph: prose, which may break at its spaces, or an atom, which never breaks
// (a bracketed value, a call, a name); `colour` is handed to the painter with its text.
struct Piece {
    std::string text;
    bool atom = false;
    const char* colour = nullptr;
};

using Painter = std::function<std::string(const std::string& text, const char* colour)>;

// The pieces as lines no wider than `width` where the words allow (0: one line, the pieces as they
// are), each ending in a newline; the first line starts with `indent` spaces, the others with
// `hanging`. A word wider than the line stands alone on its line, whole. The painter is handed each
// coloured stretch; text without a colour is written as it is, and so is every text where the painter
// is empty (no colour wanted).
std::string wrap_paragraph(const std::vector<Piece>& pieces, std::size_t width, std::size_t indent,
                           std::size_t hanging, const Painter& paint);

// Plain text broken at its spaces into lines no wider than `width` where its words allow.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

}  // namespace libc_compare
