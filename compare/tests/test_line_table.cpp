// Tests of the generated line tables: a small table's rows as the generator writes them, and the probe's table.
#include "judgement.h"
#include "table_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>

using namespace libc_compare;

namespace table_test {
// A const object at namespace scope is local to its source file unless declared extern, so this
// declaration must match the generated definition in both name and namespace to link.
extern const TableData kSmallTable;  // generated from tables/small.tsv
}

namespace {

// Every field of the small table, expanded and escaped as the C++ data must hold them.
TEST(GeneratedTable, ExpandsRangesAndKeepsTextByteForByte)
{
    const std::vector<LineRow> rows = rows_of(table_test::kSmallTable);
    // Must stop the test on failure, because the code below indexes rows 0 to 5 directly.
    ASSERT_EQ(rows.size(), 6u);
    const char* labels[] = {"c= 9", "c= a", "c= b"};
    const char* calls[] = {"f(0x09, 9)", "f(0x0a, 10)", "f(0x0b, 11)"};
    const char* clauses[] = {"rule 9", "rule A", "rule B"};
    // One ranged entry becomes three rows, each with its number in several notations. For k = 1
    // the run order is 2 and the code is 10, written "a" in the label, "0x0a" and "10" in the
    // call, and "A" in the clause.
    for (int k = 0; k < 3; ++k) {
        const LineRow& row = rows[static_cast<std::size_t>(k)];
        EXPECT_EQ(row.run_order, k + 1);
        EXPECT_EQ(row.group, Group::Classification);
        EXPECT_EQ(row.code, 9 + k);
        EXPECT_EQ(row.label, labels[k]);
        EXPECT_EQ(row.call, calls[k]);
        EXPECT_EQ(row.separator, Separator::Space);
        EXPECT_EQ(row.posix.standard, Standard::Unspecified);
        EXPECT_EQ(row.posix.expected, "isdigit=0");
        EXPECT_EQ(row.posix.clause, clauses[k]);
        EXPECT_EQ(row.strict.standard, Standard::Locale);
        EXPECT_EQ(row.strict.expected, "isdigit=any");
        EXPECT_EQ(row.strict.clause, "strict rule");
        EXPECT_EQ(row.i_shown, ShownI::None);
        EXPECT_FALSE(row.sets_i);
    }
    const LineRow& parse = rows[3];
    // -1 marks a row that has no character code. It cannot be 0, which is a real code in the
    // classification sweep.
    EXPECT_EQ(parse.code, -1);
    // Once the compiler has read this literal, two backslashes stand before the inner quote, and a
    // backslash and the letter n follow %d, not a line break.
    EXPECT_EQ(parse.call, "i = atoi(\"\\\\\"?\"); printf(\"atoi=%d\\n\", i)");
    EXPECT_EQ(parse.posix.clause, "C17 7.22.1.2 \u2014 \u201cquoted\u201d");
    EXPECT_EQ(parse.strict.standard, Standard::Fixed) << "no strict column: the POSIX reading";
    EXPECT_EQ(parse.strict.clause, parse.posix.clause);
    EXPECT_EQ(parse.separator, Separator::None);
    EXPECT_EQ(parse.i_shown, ShownI::Result);
    EXPECT_EQ(parse.i_base, 10);
    const LineRow& scan = rows[4];
    EXPECT_EQ(scan.group, Group::Scans);
    EXPECT_EQ(scan.i_shown, ShownI::Field);
    EXPECT_EQ(scan.i_base, 16);
    // An empty optional compares unequal to 0, so this also proves that a value is present. The
    // classification rows above have none.
    EXPECT_EQ(scan.sets_i, 0);
    EXPECT_EQ(scan.posix.standard, Standard::Undefined);
    EXPECT_EQ(scan.posix.expected, "");
    const LineRow& radix = rows[5];
    EXPECT_EQ(radix.group, Group::Radix);
    EXPECT_EQ(radix.separator, Separator::Equals);
    EXPECT_EQ(radix.posix.expected, "print %d = {i}");
}

// The JSON forms the generator writes of each text are what nlohmann's dump() makes of it, so that the
// JSON output copies them unchanged: quotes, backslashes, newlines and text beyond ASCII (the small table's
// parse row has all four).
TEST(GeneratedTable, JsonFormsAreTheTextsAsTheJsonLibraryWritesThem)
{
    const std::vector<LineRow> small = rows_of(table_test::kSmallTable);
    for (const std::vector<LineRow>* table : {&small, &line_table(Probe::First), &line_table(Probe::Extended)})
        for (const LineRow& row : *table) {
            // dump() includes the surrounding quotes, so the stored JSON forms must hold them too:
            // a"b is expected as "a\"b". It throws on text that is not valid UTF-8, which also
            // fails the test.
            const auto dumped = [](std::string_view text) { return nlohmann::json(std::string(text)).dump(); };
            EXPECT_EQ(row.label_json, dumped(row.label)) << row.run_order;
            EXPECT_EQ(row.call_json, dumped(row.call)) << row.run_order;
            for (const Verdict* v : {&row.posix, &row.strict}) {
                EXPECT_EQ(v->expected_json, dumped(v->expected)) << row.run_order;
                EXPECT_EQ(v->clause_json, dumped(v->clause)) << row.run_order;
            }
        }
}

// The scripts' copy of the table (the build's lines.json) holds what libc-compare holds.
TEST(LineTable, JsonCopyHoldsTheCompiledRows)
{
    std::ifstream in(LIBC_COMPARE_TABLE_JSON);
    ASSERT_TRUE(in) << LIBC_COMPARE_TABLE_JSON;
    const nlohmann::json json = nlohmann::json::parse(in);
    const auto& table = line_table();
    // The loop indexes the JSON rows by the compiled table's size, so unequal sizes must end the
    // test here.
    ASSERT_EQ(json["rows"].size(), table.size());
    // Names are looked up with at(), which throws for a name not listed, so an unknown spelling
    // fails the test instead of passing as some default.
    const std::map<std::string, Separator> separators = {
        {"none", Separator::None}, {"space", Separator::Space}, {"equals", Separator::Equals}, {"colons", Separator::Colons}};
    const std::map<std::string, ShownI> where = {{"none", ShownI::None}, {"result", ShownI::Result}, {"field", ShownI::Field}};
    for (std::size_t k = 0; k < table.size(); ++k) {
        const nlohmann::json& j = json["rows"][k];
        const LineRow& row = table[k];
        EXPECT_EQ(j["run_order"], row.run_order);
        EXPECT_EQ(j["group"], group_name(row.group));
        // JSON null stands for the compiled -1. Null is tested first because get<int>() throws on
        // it.
        EXPECT_EQ(j["code"].is_null() ? -1 : j["code"].get<int>(), row.code) << row.run_order;
        EXPECT_EQ(j["label"], row.label);
        EXPECT_EQ(j["call"], row.call);
        EXPECT_EQ(j["results"], row.results);
        EXPECT_EQ(separators.at(j["separator"]), row.separator) << row.run_order;
        EXPECT_EQ(where.at(j["i"]["where"]), row.i_shown) << row.run_order;
        EXPECT_EQ(j["i"]["base"], row.i_base) << row.run_order;
        // Null must match an empty optional and 0 must match a present 0, so the two cases stay
        // distinct.
        EXPECT_EQ(j["sets_i"].is_null() ? std::nullopt : std::optional<long long>(j["sets_i"].get<long long>()),
                  row.sets_i) << row.run_order;
        // The pairs hold the names as const char*, which gives both the same type, as the braced
        // list requires, although the literals differ in length.
        for (const auto& [name, v] : {std::pair{"posix", &row.posix}, std::pair{"strict", &row.strict}}) {
            EXPECT_EQ(j[name]["standard"], standard_name(v->standard)) << row.run_order;
            EXPECT_EQ(j[name]["expected"], v->expected) << row.run_order;
            EXPECT_EQ(j[name]["clause"], v->clause) << row.run_order;
        }
    }
}

// Tallies the rows by the standard their verdict has under the given reading. A standard that no
// row has gets no entry, not a zero, so the expected maps must leave it out.
std::map<Standard, int> verdict_counts(Reading reading)
{
    std::map<Standard, int> counts;
    for (const LineRow& row : line_table())
        ++counts[row.verdict(reading).standard];
    return counts;
}

TEST(LineTable, VerdictCountsUnderEachReading)
{
    // Each map's counts add up to the same 350 rows: 86 + 128 + 128 + 8 here, and 79 + 256 + 15
    // for strict C, where no row is Unspecified.
    const std::map<Standard, int> posix = {
        {Standard::Fixed, 86}, {Standard::Unspecified, 128}, {Standard::Locale, 128}, {Standard::Undefined, 8}};
    const std::map<Standard, int> strict = {{Standard::Fixed, 79}, {Standard::Locale, 256}, {Standard::Undefined, 15}};
    EXPECT_EQ(verdict_counts(Reading::Posix), posix);
    EXPECT_EQ(verdict_counts(Reading::StrictC), strict);
}

// The sweep calls the predicates with every code once, in order, and only there.
TEST(LineTable, ClassificationRowsCoverEveryCodeInOrder)
{
    // The code the next classification row must have. Other rows do not advance it.
    int next = 0;
    for (const LineRow& row : line_table()) {
        if (row.group != Group::Classification) {
            EXPECT_EQ(row.code, -1) << row.run_order;
            continue;
        }
        EXPECT_EQ(row.code, next++) << row.run_order;
        // Holds in both directions: 0x7f must not be Locale under the POSIX reading, and 0x80 must
        // be.
        EXPECT_EQ(row.posix.standard == Standard::Locale, row.code >= 0x80) << row.run_order;
    }
    // Catches codes missing at the end: rows stopping at 254 would pass every check in the loop
    // but leave 255 here.
    EXPECT_EQ(next, 256);
}

// The predicates the judgement reads out of a classification line are that line's result fields, in order.
TEST(LineTable, PredicatesAreTheClassificationRowsResultFields)
{
    // Built as "a:value b:value", with a space before each predicate but the first, so order and
    // spacing must match exactly.
    std::string fields;
    for (const char* predicate : kPredicates)
        fields += std::string(fields.empty() ? "" : " ") + predicate + ":value";
    for (const LineRow& row : line_table()) {
        if (row.group == Group::Classification) {
            EXPECT_EQ(row.results, fields) << row.run_order;
        }
    }
}

// A fixed line is its label, the row's separator and the result: the separator column and the
// expected text agree.
TEST(LineTable, SeparatorIsWhatFixedLinesHoldAfterTheLabel)
{
    // Collects the separators met on fixed rows, so that the final check can show no case of the
    // switch went unexercised.
    std::set<Separator> seen;
    for (const LineRow& row : line_table()) {
        const Verdict& v = row.posix;
        if (v.standard != Standard::Fixed)
            continue;
        seen.insert(row.separator);
        // Must stop the test on a mismatch: substr() below throws if the expected text is shorter
        // than the label.
        ASSERT_EQ(v.expected.compare(0, row.label.size(), row.label), 0) << row.run_order;
        const std::string after(v.expected.substr(row.label.size()));
        switch (row.separator) {
        case Separator::None:
            // The empty test comes first so that after[0] is read only when there is a character.
            // A label that is the whole line is accepted.
            EXPECT_TRUE(after.empty() || (after[0] != ' ' && after[0] != ':')) << row.run_order << ": " << v.expected;
            break;
        case Separator::Space:
            // substr() shortens its result when too little text is left, so a line ending at its
            // label compares unequal instead of being read past its end.
            EXPECT_EQ(after.substr(0, 1), " ") << row.run_order;
            break;
        case Separator::Equals:
            EXPECT_EQ(after.substr(0, 3), " = ") << row.run_order;
            break;
        case Separator::Colons:
            // Looks at the end of the whole line, not at what directly follows the label as the
            // other cases do.
            EXPECT_EQ(v.expected.back(), ':') << row.run_order;
            break;
        case Separator::Arrow:
            ADD_FAILURE() << row.run_order << ": the first probe writes no ' => '";
            break;
        }
    }
    // Four, because Arrow fails the test above. None, Space, Equals and Colons must each occur on
    // at least one fixed row.
    EXPECT_EQ(seen.size(), 4u) << "every separator is used by a fixed line";
}

}  // namespace
