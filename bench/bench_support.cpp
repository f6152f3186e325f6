/*
 * Puts generated scene text on disk for a catalogue to read, and runs the registered benchmarks
 * through a reporter that remembers their times. The scratch folder lives as long as its object,
 * and its build order file is rewritten after each scene. In a run, the library hands finished
 * results to the reporter, which prints them in the chosen format and stores one figure per
 * benchmark name; the budget lines are made from those figures once all benchmarks have ended.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace bench {

namespace fs = std::filesystem;

ScratchAssets::ScratchAssets() {
    // The process id keeps benchmark programs running at the same time out of each other's
    // folders; the removal below clears what an earlier process with the same id left behind.
    dir_ = (fs::temp_directory_path() / ("truckyard-bench-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(fs::path(dir_) / "scenes");
    fs::create_directories(fs::path(dir_) / "templates");
    std::ofstream(fs::path(dir_) / "build_order.txt") << "# written by the benchmarks\n";
}

ScratchAssets::~ScratchAssets() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ScratchAssets::writeScene(const std::string& name, const std::string& text) {
    {
        std::ofstream out(fs::path(dir_) / "scenes" / (name + ".scene"), std::ios::binary);
        out << text;
        if (!out) throw std::runtime_error("cannot write the scene " + name + " under " + dir_);
    }
    order_.push_back(name);
    // Opening the file truncates it, so the whole list is written again from order_, in the order
    // of the calls; a name written twice is listed twice.
    std::ofstream list(fs::path(dir_) / "build_order.txt");
    list << "# written by the benchmarks\n";
    for (const auto& n : order_) list << n << "\n";
}

std::string spinnerScene(int count) {
    std::string s = "# " + std::to_string(count) + " entities, one BenchSpinner each.\n";
    s.reserve(static_cast<size_t>(count) * 90);
    // Counts roots and children alike, and both loops test it, so the total is exact: 250 gives
    // Group0 and Group1 with 99 children each, then Group2 with 49. Zero leaves only the heading
    // line.
    int made = 0;
    for (int group = 0; made < count; ++group) {
        std::string g = std::to_string(group);
        s += "entity Group" + g + " {\n  position: (" + g + ", 0, 0)\n";
        s += "  BenchSpinner { speed: " + std::to_string(10 + group % 50) + ".5, label: \"group " + g + "\" }\n";
        ++made;
        for (int i = 1; i < 100 && made < count; ++i, ++made) {
            std::string n = std::to_string(i);
            s += "  entity Item" + n + " {\n    position: (0, " + n + ", 0.25)\n";
            s += "    BenchSpinner { speed: " + std::to_string(i % 37) + ".25, label: \"item " + n + "\" }\n  }\n";
        }
        s += "}\n";
    }
    return s;
}

namespace {

struct Figure {
    double realMs = 0;
    double cpuMs = 0;
    bool fromMedian = false;
};

// For example, 250 microseconds is 250 * 1000 / 1000000 = 0.25 ms.
double toMs(double value, benchmark::TimeUnit unit) {
    // GetTimeUnitMultiplier gives units per second.
    return value * 1000.0 / benchmark::GetTimeUnitMultiplier(unit);
}

// Passes everything to the chosen format and keeps each benchmark's figure.
template <class Base>
class BudgetReporter : public Base {
public:
    using Base::Base;
    std::map<std::string, Figure> figures;
    int errors = 0;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        Base::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) {
                ++errors;
                continue;
            }
            std::string name = r.run_name.str();
            bool median = r.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate && r.aggregate_name == "median";
            bool plain = r.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration;
            // Other aggregates, such as the mean and the deviation, share the run name and would
            // overwrite the figure.
            if (!median && !plain) continue;
            Figure& f = figures[name];
            if (f.fromMedian && !median) continue;  // a median beats single repetitions
            f.realMs = toMs(r.GetAdjustedRealTime(), r.time_unit);
            f.cpuMs = toMs(r.GetAdjustedCPUTime(), r.time_unit);
            f.fromMedian = median;
        }
    }
};

template <class Base, class... Args>
int run(const std::vector<Budget>& budgets, FILE* budgetOut, Args... args) {
    BudgetReporter<Base> reporter(args...);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool any = false;
    for (const Budget& b : budgets) {
        auto it = reporter.figures.find(b.benchmark);
        // The key must be the full name with its suffixes, such as "/iterations:20/manual_time"; a
        // benchmark left out by the filter gets no line.
        if (it == reporter.figures.end()) continue;
        if (!any) std::fprintf(budgetOut, "\n");
        any = true;
        const Figure& f = it->second;
        std::fprintf(budgetOut, "budget  %-48s %10.4g ms  (cpu %8.4g ms)  budget %6g ms  %s  [%s]\n", b.what.c_str(),
                     f.realMs, f.cpuMs, b.limitMs, f.realMs < b.limitMs ? "within" : "OVER  ", b.benchmark.c_str());
    }
    if (reporter.errors)
        std::fprintf(budgetOut, "%d benchmark run(s) stopped with an error: their figures are not valid\n", reporter.errors);
    std::fflush(budgetOut);
    benchmark::Shutdown();
    // A benchmark that finds the engine did not do what it timed is a failure;
    // a figure over its budget is not.
    return reporter.errors ? 1 : 0;
}

}  // namespace

int runWithBudgets(int argc, char** argv, const std::vector<Budget>& budgets) {
    // Read before Initialize, which removes the flags it recognises from argv.
    std::string format = "console";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The budget lines go to standard error when standard output carries JSON.
    if (format == "json") return run<benchmark::JSONReporter>(budgets, stderr);
    // Colour only on a terminal, as the library's own console output does.
    auto options = ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
    return run<benchmark::ConsoleReporter>(budgets, stdout, options);
}

}  // namespace bench
