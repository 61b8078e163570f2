// Times reading, aligning and rendering 2, 10 and 100 transcript variants, then large inputs beside diff; prints the figures.
#include "align.h"
#include "compare_transcripts.h"
#include "comparison.h"
#include "labels.h"
#include "render.h"
#include "transcript.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unordered_map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace libc_compare;

namespace {

// A variant differs the way libraries do: other true values in the sweep,
// a few changed fields, now and then a missing or an extra line.
std::vector<std::string> make_variant(const std::vector<std::string>& base, unsigned seed)
{
    // The seed alone fixes the stream of draws, so the same base and seed give the same variant in
    // each run. Adding, removing or reordering a draw below changes every later choice.
    std::mt19937 rng(seed);
    const char* digit_true[] = {"2048", "4", "1", "8"};
    std::string digit = digit_true[rng() % 4];
    std::vector<std::string> out;
    for (const std::string& line : base) {
        std::string l = line;
        std::size_t pos = l.find("isdigit=2048");
        // The offset 8 steps over "isdigit=", and the 4 characters of "2048" give way to the
        // chosen value, so the line may get shorter: "isdigit=2048" becomes "isdigit=4". One of
        // the four choices is 2048 itself, which leaves the line as it was.
        if (pos != std::string::npos)
            l.replace(pos + 8, 4, digit);
        // About one line in 50 gets a new last letter. The draw comes before the test for
        // emptiness, so an empty line uses it up too. The new letter can equal the old one, so
        // slightly fewer lines really change.
        if (rng() % 50 == 0 && !l.empty())
            l.back() = static_cast<char>('a' + rng() % 26);
        // About one line in 400 is dropped, whether or not it was just edited. The jump also skips
        // the insertion below, so no stray line ever follows a dropped one.
        if (rng() % 400 == 0)
            continue;
        out.push_back(l);
        // The random number in the text makes it unlikely that two stray lines are equal, so they
        // rarely line up between variants.
        if (rng() % 400 == 0)
            out.push_back("stray line " + std::to_string(rng()));
    }
    return out;
}

// The four times share one type so that main can pick any of them through a member pointer when it
// takes medians. The total is read from the starting clock and is not the sum of the phases.
struct Timing {
    double read, compare, render, total;  // milliseconds
    std::size_t shown_rows;
};

double ms_since(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Takes the files through reading, comparing and rendering in this process, with one clock for the
// whole and a restarted one for the later phases. Rendering goes to a string, so no disk or
// terminal speed enters the figures.
Timing run_once(const std::vector<std::string>& paths)
{
    Timing t{};
    auto start = std::chrono::steady_clock::now();
    std::vector<Transcript> transcripts;
    for (const std::string& p : paths) {
        transcripts.push_back(read_transcript(p));
        transcripts.back().name = name_from_path(p);
    }
    t.read = ms_since(start);
    auto phase = std::chrono::steady_clock::now();
    Comparison c = compare_transcripts(transcripts);
    t.compare = ms_since(phase);
    phase = std::chrono::steady_clock::now();
    std::ostringstream out;
    render_text(out, c, RenderOptions{});
    t.render = ms_since(phase);
    t.total = ms_since(start);
    // Counted after the clocks have been read, so that the count adds nothing to either the render
    // time or the total.
    t.shown_rows = c.differing_rows();
    if (out.str().empty())
        std::cerr << "empty output\n";
    return t;
}

// Address space a measured run may take; beyond it, it fails rather than
// pushing the machine into swap.
constexpr rlim_t kMemoryCap = rlim_t{8} << 30;

// The defaults are what a caller sees when the child could not be started or waited for: no time,
// no memory and status -1.
struct Measured {
    double seconds = 0;
    long peak_kib = 0;  // largest resident set of the child
    int status = -1;    // exit status, or 128 + signal
};

// Runs `work` in a child process, so that its peak memory is its own.
Measured measure_in_child(const std::function<void()>& work)
{
    // The clock starts before the fork, so the cost of creating the process is part of the
    // measured time, as it is for the programs started through run_measured.
    Measured m;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        rlimit cap{kMemoryCap, kMemoryCap};
        // Set in the child only, so this process keeps its own limits. The limit survives execv
        // and so also binds a program that `work` starts. In-process work that goes beyond it gets
        // std::bad_alloc, which ends below as status 2.
        setrlimit(RLIMIT_AS, &cap);
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // _exit and not exit, here and below: the child holds a copy of this process's stdio
            // buffers, and flushing them would print pending table rows a second time.
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // The test of pid comes first because wait4 with -1 would wait for any child. wait4 reports
    // the usage of this one child, where getrusage would give the largest peak of all children so
    // far.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = usage.ru_maxrss;
    // An exit with 1 gives 1, and a death by signal 11 gives 128 + 11 = 139, so the two kinds of
    // ending stay apart for exit codes below 128.
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

// Runs argv with standard output to `out_path` and standard error to
// `err_path`, under the memory cap.
Measured run_measured(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path)
{
    // When execv succeeds, the lambda never returns and the status is the program's own. Status
    // 127 means that an output file could not be opened or the program could not be started, as in
    // a shell.
    return measure_in_child([&] {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        // execv wants pointers to non-const characters but leaves the strings alone. The pointers
        // lead into argv's strings, which must stay unchanged until the call, and the list must
        // end with a null pointer.
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument has to be a path to the program. It
        // comes back only on failure.
        execv(args[0], args.data());
        _exit(127);
    });
}

// Label sequences as classify_line gives them (group and label), for timing
// the alignment apart from the rest of the comparison.
std::vector<std::vector<LabelId>> label_sequences(const std::vector<Transcript>& transcripts)
{
    // One map serves all transcripts, so that equal labels get equal numbers across them; with a
    // map for each, the sequences could not be aligned.
    std::unordered_map<std::string, LabelId> ids;
    std::vector<std::vector<LabelId>> labels;
    for (const Transcript& t : transcripts) {
        labels.emplace_back();
        for (std::string_view line : t.lines) {
            LineShape shape = classify_line(line);
            // The group goes in front as one character, so the same label in two groups makes two
            // keys: label "x" gives "0x" in group 0 and "1x" in group 1.
            std::string key(1, static_cast<char>('0' + static_cast<int>(shape.group)));
            key.append(shape.label);
            // The map's size is taken before the insertion, so new keys are numbered 0, 1, 2 in
            // order of appearance. A key already present keeps its number, and the offered one is
            // dropped.
            labels.back().push_back(ids.try_emplace(std::move(key), static_cast<LabelId>(ids.size())).first->second);
        }
    }
    return labels;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The figure in libc-compare's last line, "total: N of M rows differ".
std::string total_line(const std::string& path)
{
    // Opening at the end makes the position equal the size. Only the last 200 bytes are read,
    // since the output may be huge: a size of 1000 starts at 800, and a size of 150 starts at 0.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = f.tellg();
    f.seekg(std::max<std::streamoff>(0, size - 200));
    std::string tail((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t at = tail.rfind("total: ");
    // Without a newline after the match, find gives npos, and the length npos - at still reaches
    // past the end, so substr returns the rest of the tail.
    return at == std::string::npos ? "no total line" : tail.substr(at, tail.find('\n', at) - at);
}

// Counts the lines that diff's default format marks as coming from either side. A line changed in
// place therefore counts twice, once as "<" and once as ">", while an added or removed line counts
// once.
std::size_t diff_changed_lines(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::size_t changed = 0;
    for (std::string line; std::getline(f, line);)
        changed += !line.empty() && (line[0] == '<' || line[0] == '>');
    return changed;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream f(path, std::ios::binary);
    for (const std::string& line : lines)
        f << line << '\n';
}

void print_row(const char* what, const Measured& m, const std::string& result)
{
    std::printf("  %-34s %9.2f s %10.1f MB  exit %3d  %s\n", what, m.seconds, static_cast<double>(m.peak_kib) / 1024.0,
                m.status, result.c_str());
}

// Runs argv under the memory cap with standard output into a pipe that this process drains and
// counts, so that outputs of gigabytes cost no disk; standard error goes to `err_path`.
Measured run_counted(const std::vector<std::string>& argv, const std::string& err_path, std::size_t& bytes)
{
    // This cannot go through measure_in_child, which waits before it returns: a child with more
    // output than the pipe holds would block on writing while the parent waited for it to end.
    // Here the pipe is emptied first and the child waited for afterwards.
    Measured m;
    bytes = 0;
    int fds[2];
    if (pipe(fds) != 0)
        return m;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        rlimit cap{kMemoryCap, kMemoryCap};
        setrlimit(RLIMIT_AS, &cap);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0)
            _exit(127);
        dup2(fds[1], 1);
        dup2(err, 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent has to give up its write end before it reads, or the pipe would never report its
    // end. If the fork failed, this closes the last writer, so the loop stops at once with no
    // bytes and the check of pid below returns.
    close(fds[1]);
    static char buffer[1 << 20];
    // Zero is the end of the output, once every writer has closed. The buffer is overwritten each
    // time, as only the number of bytes matters, and a read cut short by a signal is simply
    // repeated.
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes += static_cast<std::size_t>(got);
    }
    // Closed before the wait: if the loop stopped on a read error, a child still writing then gets
    // SIGPIPE or a write error and does not block for ever on a full pipe.
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

// Whole runs of each output format on the same inputs: time, peak memory, bytes written and the
// rate, each beside the text output's.
void formats_beside_text(const std::string& compare_exe, const std::vector<std::string>& paths,
                         const std::filesystem::path& dir)
{
    const std::string err = (dir / "err.txt").string();
    std::printf("  %-34s %11s %13s  %8s  %12s  %10s  %s\n", "each output format", "time", "peak", "status",
                "written", "rate", "peak and rate beside text's");
    Measured text;
    double text_rate = 0;
    // Text has to come first, because its peak and rate are the divisors for the rows after it.
    // Its own row shows 1.00x twice.
    for (const char* format : {"text", "json", "html"}) {
        std::vector<std::string> argv{compare_exe, "--format", format};
        argv.insert(argv.end(), paths.begin(), paths.end());
        std::size_t bytes = 0;
        Measured m = run_counted(argv, err, bytes);
        // Written megabytes are decimal, so 2,500,000 bytes print as 2.5, while the peak column
        // divides KiB by 1024.
        const double mb = static_cast<double>(bytes) / 1e6;
        const double rate = m.seconds > 0 ? mb / m.seconds : 0;
        if (std::string(format) == "text") {
            text = m;
            text_rate = rate;
        }
        std::string beside;
        // Status 1 still counts as a completed run. The tests of the text figures keep the
        // divisions from meeting a zero; when they fail, the row shows the start of standard error
        // in place of the ratios.
        if (m.status <= 1 && text.peak_kib > 0 && text_rate > 0) {
            char ratios[64];
            std::snprintf(ratios, sizeof ratios, "%.2fx, %.2fx",
                          static_cast<double>(m.peak_kib) / static_cast<double>(text.peak_kib), rate / text_rate);
            beside = ratios;
        } else {
            beside = read_all(err).substr(0, 100);
            std::replace(beside.begin(), beside.end(), '\n', ' ');
        }
        std::printf("  --format %-25s %9.2f s %10.1f MB  exit %3d  %9.1f MB  %6.1f MB/s  %s\n", format, m.seconds,
                    static_cast<double>(m.peak_kib) / 1024.0, m.status, mb, rate, beside.c_str());
    }
}

// libc-compare on all `paths` at once, beside diff of each against the first.
void beside_diff(const char* title, const std::string& compare_exe, const std::vector<std::string>& paths,
                 const std::filesystem::path& dir)
{
    std::printf("\n%s\n", title);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    std::vector<std::string> argv{compare_exe};
    argv.insert(argv.end(), paths.begin(), paths.end());
    Measured ours = run_measured(argv, out, err);
    std::string result = ours.status <= 1 ? total_line(out) : read_all(err).substr(0, 120);
    std::replace(result.begin(), result.end(), '\n', ' ');
    print_row("libc-compare, all inputs at once", ours, result);
    // The report is no longer needed once its last line has been read, and it can be large. The
    // same path is used again below for the row count and for diff's output.
    std::filesystem::remove(out);

    // The same inputs in-process: the comparison without output, and the
    // alignment alone (reading included in both).
    auto read_all_inputs = [&] {
        // Called inside the children and not before the fork, so that the time and memory of
        // reading belong to each measured run and this process does not hold the transcripts.
        std::vector<Transcript> transcripts;
        for (const std::string& p : paths) {
            transcripts.push_back(read_transcript(p));
            transcripts.back().name = name_from_path(p);
        }
        return transcripts;
    };
    print_row("  comparison, no output", measure_in_child([&] { compare_transcripts(read_all_inputs()); }), "");
    std::size_t rows = 0;
    // The child works on its own copy of memory, so assigning to `rows` there would be lost here.
    // The count travels through the output file instead.
    Measured align = measure_in_child([&] {
        SparseRows aligned = align_sparse(label_sequences(read_all_inputs()));
        std::FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%zu", aligned.size());
        // The close is what writes the number out, since the child ends with _exit, which flushes
        // no stdio buffers.
        std::fclose(f);
    });
    // Read only after success: a child that failed may have left no number, and stoul throws on
    // text without one.
    if (align.status == 0)
        rows = std::stoul(read_all(out));
    print_row("  alignment alone", align, std::to_string(rows) + " rows");

    Measured loop;
    loop.status = 0;
    std::size_t changed = 0;
    for (std::size_t k = 1; k < paths.size(); ++k) {
        // Each run truncates the output file, so the count below covers this pair alone. The runs
        // follow one another, which is why times add up while the peak is the largest of them, not
        // the sum.
        Measured one = run_measured({"/usr/bin/diff", paths[0], paths[k]}, out, err);
        loop.seconds += one.seconds;
        loop.peak_kib = std::max(loop.peak_kib, one.peak_kib);
        // diff exits with 0 for equal files, 1 for differing ones and 2 for trouble, so the
        // highest status shows whether any pair went wrong.
        loop.status = std::max(loop.status, one.status);
        changed += diff_changed_lines(out);
    }
    print_row(paths.size() > 2 ? "diff of each against the first" : "diff", loop,
              std::to_string(changed) + " changed lines");
}

// The default comparison (predicates by truth) beside --raw, whole runs on the first n inputs.
// Both judge every cell; the difference is what comparing by truth and summarising add.
void judged_beside_raw(const std::string& compare_exe, const std::vector<std::string>& paths, std::size_t n,
                       const std::filesystem::path& dir)
{
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    std::vector<std::string> argv{compare_exe};
    argv.insert(argv.end(), paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<std::string> raw_argv = argv;
    // The option goes in at index 1, after the program's path and before the inputs; index 0 has
    // to stay the program that execv starts.
    raw_argv.insert(raw_argv.begin() + 1, "--raw");
    // Medians of 5 runs below 10,000 inputs; one run at 10,000.
    const int runs = n < 10000 ? 5 : 1;
    auto median_run = [&](const std::vector<std::string>& args) {
        std::vector<Measured> all;
        for (int r = 0; r < runs; ++r)
            all.push_back(run_measured(args, out, err));
        // Sorting whole records keeps the peak memory with the run whose time is the median. With
        // 5 runs the pick is index 2, and with one run it is index 0.
        std::sort(all.begin(), all.end(), [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
        return all[all.size() / 2];
    };
    Measured judged = median_run(argv);
    Measured raw = median_run(raw_argv);
    // The percentage is relative to the raw run, with its sign printed: 1.2 s against 1.0 s gives
    // +20.0%, and a negative figure means the default was faster.
    std::printf("  %6zu  %9.3f s %8.1f MB  %9.3f s %8.1f MB  %+7.1f%%\n", n, judged.seconds,
                static_cast<double>(judged.peak_kib) / 1024.0, raw.seconds, static_cast<double>(raw.peak_kib) / 1024.0,
                raw.seconds > 0 ? 100.0 * (judged.seconds - raw.seconds) / raw.seconds : 0.0);
    std::filesystem::remove(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: libc-compare-bench TRANSCRIPT [LIBC_COMPARE]\n"
                     "  with LIBC_COMPARE, also times that program beside diff on large inputs\n";
        return 2;
    }
    Transcript base;
    try {
        base = read_transcript(argv[1]);
    } catch (const InputError& e) {
        std::cerr << "libc-compare-bench: " << e.what() << '\n';
        return 2;
    }
    // The process id keeps runs at the same time out of each other's files. The directory is made
    // only after the base has been read, so the early returns leave nothing behind.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("libc-compare-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    // The first file is the base unedited, and each of the others uses its index as the seed. The
    // set is thus the same in every run on the same base.
    for (unsigned k = 0; k < 100; ++k) {
        std::string path = (dir / ("lib" + std::to_string(k) + ".txt")).string();
        std::ofstream f(path, std::ios::binary);
        for (const std::string& line : k == 0 ? line_strings(base) : make_variant(line_strings(base), k))
            f << line << '\n';
        paths.push_back(path);
    }

    std::printf("%zu-line transcripts; medians of 21 runs in ms. 'compare' is labelling and alignment;\n"
                "'render' is the text output, whose size is inputs x differing rows.\n",
                base.lines.size());
    std::printf("inputs   total    read  compare  render  compare/input  differing rows\n");
    for (std::size_t n : {2, 10, 100}) {
        // The subsets are prefixes of one list, so the 2 inputs are among the 10 and those among
        // the 100, and each includes the unedited base.
        std::vector<std::string> subset(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<Timing> runs;
        for (int r = 0; r < 21; ++r)
            runs.push_back(run_once(subset));
        // The median is taken for each field by itself, at index 10 of 21 sorted values. The
        // printed phases can come from different runs and need not add up to the printed total.
        auto median = [&](double Timing::*field) {
            std::vector<double> v;
            for (const Timing& t : runs)
                v.push_back(t.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        // The row count comes from the first run, as all 21 runs compare the same files. Time per
        // input divides the median: 5 ms for 10 inputs gives 0.500.
        std::printf("%6zu  %6.2f  %6.2f  %7.2f  %6.2f  %13.3f  %14zu\n", n, median(&Timing::total), median(&Timing::read),
                    median(&Timing::compare), median(&Timing::render), median(&Timing::compare) / static_cast<double>(n),
                    runs.front().shown_rows);
    }
    if (argc == 3) {
        const std::string compare_exe = argv[2];
        std::printf("\nWhole runs of %s and of /usr/bin/diff: wall time and peak resident memory\n"
                    "(each run capped at %llu GB of address space).\n",
                    compare_exe.c_str(), static_cast<unsigned long long>(kMemoryCap >> 30));

        std::vector<std::string> one_line;
        std::filesystem::create_directories(dir / "one-line");
        for (unsigned k = 0; k < 10000; ++k) {
            one_line.push_back((dir / "one-line" / ("f" + std::to_string(k) + ".txt")).string());
            // One line of the probe, or the file is refused as no transcript; then one distinct line.
            write_lines(one_line.back(), {"atoi=0", "line " + std::to_string(k)});
        }
        beside_diff("10,000 files of one line of the probe and one distinct line each:", compare_exe, one_line, dir);
        formats_beside_text(compare_exe, one_line, dir);
        // Removed before the next set is written, so that the two sets of about 10,000 files are
        // never on disk together.
        std::filesystem::remove_all(dir / "one-line");

        // The unedited base takes the first place, which makes it the file diff compares the
        // others with. The loop then adds 9,999 variants, for 10,000 inputs in all.
        std::vector<std::string> edited{paths[0]};
        std::filesystem::create_directories(dir / "edited");
        for (unsigned k = 1; k < 10000; ++k) {
            edited.push_back((dir / "edited" / ("v" + std::to_string(k) + ".txt")).string());
            // These seeds run from 1001 to 10999 and so stay clear of the 1 to 99 used for the
            // small set.
            write_lines(edited.back(), make_variant(line_strings(base), 1000 + k));
        }
        beside_diff("10,000 edited transcripts (about 2% of values changed, a line or two added or removed):",
                    compare_exe, edited, dir);
        formats_beside_text(compare_exe, edited, dir);

        std::printf("\nThe default comparison (by truth, judged) beside --raw on the edited transcripts:\n"
                    "  inputs     default, time and peak      --raw, time and peak   default over --raw\n");
        std::vector<std::string> first_hundred(paths.begin(), paths.end());
        for (std::size_t n : {2, 10, 100})
            judged_beside_raw(compare_exe, first_hundred, n, dir);
        // With 10,000 inputs this takes the single-run branch. It needs the edited files, so their
        // directory is removed only afterwards.
        judged_beside_raw(compare_exe, edited, edited.size(), dir);
        std::filesystem::remove_all(dir / "edited");

        std::vector<std::string> long_base;
        // The lines are copied into strings of their own, since make_variant and write_lines take
        // strings and not views. On 350,000 lines the edit changes about 7,000 and drops and adds
        // about 875 each.
        for (int copy = 0; copy < 1000; ++copy)
            for (std::string_view line : base.lines)
                long_base.emplace_back(line);
        const std::string a = (dir / "long-a.txt").string(), b = (dir / "long-b.txt").string();
        write_lines(a, long_base);
        write_lines(b, make_variant(long_base, 77));
        beside_diff("two 350,000-line inputs (1,000 transcripts end to end, the second edited):", compare_exe, {a, b},
                    dir);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
