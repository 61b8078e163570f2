// Builds the comparison: labels every line, aligns the inputs, fills the rows.
#include "comparison.h"

#include "align.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace libc_compare {

std::size_t Comparison::differing_rows() const
{
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.differs; }));
}

Comparison compare_transcripts(const std::vector<Transcript>& transcripts)
{
    // Group and label together form the key: a stray line whose whole text
    // happens to equal some label must not join that probe's row.
    std::unordered_map<std::string, LabelId> ids;
    std::vector<std::vector<LabelId>> labels(transcripts.size());
    std::vector<LineShape> first_shape;  // per label id
    for (std::size_t k = 0; k < transcripts.size(); ++k) {
        labels[k].reserve(transcripts[k].lines.size());
        for (const std::string& line : transcripts[k].lines) {
            LineShape shape = classify_line(line);
            std::string key(1, static_cast<char>('0' + static_cast<int>(shape.group)));
            key.append(shape.label);
            auto [it, fresh] = ids.try_emplace(std::move(key), static_cast<LabelId>(ids.size()));
            if (fresh)
                first_shape.push_back(shape);
            labels[k].push_back(it->second);
        }
    }

    Comparison c;
    for (const Transcript& t : transcripts) {
        c.libraries.push_back(t.name);
        c.ends_with_newline.push_back(t.ends_with_newline);
    }
    for (const std::vector<std::int32_t>& aligned : align_sequences(labels)) {
        Row row{Group::Other, {}, std::vector<std::optional<std::string>>(transcripts.size()), false};
        const std::string* seen = nullptr;
        for (std::size_t k = 0; k < aligned.size(); ++k) {
            if (aligned[k] == kNoLine) {
                row.differs = true;
                continue;
            }
            const std::string& line = transcripts[k].lines[static_cast<std::size_t>(aligned[k])];
            if (!seen) {
                const LineShape& shape = first_shape[labels[k][static_cast<std::size_t>(aligned[k])]];
                row.group = shape.group;
                row.label = std::string(shape.label);
                seen = &line;
            } else if (line != *seen) {
                row.differs = true;
            }
            row.values[k] = line;
        }
        c.rows.push_back(std::move(row));
    }
    return c;
}

}  // namespace libc_compare
