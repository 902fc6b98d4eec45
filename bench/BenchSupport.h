#pragma once

// Shared by the benchmark programs: a profile to filter, running the benchmarks, and the
// times that a ratio is made of.

#include "Types.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchSupport {

// Points HOME and the data folder at a temporary folder for the benchmark's lifetime, so
// settings.ini and other per-user files never touch the user's own. Create it before
// anything reads the settings.
class ScratchHome
{
public:
    ScratchHome()
    {
        if (!m_dir.isValid())
            return;
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toUtf8());
    }
    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A roughness-like profile of n points 0.5 µm apart: a waviness, two roughness wavelengths
// and some noise, the same in every run.
inline TData roughnessProfile(int n)
{
    TData t(2);
    t[0].resize(n);
    t[1].resize(n);
    unsigned seed = 12345;
    for (int i = 0; i < n; ++i) {
        const double x = 0.5 * i;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (seed >> 8) / double(1u << 24) - 0.5;
        t[0][i] = x;
        t[1][i] = 3 * std::sin(x / 900) + std::sin(x / 40) + 0.3 * std::sin(x / 7) + 0.1 * noise;
    }
    return t;
}

// The console table, keeping each benchmark's real time per iteration: the median when
// repetitions are asked for, else the single run.
class TimesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // By the run's full name ("GraphReplot/contour", "BM_Read/real_time"); 0 when it has
    // not run.
    double time(const std::string &name) const
    {
        if (const auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

    // "what: time / baseline's (target …)", when both have run.
    void printRatio(const char *what, const std::string &name, const std::string &baseline,
                    const char *target = "at most 2") const
    {
        const double t = time(name);
        const double b = time(baseline);
        if (t > 0 && b > 0)
            std::printf("%s: %.2f (target %s)\n", what, t / b, target);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

// Runs the benchmarks the command line selects, reported through reporter (the console
// when null); 1 for arguments that Google Benchmark does not know.
inline int run(int argc, char **argv, benchmark::BenchmarkReporter *reporter = nullptr)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
