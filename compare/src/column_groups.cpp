// Groups identical transcripts: hashed line by line, then compared exactly within a hash's bucket.
#include "column_groups.h"

#include "comparison.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace libc_compare {

namespace {

// The same lines and the same end of file: the same transcript but for line ends, which split_transcript
// takes off (a transcript in CRLF has the same lines as its LF copy).
bool same_lines(const Transcript& a, const Transcript& b)
{
    return a.ends_with_newline == b.ends_with_newline && a.lines == b.lines;
}

// What the records beside two transcripts say of their builds, as far as it changes how their lines are
// judged or marked: the width of int, the lines found unstable, where the routines came from.
bool records_alike(const Transcript& a, const Transcript& b)
{
    auto same_unstable = [](const UnstableLine& x, const UnstableLine& y) { return x.line == y.line && x.runs == y.runs; };
    return a.int_bits == b.int_bits && a.routine_sources == b.routine_sources && a.routine_links == b.routine_links &&
           std::equal(a.unstable.begin(), a.unstable.end(), b.unstable.begin(), b.unstable.end(), same_unstable);
}

// A hash of a run of bytes fed in pieces, taken eight bytes at a time whatever the pieces: of the lines
// joined by '\n' whatever their terminator (a transcript in CRLF hashes as its LF copy).
class JoinedHash {
public:
    explicit JoinedHash(std::uint64_t seed) : h_(seed) {}
    void feed(std::string_view bytes)
    {
        std::size_t k = 0;
        for (; k < bytes.size() && filled_ != 0; ++k)
            feed_byte(static_cast<unsigned char>(bytes[k]));
        for (; k + 8 <= bytes.size(); k += 8)
            mix(word_at(bytes.data() + k));
        for (; k < bytes.size(); ++k)
            feed_byte(static_cast<unsigned char>(bytes[k]));
    }
    std::size_t finish()
    {
        mix(pending_ ^ (std::uint64_t{filled_} << 59));
        return static_cast<std::size_t>(h_ ^ (h_ >> 29));
    }

private:
    // Little-endian whatever the machine, so that the bytes fed one at a time make the same words.
    static std::uint64_t word_at(const char* p) { return little_endian_word(p); }
    void feed_byte(unsigned char c)
    {
        pending_ |= std::uint64_t{c} << (8 * filled_);
        if (++filled_ == 8) {
            mix(pending_);
            pending_ = 0;
            filled_ = 0;
        }
    }
    void mix(std::uint64_t w)
    {
        h_ = (h_ ^ w) * 0x9e3779b97f4a7c15u;
        h_ ^= h_ >> 32;
    }

    std::uint64_t h_;
    std::uint64_t pending_ = 0;
    unsigned filled_ = 0;
};

// Where every transcript's lines are in one pool, equal lines are equal numbers, and the numbers are hashed.
std::size_t hash_of(const Transcript& t, bool annex_f, bool one_pool)
{
    const std::uint64_t seed = t.lines.size() * 4 + (t.ends_with_newline ? 2 : 0) + (annex_f ? 1 : 0);
    if (one_pool) {
        std::uint64_t h = seed;
        for (std::size_t k = 0; k < t.lines.size(); ++k) {
            h = (h ^ t.lines.id(k)) * 0x9e3779b97f4a7c15u;
            h ^= h >> 32;
        }
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    JoinedHash h(seed);
    for (std::size_t k = 0; k < t.lines.size(); ++k) {
        if (k > 0)
            h.feed("\n");
        h.feed(t.lines[k]);
    }
    return h.finish();
}

}  // namespace

ColumnGroups group_identical(const Comparison& c)
{
    ColumnGroups g;
    const std::size_t n = c.size();
    g.group_of.resize(n);
    std::unordered_multimap<std::size_t, std::size_t> by_hash;  // hash -> group index
    const bool one_pool = std::all_of(c.transcripts.begin(), c.transcripts.end(), [&](const Transcript& t) {
        return t.lines.pool() == c.transcripts.front().lines.pool();
    });
    for (std::size_t k = 0; k < n; ++k) {
        const Transcript& t = c.transcripts[k];
        const bool annex_f = c.annex_f[k];
        const std::size_t h = hash_of(t, annex_f, one_pool);
        bool placed = false;
        for (auto [at, end] = by_hash.equal_range(h); at != end && !placed; ++at) {
            ColumnGroup& group = g.groups[at->second];
            const std::size_t first = group.members.front();
            if (c.annex_f[first] != annex_f || !same_lines(c.transcripts[first], t) || !records_alike(c.transcripts[first], t))
                continue;
            group.members.push_back(k);
            if (c.transcripts[first].crlf != t.crlf)
                group.line_ends_only.push_back(k);
            g.group_of[k] = at->second;
            placed = true;
        }
        if (placed)
            continue;
        g.group_of[k] = g.groups.size();
        by_hash.emplace(h, g.groups.size());
        g.groups.push_back({{k}, {}});
    }
    return g;
}

}  // namespace libc_compare
