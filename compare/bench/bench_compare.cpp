// Times reading, aligning and rendering 2, 10 and 100 transcript variants; prints the figures.
#include "comparison.h"
#include "render.h"
#include "transcript.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <unistd.h>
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
    std::mt19937 rng(seed);
    const char* digit_true[] = {"2048", "4", "1", "8"};
    std::string digit = digit_true[rng() % 4];
    std::vector<std::string> out;
    for (const std::string& line : base) {
        std::string l = line;
        std::size_t pos = l.find("isdigit=2048");
        if (pos != std::string::npos)
            l.replace(pos + 8, 4, digit);
        if (rng() % 50 == 0 && !l.empty())
            l.back() = static_cast<char>('a' + rng() % 26);
        if (rng() % 400 == 0)
            continue;
        out.push_back(l);
        if (rng() % 400 == 0)
            out.push_back("stray line " + std::to_string(rng()));
    }
    return out;
}

struct Timing {
    double read, compare, render, total;  // milliseconds
    std::size_t shown_rows;
};

double ms_since(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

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
    t.shown_rows = c.differing_rows();
    if (out.str().empty())
        std::cerr << "empty output\n";
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: libc-compare-bench TRANSCRIPT\n";
        return 2;
    }
    Transcript base;
    try {
        base = read_transcript(argv[1]);
    } catch (const InputError& e) {
        std::cerr << "libc-compare-bench: " << e.what() << '\n';
        return 2;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("libc-compare-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (unsigned k = 0; k < 100; ++k) {
        std::string path = (dir / ("lib" + std::to_string(k) + ".txt")).string();
        std::ofstream f(path, std::ios::binary);
        for (const std::string& line : k == 0 ? base.lines : make_variant(base.lines, k))
            f << line << '\n';
        paths.push_back(path);
    }

    std::printf("%zu-line transcripts; medians of 21 runs in ms. 'compare' is labelling and alignment;\n"
                "'render' is the text output, whose size is inputs x differing rows.\n",
                base.lines.size());
    std::printf("inputs   total    read  compare  render  compare/input  differing rows\n");
    for (std::size_t n : {2, 10, 100}) {
        std::vector<std::string> subset(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<Timing> runs;
        for (int r = 0; r < 21; ++r)
            runs.push_back(run_once(subset));
        auto median = [&](double Timing::*field) {
            std::vector<double> v;
            for (const Timing& t : runs)
                v.push_back(t.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("%6zu  %6.2f  %6.2f  %7.2f  %6.2f  %13.3f  %14zu\n", n, median(&Timing::total), median(&Timing::read),
                    median(&Timing::compare), median(&Timing::render), median(&Timing::compare) / static_cast<double>(n),
                    runs.front().shown_rows);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
