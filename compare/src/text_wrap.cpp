// Greedy wrapping at spaces: a line takes words while they fit; no word is ever split.
#include "text_wrap.h"

#include "text_encoding.h"

namespace libc_compare {

namespace {

struct Segment {
    std::string text;
    const char* colour;
};

struct Word {
    std::vector<Segment> segments;
    std::size_t width = 0;
};

std::vector<Word> words_of(const std::vector<Piece>& pieces)
{
    std::vector<Word> words(1);
    auto append = [&](std::string_view text, const char* colour) {
        if (text.empty())
            return;
        Word& word = words.back();
        if (!word.segments.empty() && word.segments.back().colour == colour)
            word.segments.back().text += text;
        else
            word.segments.push_back({std::string(text), colour});
        word.width += display_width(text);
    };
    for (const Piece& piece : pieces) {
        if (piece.atom) {
            append(piece.text, piece.colour);
            continue;
        }
        // Every space ends a word, so that joining the words with one space gives the text back.
        std::string_view text = piece.text;
        for (std::size_t space; (space = text.find(' ')) != std::string_view::npos; text.remove_prefix(space + 1)) {
            append(text.substr(0, space), piece.colour);
            words.emplace_back();
        }
        append(text, piece.colour);
    }
    return words;
}

}  // namespace

std::string wrap_paragraph(const std::vector<Piece>& pieces, std::size_t width, std::size_t indent,
                           std::size_t hanging, const Painter& paint)
{
    const std::vector<Word> words = words_of(pieces);
    std::string out(indent, ' ');
    // Text of one colour is painted as one stretch, the spaces between its words included, so that a
    // coloured line carries one escape sequence, not one a word; a stretch never spans a line break.
    std::string run;
    const char* run_colour = nullptr;
    auto flush = [&] {
        if (!run.empty())
            out += paint(run, run_colour);
        run.clear();
    };
    auto put = [&](const std::string& text, const char* colour) {
        if (colour != run_colour) {
            flush();
            run_colour = colour;
        }
        run += text;
    };
    std::size_t column = indent;
    std::size_t pending = 0;   // spaces owed before the next word: dropped where the line breaks
    bool started = false;      // a word is on this line (the empty ones of a run of spaces too)
    bool has_content = false;  // a word that shows something is on this line
    for (std::size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        if (started) {
            if (width > 0 && has_content && column + pending + 1 + word.width > width) {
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
        if (word.width == 0) {
            // Spaces that open the text stay; those that fall at a line break go with it.
            started = started || w == 0;
            continue;
        }
        // Spaces between two words of one colour are of that colour; others are plain.
        const char* first = word.segments.front().colour;
        put(std::string(pending, ' '), first == run_colour ? run_colour : nullptr);
        column += pending;
        pending = 0;
        for (const Segment& segment : word.segments)
            put(segment.text, segment.colour);
        column += word.width;
        started = has_content = true;
    }
    if (width == 0)
        put(std::string(pending, ' '), nullptr);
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
