// Build facts from a matrix run's NAME.json, bounded in size and depth, as labelled fields for the HTML page.
#include "library_facts.h"
#include "sha256.h"

#include "library_record.h"
#include "text_encoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace libc_compare {

namespace {

using nlohmann::json;

// The file's bytes, at most kMaxFactsBytes; false with `problem` set when it cannot be read or is larger.
bool read_bounded(const std::string& path, std::string& bytes, std::string& problem)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asked of the open descriptor rather than the path, so the file checked is the file read. A
    // directory opens read-only without error and is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
        close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal can interrupt read() before it delivers a byte; that is no failure, so the read
        // is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        // Tested before appending, so `bytes` never passes the limit while a file of exactly
        // kMaxFactsBytes is accepted. Counting what was read, not st_size, also bounds a file that
        // grows meanwhile.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxFactsBytes) {
            problem = "larger than " + std::to_string(kMaxFactsBytes >> 20) + " MB";
            close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

// Parses the text, refusing nesting deeper than kMaxFactsDepth: deeper values are dropped as
// they are read (the parser keeps no recursion of its own), and the file then refused.
std::optional<json> parse_bounded(const std::string& text, std::string& problem)
{
    bool too_deep = false;
    // Returning false makes the parser discard the value. The flag stays set, so everything after
    // the first value that is too deep is dropped as well, while the syntax is still checked to
    // the end: a later syntax error is reported instead of the depth.
    json::parser_callback_t bound = [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxFactsDepth)
            too_deep = true;
        return !too_deep;
    };
    json doc;
    try {
        doc = json::parse(text, bound);
    } catch (const json::parse_error& e) {
        // nlohmann counts bytes from 1, and the end of the input as one past the last.
        problem = e.byte > text.size() ? "not JSON (it ends early)" : "not JSON (at byte " + std::to_string(e.byte) + ")";
        return std::nullopt;
    }
    // Must come before the type check: once the flag is set the outermost value is discarded too,
    // and the document would be reported as not being an object.
    if (too_deep) {
        problem = "nested deeper than " + std::to_string(kMaxFactsDepth) + " levels";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        problem = std::string("not a JSON object but ") + doc.type_name();
        return std::nullopt;
    }
    // An integer is required, so 1.0 and "1" are refused like 2, with the value found quoted in
    // the message; only a missing key gives "no schema_version".
    const json* version = doc.contains("schema_version") ? &doc["schema_version"] : nullptr;
    if (!version || !version->is_number_integer() || *version != 1) {
        problem = version ? "schema_version " + version->dump() + ", where 1 is read" : "no schema_version";
        return std::nullopt;
    }
    return doc;
}

// Turns the record into label and text pairs in the order they are pushed here. Relies on
// parse_bounded() having let through nothing but an object.
LibraryFacts fields_of(const json& doc)
{
    LibraryFacts facts;
    // Strings lose their JSON quotes and array elements are joined by spaces, so ["run", "-L", 3]
    // becomes "run -L 3"; other values keep their JSON text.
    auto text = [](const json& v) -> std::string {
        if (v.is_string())
            return v.get<std::string>();
        if (v.is_null())
            return "";
        if (v.is_array()) {
            std::string joined;
            for (const auto& e : v)
                joined += (joined.empty() ? "" : " ") + (e.is_string() ? e.get<std::string>() : e.dump());
            return joined;
        }
        return v.dump();
    };
    // Missing, null and empty values give no field, but false and 0 do, since their text is not
    // empty.
    auto add = [&](const char* label, const json* v) {
        if (v && !v->is_null() && !text(*v).empty())
            facts.fields.emplace_back(label, text(*v));
    };
    // Follows the keys down from the root and gives nullptr at the first that is missing or whose
    // parent is no object. contains() has to come first, because operator[] on a const json must
    // not be given a missing key. The pointer is into `doc`.
    auto at = [&](std::initializer_list<const char*> keys) -> const json* {
        const json* v = &doc;
        for (const char* key : keys) {
            if (!v->is_object() || !v->contains(key))
                return nullptr;
            v = &(*v)[key];
        }
        return v;
    };
    // A status of "ok" is not shown. A status "failed" whose failure has the problem "no compiler"
    // reads "failed: no compiler"; with no failure recorded, nothing follows the colon.
    if (const json* status = at({"status"}); status && status->is_string() && *status != "ok")
        facts.fields.emplace_back("status", text(*status) + ": " + text(doc.value("failure", json::object())
                                                                             .value("problem", json())));
    add("version", at({"version"}));
    add("architecture", at({"target", "architecture"}));
    add("word size", at({"target", "word_size"}));
    add("linkage", at({"linkage"}));
    add("held to Annex F", at({"annex_f"}));
    // The emulator is either an object, split into three fields, or a plain value shown whole. A
    // missing one takes the second branch too, where add() ignores the nullptr.
    if (const json* emulator = at({"emulator"}); emulator && emulator->is_object()) {
        add("emulator", at({"emulator", "command"}));
        add("machine", at({"emulator", "machine"}));
        add("emulator version", at({"emulator", "version"}));
    } else {
        add("emulator", emulator);
    }
    add("compiler", at({"compiler", "cxx", "version_line"}));
    add("probe source", at({"run", "source_revision"}));
    if (const json* routines = at({"routines"}); routines && routines->is_object())
        for (const auto& [routine, origin] : routines->items()) {
            // In order of preference: the first key holding a string gives the routine's one
            // field, and a routine with none gets no field. With "defined_in" "libc.a" and
            // "member" "printf.o" the text is "libc.a(printf.o)".
            const char* keys[] = {"bound_at_run_time_to", "defined_in", "import", "symbol"};
            for (const char* key : keys)
                if (origin.is_object() && origin.contains(key) && origin[key].is_string()) {
                    std::string where = origin[key].get<std::string>();
                    if (origin.contains("member") && origin["member"].is_string())
                        where += "(" + origin["member"].get<std::string>() + ")";
                    facts.fields.emplace_back(routine, where);
                    break;
                }
        }
    return facts;
}

// A size in bytes: a non-negative integer; anything else (null, another type) is not known.
std::optional<long long> bytes_of(const json& v)
{
    // An unsigned number too large for long long turns negative in the conversion and so counts as
    // not known.
    if (v.is_number_integer() && v.get<long long>() >= 0)
        return v.get<long long>();
    return std::nullopt;
}

// `size` of the record (the first probe's) or of its `extended` block; nullopt where it is not an object.
std::optional<ProbeSize> size_of(const json& doc, Probe probe)
{
    const json* holder = &doc;
    if (probe == Probe::Extended) {
        // Without an `extended` block there is no size at all: the first probe's must not stand in
        // for it.
        const auto extended = doc.find("extended");
        if (extended == doc.end() || !extended->is_object())
            return std::nullopt;
        holder = &*extended;
    }
    const auto found = holder->find("size");
    if (found == holder->end() || !found->is_object())
        return std::nullopt;
    const json& size = *found;
    ProbeSize s;
    // A missing key and an unusable value both give nullopt, so one bad size does not cost the
    // others.
    auto field = [&](const char* key) { return size.contains(key) ? bytes_of(size[key]) : std::nullopt; };
    s.text = field("text");
    s.data = field("data");
    s.bss = field("bss");
    s.c_library_text = field("c_library_text");
    // A routine whose size is not known is still listed, with nullopt for its size.
    if (size.contains("routines") && size["routines"].is_object())
        for (const auto& [routine, value] : size["routines"].items())
            s.routines.emplace_back(routine, bytes_of(value));
    return s;
}

}  // namespace

namespace {

// The record beside a transcript, read and parsed within the bounds; nullopt when there is none, and
// then `problem` is empty, or when it is not what the matrix writes, and then `problem` says why.
std::optional<json> read_record(const std::string& transcript_path, std::string& path, std::string& problem)
{
    // Cleared first because callers tell "no record" from "unusable record" by whether it is
    // empty.
    problem.clear();
    const std::optional<std::string> record = record_path_for(transcript_path);
    if (!record)
        return std::nullopt;
    path = *record;
    std::error_code ec;
    // symlink_status() looks at the link itself, so a dangling link counts as present and
    // read_bounded() reports why it cannot be opened, instead of the record passing as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    std::string bytes;
    if (!read_bounded(path, bytes, problem))
        return std::nullopt;
    return parse_bounded(bytes, problem);
}

}  // namespace

// The fields come from the whole record whichever the probe; only the size depends on it. A record
// that yields neither gives nullopt without a warning.
std::optional<LibraryFacts> load_facts(const std::string& transcript_path, Probe probe, std::string& warning)
{
    warning.clear();
    std::string path, problem;
    const std::optional<json> doc = read_record(transcript_path, path, problem);
    if (!doc) {
        if (!problem.empty())
            warning = escape_visible(path) + ": " + problem + "; its build facts are left out of the report";
        return std::nullopt;
    }
    LibraryFacts facts = fields_of(*doc);
    facts.size = size_of(*doc, probe);
    if (facts.fields.empty() && !facts.size)
        return std::nullopt;
    return facts;
}

// Needs t.lines filled beforehand, since the unstable line numbers are checked against its size.
void apply_record(Transcript& t, const std::string& transcript_path, Probe probe, std::string& warning)
{
    warning.clear();
    std::string path, problem;
    const std::optional<json> doc = read_record(transcript_path, path, problem);
    // An unusable record leaves `t` as it was and `warning` empty; load_facts() is what reports
    // the problem.
    if (!doc)
        return;
    // Read from the top level for both probes, before the `extended` block is looked for, so a
    // record without that block still sets the width. The range is tested before the conversion to
    // int; outside 8 to 64, t.int_bits keeps its value.
    if (const auto bits = doc->find("int_bits");
        bits != doc->end() && bits->is_number_integer() && *bits >= 8 && *bits <= 64)
        t.int_bits = bits->get<int>();
    const json* block = &*doc;
    if (probe == Probe::Extended) {
        const auto extended = doc->find("extended");
        if (extended == doc->end() || !extended->is_object())
            return;
        block = &*extended;
    }
    // Inverts the record's map: {"a.c": ["f", "g"]} gives f and g the source a.c. A routine listed
    // under two files keeps the one assigned last.
    if (const auto sources = block->find("routine_sources"); sources != block->end() && sources->is_object())
        for (const auto& [file, routines] : sources->items())
            if (routines.is_array())
                for (const json& routine : routines)
                    if (routine.is_string())
                        t.routine_sources[routine.get<std::string>()] = file;
    // Only the file name is kept, "/opt/lib/libc.so" becoming "libc.so", unlike the fuller text
    // fields_of() shows.
    if (const auto routines = block->find("routines"); routines != block->end() && routines->is_object())
        for (const auto& [routine, origin] : routines->items())
            if (origin.is_object() && origin.contains("defined_in") && origin["defined_in"].is_string())
                t.routine_links[routine] =
                    std::filesystem::path(origin["defined_in"].get<std::string>()).filename().string();
    // Line numbers of another transcript would mark the wrong lines: the record's unstable lines
    // apply only where its transcript's digest is that of the transcript beside it.
    const auto unstable = block->find("unstable");
    // With no unstable lines there is nothing to mark wrongly, so the transcript is not hashed.
    if (unstable != block->end() && unstable->is_array() && !unstable->empty()) {
        const auto described = block->find("transcript");
        const json stated = described != block->end() && described->is_object() ? described->value("sha256", json())
                                                                                : json();
        // A record that states no digest is refused like one whose digest differs.
        if (!stated.is_string() || file_sha256(transcript_path) != stated.get<std::string>()) {
            warning = escape_visible(path) + ": its " + (probe == Probe::Extended ? "extended." : "") +
                      "transcript.sha256 is not that of " + escape_visible(transcript_path) +
                      " (a record of another run); its unstable lines are left out";
            // The int width, sources and links set above stay in place.
            return;
        }
    }
    if (unstable != block->end() && unstable->is_array())
        for (const json& entry : *unstable) {
            if (!entry.is_object())
                continue;
            const auto line = entry.find("line");
            const auto runs = entry.find("runs");
            // Each type is tested before its value is read. With five lines in the transcript, 1
            // to 5 are accepted; other entries are skipped one by one, leaving the rest in use.
            if (line == entry.end() || !line->is_number_integer() || line->get<long long>() < 1 ||
                line->get<long long>() > static_cast<long long>(t.lines.size()) ||
                runs == entry.end() || !runs->is_array() || runs->size() != 2 || !(*runs)[0].is_string() ||
                !(*runs)[1].is_string())
                continue;
            t.unstable.push_back({line->get<std::size_t>() - 1, {(*runs)[0].get<std::string>(), (*runs)[1].get<std::string>()}});
        }
    std::sort(t.unstable.begin(), t.unstable.end(),
              [](const UnstableLine& a, const UnstableLine& b) { return a.line < b.line; });
    // unique() drops only neighbouring duplicates, so it depends on the sort above; one entry
    // stays per line.
    t.unstable.erase(std::unique(t.unstable.begin(), t.unstable.end(),
                                 [](const UnstableLine& a, const UnstableLine& b) { return a.line == b.line; }),
                     t.unstable.end());
}

// True only for a JSON true at the top level of a usable record. A missing or unreadable record, a
// missing key and the string "true" all give false, and the reason is not passed on.
bool record_holds_annex_f(const std::string& transcript_path)
{
    std::string path, problem;
    const std::optional<json> doc = read_record(transcript_path, path, problem);
    if (!doc)
        return false;
    const auto found = doc->find("annex_f");
    return found != doc->end() && found->is_boolean() && found->get<bool>();
}

}  // namespace libc_compare
