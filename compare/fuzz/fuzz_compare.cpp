// libFuzzer target: random transcripts through splitting, labelling, alignment and every format,
// aborting when a line is lost, duplicated or reordered, or a row mixes labels.
#include "align.h"
#include "baseline.h"
#include "column_groups.h"
#include "compare_transcripts.h"
#include "comparison.h"
#include "render.h"
#include "text_encoding.h"
#include "transcript.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unordered_map>

using namespace libc_compare;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 4);
    std::vector<Transcript> transcripts;
    const auto pool = std::make_shared<LinePool>();  // one for the inputs, as the command reads them
    for (std::size_t k = 0; k < count; ++k) {
        std::string text = k + 1 < count ? input.ConsumeRandomLengthString(size) : input.ConsumeRemainingBytesAsString();
        Transcript t = split_transcript(text, pool);
        std::string joined;
        for (std::size_t l = 0; l < t.lines.size(); ++l)
            joined.append(t.lines[l]).append(l + 1 < t.lines.size() || t.ends_with_newline ? (t.crlf ? "\r\n" : "\n") : "");
        check(joined == text, "split loses or adds bytes");
        t.name = "lib" + std::to_string(k);
        transcripts.push_back(std::move(t));
    }

    Comparison c;
    try {
        c = compare_transcripts(transcripts, {Mode::Raw});
    } catch (const InputError&) {
        return 0;  // transcripts of both probes, or of another version of the extended one: refused, as they should be
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::string_view> column;
        for (const Row& row : c.rows)
            if (const std::optional<std::string_view> v = c.value(row, k))
                column.push_back(*v);
        check(column == std::vector<std::string_view>(transcripts[k].lines.begin(), transcripts[k].lines.end()),
              "a column is not its input, line for line, in order");
    }
    for (const Row& row : c.rows) {
        bool any = false, unequal = false;
        const std::optional<std::string_view> first = c.value(row, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const std::optional<std::string_view> v = c.value(row, k);
            if (!v) {
                unequal = true;
                continue;
            }
            LineShape shape = classify_line(*v, c.probe);
            check(shape.group == row.group && shape.label == row.label(), "a row mixes labels");
            unequal = unequal || (first && *v != *first);
            any = true;
        }
        // A table row no input wrote is kept where a transcript that holds most of the table goes
        // on after it: the fixed line left out is judged there.
        check(any || row.line, "an empty row that is no table row");
        check(row.raw_differs == unequal && row.differs == unequal, "differs flag is wrong");
        check(row.line == nullptr || row.judgements().size() == count, "a table row without a judgement per library");
    }
    Comparison truth = compare_transcripts(transcripts);
    check(truth.rows.size() == c.rows.size(), "truth and raw modes align differently");

    RenderOptions everything;
    everything.all = true;
    everything.color = true;
    everything.width = 40;
    everything.porting = std::make_pair(std::size_t{0}, count - 1);
    // Inputs that repeat one another share a column; every library is in exactly one group.
    everything.columns = group_identical(c);
    std::size_t grouped = 0;
    for (const ColumnGroup& group : everything.columns.groups)
        grouped += group.members.size();
    check(grouped == count, "a library in no group, or in two");
    for (Format f : {Format::Text, Format::Markdown, Format::Html, Format::Junit}) {
        std::ostringstream out;
        render(out, c, f, everything);
        render(out, truth, f, RenderOptions{});
    }
    (void)baseline_document(c).dump();  // names and lines that are not UTF-8 must not make it throw
    std::ostringstream json_out;
    render(json_out, c, Format::Json, RenderOptions{});
    nlohmann::json doc = nlohmann::json::parse(json_out.str());
    check(doc["rows"].size() == c.rows.size(), "JSON row count");
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        for (std::size_t k = 0; k < count; ++k) {
            const auto& v = doc["rows"][r]["values"][k];
            const std::optional<std::string_view> value = c.value(c.rows[r], k);
            if (v.is_null()) {
                check(!value, "JSON null for a present line");
                continue;
            }
            bool latin1 = doc["rows"][r].contains("latin1") && doc["rows"][r]["latin1"][k].get<bool>();
            check(value && from_json_text(v.get<std::string>(), latin1) == *value, "JSON value not restorable");
        }

    // The matcher itself, on whole lines, with the smallest cost bound too:
    // pairs increase in both and join equal lines only.
    if (count >= 2) {
        std::unordered_map<std::string, LabelId> ids;
        std::vector<LabelId> a, b;
        for (std::string_view line : transcripts[0].lines)
            a.push_back(ids.try_emplace(std::string(line), static_cast<LabelId>(ids.size())).first->second);
        for (std::string_view line : transcripts[1].lines)
            b.push_back(ids.try_emplace(std::string(line), static_cast<LabelId>(ids.size())).first->second);
        for (std::size_t bound : {0, 1}) {
            auto pairs = common_subsequence(a, b, bound);
            for (std::size_t p = 0; p < pairs.size(); ++p) {
                check(pairs[p].first < a.size() && pairs[p].second < b.size(), "pair out of range");
                check(a[pairs[p].first] == b[pairs[p].second], "pair joins different lines");
                check(p == 0 || (pairs[p - 1].first < pairs[p].first && pairs[p - 1].second < pairs[p].second),
                      "pairs not increasing");
            }
        }
    }
    return 0;
}
