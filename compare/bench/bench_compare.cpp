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

double run_once(const std::vector<std::string>& paths)
{
    auto start = std::chrono::steady_clock::now();
    std::vector<Transcript> transcripts;
    for (const std::string& p : paths) {
        transcripts.push_back(read_transcript(p));
        transcripts.back().name = name_from_path(p);
    }
    Comparison c = compare_transcripts(transcripts);
    std::ostringstream out;
    render_text(out, c, RenderOptions{});
    auto stop = std::chrono::steady_clock::now();
    if (out.str().empty())
        std::cerr << "empty output\n";
    return std::chrono::duration<double, std::milli>(stop - start).count();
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

    std::cout << "inputs  median ms  min ms  per input us   (read + align + text render, "
              << base.lines.size() << "-line transcripts)\n";
    for (std::size_t n : {2, 10, 100}) {
        std::vector<std::string> subset(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<double> times;
        for (int r = 0; r < 21; ++r)
            times.push_back(run_once(subset));
        std::sort(times.begin(), times.end());
        double median = times[times.size() / 2];
        std::printf("%6zu  %9.2f  %6.2f  %12.1f\n", n, median, times.front(), median * 1000.0 / static_cast<double>(n));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
