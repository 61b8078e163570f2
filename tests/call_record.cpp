// Reads the stand-ins' call record and writes each line's calls as C, in the line table's form.
#include "call_record.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "probe_runner.h"

namespace {

// Turns a text log of library calls back into C statements, one string for each printf together
// with the calls that led up to it. Parsing comes first: each log line is split into tokens, which
// a cursor reads in the field order of the routine named first, and any mismatch throws.
// Rebuilding then collects calls until a printf closes the line, and uses that printf's format and
// arguments to name the cells and values of the calls before it. A small memory passes from line
// to line, so the lines have to be rebuilt in run order.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Only lower-case digits are accepted; an upper-case one gives -1, which the caller reports as
    // a bad escape.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// The vectors words and quoted grow together, one entry for each token. The flag lets a reader
// tell the bare word null from a text whose content is "null", since the quotes themselves are
// dropped.
record_tokens split_record(const std::string &line)
{
    record_tokens t;
    size_t k = 0;
    while (k < line.size()) {
        if (line[k] == ' ') {
            k++;
            continue;
        }
        if (line[k] != '"') {
            // At the end of the line find returns npos; substr clamps the huge length that
            // results, but k has to be set to the size by hand.
            size_t end = line.find(' ', k);
            t.words.push_back(line.substr(k, end - k));
            t.quoted.push_back(false);
            k = end == std::string::npos ? line.size() : end;
            continue;
        }
        std::string text;
        // Starts past the opening quote and leaves k on the closing one, which the k++ after the
        // loop steps over. An empty pair of quotes still yields a token, an empty one marked as
        // quoted.
        for (k++;; k++) {
            if (k >= line.size())
                throw std::runtime_error("unterminated text");
            if (line[k] == '"')
                break;
            if (line[k] != '\\') {
                text += line[k];
                continue;
            }
            if (++k >= line.size())
                throw std::runtime_error("unterminated escape");
            if (line[k] == 'n') {
                text += '\n';
            } else if (line[k] == 'x') {
                // Each digit is bounds-checked before it is read, and a missing one counts as a
                // bad one. For \x41 the digits 4 and 1 give 4 * 16 + 1 = 65.
                int high = k + 1 < line.size() ? hex_value(line[k + 1]) : -1;
                int low = k + 2 < line.size() ? hex_value(line[k + 2]) : -1;
                if (high < 0 || low < 0)
                    throw std::runtime_error("bad \\x escape");
                text += static_cast<char>(high * 16 + low);
                // Moves to the second digit; the loop's own k++ then goes past it.
                k += 2;
            } else {
                // Any other escaped character stands for itself, which is how a quote or a
                // backslash gets into a text.
                text += line[k];
            }
        }
        t.words.push_back(text);
        t.quoted.push_back(true);
        k++;
    }
    return t;
}

namespace {

// A cursor over one line's tokens. It holds a reference, so the tokens must outlive it. Each read
// checks both that a token is left and that it is of the wanted kind before moving on, so a failed
// read throws without consuming anything.
struct reader {
    const record_tokens &t;
    size_t next = 1;  // after the routine's name

    bool more() const { return next < t.words.size(); }
    std::string word()
    {
        if (!more() || t.quoted[next])
            throw std::runtime_error("a word is missing");
        return t.words[next++];
    }
    std::string text()
    {
        if (!more() || !t.quoted[next])
            throw std::runtime_error("a quoted text is missing");
        return t.words[next++];
    }
    long long number()
    {
        std::string w = word();
        size_t used = 0;
        long long value = 0;
        try {
            value = std::stoll(w, &used, 10);
        } catch (const std::exception &) {
            // Text that is no number and a value out of range both end up here; a zero count then
            // fails the length check below, so they share its message.
            used = 0;
        }
        // stoll stops quietly at the first character it cannot use. For "12x" it reports 2 used
        // out of 3, and the word is refused.
        if (used != w.size() || w.empty())
            throw std::runtime_error("'" + w + "' is not a number");
        return value;
    }
};

// Reads the fields in the fixed order the record uses for each routine. An unknown routine, a
// missing field or a left-over one throws, so a call is returned only when its whole line was
// understood.
recorded_call parse_one(const std::string &line)
{
    record_tokens t = split_record(line);
    if (t.words.empty() || t.quoted[0])
        throw std::runtime_error("no routine named");
    recorded_call call;
    call.routine = t.words[0];
    reader r{t};
    if (call.routine == "isdigit" || call.routine == "iscntrl" || call.routine == "isprint") {
        call.code = r.number();
        call.result = r.number();
    } else if (call.routine == "atoi") {
        call.text = r.text();
        call.result = r.number();
    } else if (call.routine == "strcpy") {
        call.address = r.word();
        call.text = r.text();
    } else if (call.routine == "sscanf") {
        call.address = r.word();
        call.text = r.text();
        call.format = r.text();
        call.result = r.number();
        // sscanf's targets have no count in the record: every word left on the line is one.
        while (r.more())
            call.targets.push_back(r.word());
    } else if (call.routine == "printf") {
        call.format = r.text();
        while (r.more()) {
            printf_argument argument;
            std::string kind = r.word();
            if (kind == "d") {
                argument.kind = 'd';
                argument.value = r.number();
            } else if (kind == "s") {
                argument.kind = 's';
                argument.address = r.word();
                // Peeks at the token without consuming it, because text() would throw on a bare
                // word. Only an unquoted null marks a null pointer; a quoted "null" is an ordinary
                // text.
                if (r.more() && !t.quoted[r.next] && t.words[r.next] == "null") {
                    r.next++;
                    argument.null = true;
                } else {
                    argument.text = r.text();
                }
            } else if (kind == "p") {
                argument.kind = 'p';
                argument.address = r.word();
            } else {
                throw std::runtime_error("the stand-in could not read an argument ('" + kind + "')");
            }
            call.arguments.push_back(argument);
        }
    } else {
        throw std::runtime_error("unknown routine '" + call.routine + "'");
    }
    // Catches surplus fields of the fixed-length routines; the loops for sscanf and printf have
    // already read to the end of the line.
    if (r.more())
        throw std::runtime_error("more fields than " + call.routine + " records");
    return call;
}

// ---- Writing the calls as the table does.

bool is_predicate(const std::string &routine)
{
    return routine == "isdigit" || routine == "iscntrl" || routine == "isprint";
}

// Writes at least two digits, so 5 becomes 0x05 and 127 becomes 0x7f. A negative code is widened
// to 64 bits first: -1 gives sixteen f digits, which still fit the buffer.
std::string hex_code(long long code)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%02llx", static_cast<unsigned long long>(code));
    return text;
}

// What stays known from one line to the next.
struct run_memory {
    std::map<char, std::string> cell_address;  // 'i' and 'c': the address of the first scan target of each
    std::optional<long long> shown_i;          // the value the last scan or radix line showed for i
};

// The cell a scan stores into: an integer conversion into i, %c into c, each always at the
// same address; a target elsewhere is written as its address, so it cannot match the table.
std::string scan_target(char kind, const std::string &address, const std::map<std::string, std::string> &names,
                        run_memory &memory)
{
    // A text target takes the name of the printf field that shows the same address; with no such
    // field its address is written out.
    if (kind == 's' || kind == '[') {
        auto named = names.find(address);
        return named != names.end() ? named->second : "(char *)" + address;
    }
    char cell = kind == 'c' ? 'c' : 'i';
    // emplace leaves an existing entry alone and returns it, so the first target seen for a cell
    // is recorded and matches itself, and later ones are compared with it.
    auto known = memory.cell_address.emplace(cell, address).first;
    return known->second == address ? std::string("&") + cell : "(void *)" + address;
}

// Expects a non-empty list whose last call is the printf. Names, scan targets and argument texts
// are worked out first, and the statements after them, because an earlier call's wording (such as
// the variable it is assigned to) depends on what the printf shows.
std::string rebuild_line(const std::vector<const recorded_call *> &calls, Group group, run_memory &memory)
{
    const recorded_call &print = *calls.back();
    std::vector<format_piece> conversions;
    for (const format_piece &piece : format_pieces(print.format))
        if (piece.conversion)
            conversions.push_back(piece);
    // An argument beyond the last conversion gets an empty field name instead of an out-of-range
    // read.
    auto field_of = [&](size_t k) { return k < conversions.size() ? conversions[k].field : std::string(); };

    // A line's texts are named by the printf fields that show them ("s=%s" shows the cell s).
    std::map<std::string, std::string> names;
    // Has to run before the scan targets are named, since scan_target looks addresses up here. If
    // two fields show one address, emplace keeps the first.
    for (size_t k = 0; k < print.arguments.size(); k++)
        if (print.arguments[k].kind == 's' && !field_of(k).empty())
            names.emplace(print.arguments[k].address, field_of(k));

    const recorded_call *scan = nullptr;
    std::map<long long, std::string> predicate_results;
    for (const recorded_call *call : calls) {
        if (call->routine == "sscanf" && !scan)
            scan = call;
        // Keyed by result, so that a printed number can be traced back to the call that returned
        // it.
        if (is_predicate(call->routine))
            predicate_results.emplace(call->result, call->routine + "(" + hex_code(call->code) + ")");
    }
    std::string scanned_cell;  // the cell a line's integer scan stores into, as its target names it
    std::vector<std::string> scan_targets;
    if (scan) {
        size_t target = 0;
        // Walks the format and the recorded targets side by side. A suppressed conversion takes no
        // argument, so it must not advance the target index, or the later targets would pair with
        // the wrong conversions.
        for (const format_piece &piece : format_pieces(scan->format)) {
            if (!piece.conversion || piece.suppressed)
                continue;
            std::string address = target < scan->targets.size() ? scan->targets[target] : "(missing)";
            target++;
            scan_targets.push_back(scan_target(piece.kind, address, names, memory));
            // Only a target written as a cell counts, not one written as a cast address; substr
            // drops the & and turns "&i" into "i".
            if (piece.kind != 's' && piece.kind != '[' && piece.kind != 'c' && scan_targets.back()[0] == '&')
                scanned_cell = scan_targets.back().substr(1);
        }
        // Targets beyond the format's conversions are still written, so a surplus argument shows
        // in the line.
        for (; target < scan->targets.size(); target++)
            scan_targets.push_back("(void *)" + scan->targets[target]);
    }

    // printf's arguments: in a line that scans, the cells (by field, or the scanned cell);
    // otherwise what each value is: a predicate's answer, atoi's result (stored in i), a literal.
    std::vector<std::string> shown;
    std::optional<long long> shown_i;
    std::string sscanf_stored_in, atoi_stored_in;
    const recorded_call *parse = nullptr;
    for (const recorded_call *call : calls)
        if (call->routine == "atoi")
            parse = call;
    for (size_t k = 0; k < print.arguments.size(); k++) {
        const printf_argument &argument = print.arguments[k];
        std::string field = field_of(k);
        if (argument.kind == 's') {
            shown.push_back(!field.empty() ? field : argument.null ? "NULL" : c_literal(argument.text));
        } else if (argument.kind == 'p') {
            shown.push_back("(void *)" + argument.address);
        } else if (scan && (!field.empty() || !scanned_cell.empty())) {
            // The field name in the printf comes first; without one, the number is taken to be the
            // cell the scan stored into.
            std::string cell = !field.empty() ? field : scanned_cell;
            shown.push_back(cell);
            // The first number equal to the scan's result names the variable that receives it. In
            // a line showing n=1 and then i=1, both match, but n was taken first and stays.
            if (argument.value == scan->result && sscanf_stored_in.empty())
                sscanf_stored_in = cell;
            if (cell == "i")
                shown_i = argument.value;
        } else if (predicate_results.count(argument.value)) {
            // Tried before atoi's result and before a plain literal, so where a value fits several
            // of these, the predicate call is what gets written.
            shown.push_back(predicate_results[argument.value]);
        } else if (parse && argument.value == parse->result) {
            shown.push_back("i");
            atoi_stored_in = "i";
        } else {
            shown.push_back(group == Group::Classification ? hex_code(argument.value) : std::to_string(argument.value));
        }
    }

    std::vector<std::string> statements;
    // The stand-ins store nothing in i, so a change in the i a scan line shows is the probe's own assignment.
    if (shown_i && (group == Group::Scans || group == Group::Radix)) {
        // Needs an earlier value to compare with, so the first line showing i adds nothing. If 123
        // was shown before and 0 is shown now, "i = 0" is written ahead of the line's calls.
        if (memory.shown_i && *memory.shown_i != *shown_i)
            statements.push_back("i = " + std::to_string(*shown_i));
        memory.shown_i = shown_i;
    }
    for (const recorded_call *call : calls) {
        const std::string &routine = call->routine;
        if (call == &print) {
            std::string text = "printf(" + c_literal(print.format);
            for (const std::string &argument : shown)
                text += ", " + argument;
            statements.push_back(text + ")");
        } else if (is_predicate(routine)) {
            // A predicate whose answer the printf shows is already written inside the printf's
            // arguments; it gets a statement of its own only when it is not shown there.
            bool shown_by_printf = false;
            for (const std::string &argument : shown)
                shown_by_printf |= argument == predicate_results[call->result];
            if (!shown_by_printf)
                statements.push_back(routine + "(" + hex_code(call->code) + ")");
        } else if (routine == "atoi") {
            std::string text = "atoi(" + c_literal(call->text) + ")";
            // Only the last atoi of the line can be written as an assignment, and only when the
            // printf showed its result.
            statements.push_back(call == parse && !atoi_stored_in.empty() ? atoi_stored_in + " = " + text : text);
        } else if (routine == "strcpy") {
            auto named = names.find(call->address);
            std::string destination = named != names.end() ? named->second : "(char *)" + call->address;
            statements.push_back("strcpy(" + destination + ", " + c_literal(call->text) + ")");
        } else if (routine == "sscanf") {
            // The source is written as a cell name when the printf shows that address, and as the
            // literal text otherwise.
            auto named = names.find(call->address);
            std::string text = "sscanf(" + (named != names.end() ? named->second : c_literal(call->text)) + ", " +
                               c_literal(call->format);
            if (call == scan) {
                for (const std::string &target : scan_targets)
                    text += ", " + target;
            } else {
                for (const std::string &target : call->targets)
                    text += ", (void *)" + target;
            }
            text += ")";
            statements.push_back(call == scan && !sscanf_stored_in.empty() ? sscanf_stored_in + " = " + text : text);
        }
    }
    std::string text;
    for (const std::string &statement : statements)
        text += (text.empty() ? "" : "; ") + statement;
    return text;
}

}  // namespace

// Stops at the first line that cannot be read and rethrows with its number, counted from 1, and
// its content, as the inner message names only the field at fault.
std::vector<recorded_call> parse_call_record(const std::string &log)
{
    std::vector<recorded_call> calls;
    size_t number = 0;
    for (const std::string &line : split_lines(log)) {
        number++;
        try {
            calls.push_back(parse_one(line));
        } catch (const std::exception &e) {
            throw std::runtime_error("call record, line " + std::to_string(number) + " '" + line + "': " + e.what());
        }
    }
    return calls;
}

// Cuts the calls into lines, each ending at a printf. The n-th line takes the n-th entry of
// groups, and lines beyond its end fall under Group::Other. The memory lives for one run of this
// function, so what is known about cells starts afresh on the next.
std::vector<std::string> rebuild_calls(const std::vector<recorded_call> &calls, const std::vector<Group> &groups)
{
    std::vector<std::string> lines;
    // Points into the caller's vector, which is why the loop below takes each call by reference;
    // pointers to loop copies would dangle.
    std::vector<const recorded_call *> pending;
    run_memory memory;
    for (const recorded_call &call : calls) {
        pending.push_back(&call);
        if (call.routine != "printf")
            continue;
        Group group = lines.size() < groups.size() ? groups[lines.size()] : Group::Other;
        lines.push_back(rebuild_line(pending, group, memory));
        pending.clear();
    }
    // Calls that no printf follows become one extra line listing their routines, so they show up
    // in the result instead of being dropped.
    if (!pending.empty()) {
        std::string text = "(calls after the last printf:";
        for (const recorded_call *call : pending)
            text += " " + call->routine;
        lines.push_back(text + ")");
    }
    return lines;
}
