// Greedy wrapping at spaces: a line takes words while they fit; no word is ever split.
#include "text_wrap.h"

#include "text_encoding.h"

#include <algorithm>

namespace libc_compare {

namespace {

// A place in the pieces: the byte `at` of piece `piece`.
struct Cursor {
    std::size_t piece = 0;
    std::size_t at = 0;
};

// Hands `segment(text, colour)` each stretch of the word that starts at `from`, in order, and returns where
// the next word starts; `last` is set where the pieces end with this word. Every space of prose ends a
// word, so that joining the words with one space gives the text back; an atom never ends one.
template <typename Segment>
Cursor walk_word(const std::vector<Piece>& pieces, Cursor from, bool& last, Segment&& segment)
{
    for (Cursor c = from; c.piece < pieces.size(); c = {c.piece + 1, 0}) {
        const Piece& piece = pieces[c.piece];
        const std::string_view text = std::string_view(piece.text).substr(c.at);
        const std::size_t space = piece.atom ? std::string_view::npos : text.find(' ');
        if (!text.empty() && space != 0)
            segment(text.substr(0, space), piece.colour);
        if (space != std::string_view::npos) {
            last = false;
            return {c.piece, c.at + space + 1};
        }
    }
    last = true;
    return {pieces.size(), 0};
}

}  // namespace

std::string wrap_paragraph(const std::vector<Piece>& pieces, std::size_t width, std::size_t indent,
                           std::size_t hanging, const Painter& paint)
{
    std::size_t bytes = indent + 1;
    for (const Piece& piece : pieces)
        bytes += piece.text.size();
    std::string out;
    out.reserve(bytes + bytes / 8);
    out.append(indent, ' ');
    // One line and nothing to paint (output to a file or a pipe): the pieces as they are, which is what
    // the walk below gives then, word by word. Findings write millions of such paragraphs.
    if (width == 0 && (!paint || std::none_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.colour; }))) {
        for (const Piece& piece : pieces)
            out += piece.text;
        out += '\n';
        return out;
    }
    // Text of one colour is painted as one stretch, the spaces between its words included, so that a
    // coloured line carries one escape sequence, not one a word; a stretch never spans a line break.
    // Uncoloured text goes straight to the output.
    std::string run;
    const char* run_colour = nullptr;
    auto flush = [&] {
        if (!run.empty())
            out += paint ? paint(run, run_colour) : run;
        run.clear();
    };
    auto put = [&](std::string_view text, const char* colour) {
        if (colour != run_colour) {
            flush();
            run_colour = colour;
        }
        if (colour)
            run += text;
        else
            out += text;
    };
    auto put_spaces = [&](std::size_t count, const char* colour) {
        if (count == 0)
            return;  // what follows changes the colour as this would have
        put({}, colour);
        (colour ? run : out).append(count, ' ');
    };
    std::size_t column = indent;
    std::size_t pending = 0;   // spaces owed before the next word: dropped where the line breaks
    bool started = false;      // a word is on this line (the empty ones of a run of spaces too)
    bool has_content = false;  // a word that shows something is on this line
    for (Cursor word{};;) {
        const bool first_word = word.piece == 0 && word.at == 0;
        // The word's width and first colour, then (where it shows anything) its stretches.
        std::size_t word_width = 0;
        const char* first = nullptr;
        bool any = false;
        bool ends = false;
        const Cursor next = walk_word(pieces, word, ends, [&](std::string_view text, const char* colour) {
            if (!any)
                first = colour;
            any = true;
            word_width += display_width(text);
        });
        if (started) {
            if (width > 0 && has_content && column + pending + 1 + word_width > width) {
                flush();
                out += '\n';
                out.append(hanging, ' ');
                column = hanging;
                pending = 0;
                started = has_content = false;
            } else {
                ++pending;
            }
        }
        if (word_width == 0) {
            // Spaces that open the text stay; those that fall at a line break go with it.
            started = started || first_word;
        } else {
            // Spaces between two words of one colour are of that colour; others are plain.
            put_spaces(pending, first == run_colour ? run_colour : nullptr);
            column += pending;
            pending = 0;
            bool unused = false;
            walk_word(pieces, word, unused, put);
            column += word_width;
            started = has_content = true;
        }
        if (ends)
            break;
        word = next;
    }
    if (width == 0)
        put_spaces(pending, nullptr);
    flush();
    out += '\n';
    return out;
}

std::vector<std::string> wrap_words(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    std::string paragraph = wrap_paragraph({{std::string(text)}}, width, 0, 0,
                                           [](const std::string& t, const char*) { return t; });
    std::size_t start = 0;
    for (std::size_t newline; (newline = paragraph.find('\n', start)) != std::string::npos; start = newline + 1)
        lines.push_back(paragraph.substr(start, newline - start));
    return lines;
}

}  // namespace libc_compare
