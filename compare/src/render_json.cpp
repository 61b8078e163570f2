// JSON output: every row with each library's line restored byte for byte.
#include "render.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

namespace libc_compare {

void render_json(std::ostream& out, const Comparison& c)
{
    using nlohmann::json;
    json doc;
    bool ignored;
    doc["libraries"] = json::array();
    json libraries_latin1 = json::array();
    bool any_library_latin1 = false;
    for (const std::string& name : c.libraries) {
        bool mapped = false;
        doc["libraries"].push_back(to_json_text(name, mapped));
        libraries_latin1.push_back(mapped);
        any_library_latin1 = any_library_latin1 || mapped;
    }
    // Like "latin1" on a row: only present when some name was mapped byte by byte.
    if (any_library_latin1)
        doc["libraries_latin1"] = std::move(libraries_latin1);
    doc["ends_with_newline"] = c.ends_with_newline;
    doc["differing_rows"] = c.differing_rows();
    json rows = json::array();
    for (const Row& row : c.rows) {
        json values = json::array();
        json latin1 = json::array();
        bool any_latin1 = false;
        for (const std::optional<std::string>& value : row.values) {
            bool mapped = false;
            values.push_back(value ? json(to_json_text(*value, mapped)) : json(nullptr));
            latin1.push_back(mapped);
            any_latin1 = any_latin1 || mapped;
        }
        json entry = {{"group", group_name(row.group)},
                      {"label", to_json_text(row.label, ignored)},
                      {"differs", row.differs},
                      {"values", std::move(values)}};
        // Only present when needed: which values were mapped byte by byte.
        if (any_latin1)
            entry["latin1"] = std::move(latin1);
        rows.push_back(std::move(entry));
    }
    doc["rows"] = std::move(rows);
    out << doc.dump(2) << '\n';
}

}  // namespace libc_compare
