// Which probe wrote each transcript, from its first line; one probe and one table version per comparison.
#include "probe.h"

#include "text_encoding.h"

#include <filesystem>

namespace libc_compare {

namespace {

// The size test is strict, so a text that is nothing but the suffix gives false, and
// column_name_for never cuts a base name down to an empty one. It also keeps the subtraction from
// wrapping when the text is shorter than the suffix.
bool ends_with(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + escape_visible(name);
    return text;
}

}  // namespace

std::string_view program_name(Probe probe)
{
    return probe == Probe::Extended ? kExtendedHeader : std::string_view("libc-probe");
}

ProbeOf probe_of(const Transcript& t)
{
    ProbeOf of;
    if (t.lines.empty()) {
        of.known = false;
        return of;
    }
    const std::string_view first = t.lines.front();
    // A line shorter than the header compares unequal here. The header must also end the line or
    // be followed by a space, so "libc-probe-extendedX 3" still counts as the first probe's.
    if (first.compare(0, kExtendedHeader.size(), kExtendedHeader) != 0 ||
        (first.size() > kExtendedHeader.size() && first[kExtendedHeader.size()] != ' '))
        return of;
    of.probe = Probe::Extended;
    // Skips the header and the space after it. A line that is the header alone has 19 characters,
    // and the min keeps substr from starting at 20, which would throw; the number is then empty.
    const std::string number(first.substr(std::min(first.size(), kExtendedHeader.size() + 1)));
    // Digits only, and at most nine of them, so stoll can neither throw nor overflow.
    // "libc-probe-extended 12" gives 12; a sign, a trailing space or a tenth digit leaves the
    // version unset, which common_probe refuses.
    if (!number.empty() && number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos)
        of.version = std::stoll(number);
    return of;
}

Probe common_probe(const std::vector<Transcript>& transcripts, const std::vector<std::string>& names)
{
    std::vector<std::string> first, extended;
    const int version = extended_table_version();
    for (std::size_t k = 0; k < transcripts.size(); ++k) {
        const ProbeOf of = probe_of(transcripts[k]);
        const std::string& name = k < names.size() ? names[k] : transcripts[k].name;
        // An empty transcript fits either probe, so it has no say; when all are empty, the result
        // is Probe::First.
        if (!of.known)
            continue;
        if (of.probe == Probe::First) {
            first.push_back(name);
            continue;
        }
        extended.push_back(name);
        // The version checks run inside the loop, so a bad header is reported before any mix of
        // probes is.
        if (!of.version)
            throw InputError(escape_visible(name) + ": its first line '" + escape_visible(transcripts[k].lines[0]) +
                             "' names no version (libc-probe-extended N)");
        if (*of.version != version)
            throw InputError(escape_visible(name) + ": a transcript of libc-probe-extended " +
                             std::to_string(*of.version) + ", but libc-compare's table is for version " +
                             std::to_string(version) + "; compare it with the libc-compare of its probe's checkout");
    }
    if (!first.empty() && !extended.empty())
        throw InputError("the transcripts mix the two probes: " + listed(first) + (first.size() == 1 ? " is" : " are") +
                         " libc-probe's, " + listed(extended) + (extended.size() == 1 ? " is" : " are") +
                         " libc-probe-extended's; compare each probe's transcripts apart");
    return extended.empty() ? Probe::First : Probe::Extended;
}

std::string column_name_for(const std::string& path, Probe probe)
{
    const std::string base = std::filesystem::path(path).filename().string();
    const std::string suffix = ".extended.txt";
    // "glibc.extended.txt" becomes "glibc" for the extended probe; for the first probe the same
    // path goes to name_from_path unchanged.
    if (probe == Probe::Extended && ends_with(base, suffix))
        return base.substr(0, base.size() - suffix.size());
    return name_from_path(path);
}

}  // namespace libc_compare
