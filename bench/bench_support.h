#pragma once
// Shared pieces of the benchmarks: a scratch asset folder in /tmp that a
// SceneCatalogue reads from, generated scene text, and a main() that prints
// each benchmark's figure next to its budget.
//
// Budgets are reported, never enforced: a figure over budget prints "OVER"
// and the program still exits 0. Speed is measured here, not in tests.
#include <string>
#include <vector>

namespace bench {

// A folder /tmp/truckyard-bench-PID with build_order.txt, scenes/ and
// templates/, removed again when the object goes.
class ScratchAssets {
public:
    ScratchAssets();
    ~ScratchAssets();
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;

    const std::string& dir() const { return dir_; }
    // Writes scenes/NAME.scene and lists every scene written so far in
    // build_order.txt.
    void writeScene(const std::string& name, const std::string& text);

private:
    std::string dir_;
    std::vector<std::string> order_;
};

// A scene of `count` entities, each with one BenchSpinner behaviour: groups
// of up to 100 (a root and its children), so the file has depth as real
// scenes do. Every entity has a position and two behaviour fields.
std::string spinnerScene(int count);

// What a budget is compared against: the real time of one iteration (the
// median with --benchmark_repetitions, else the mean of the run).
struct Budget {
    std::string benchmark;  // full benchmark name, e.g. "BM_SceneLoad/10000"
    std::string what;       // what a reader should take the figure for
    double limitMs;
};

// Runs the benchmarks selected on the command line, then prints one
// "budget" line per budget whose benchmark ran. Returns main's exit status:
// 1 when a benchmark stopped with an error (SkipWithError), never for time.
int runWithBudgets(int argc, char** argv, const std::vector<Budget>& budgets);

}  // namespace bench
