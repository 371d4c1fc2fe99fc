#pragma once

// Helpers shared by the benchmarks: a reporter that remembers each benchmark's median real
// time, so that a run can print the ratios its baseline asks for.

#include "tests/scripteddialogs.h"
#include "tests/windowcontrols.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace fry::bench {

using namespace fry::test;

// The program on the offscreen platform (unless another is asked for), with its settings in a
// temporary folder and dialogs answered by script.
class OffscreenProgram
{
public:
    OffscreenProgram(int &argc, char **argv) : m_app((PrepareEnvironment(), argc), argv)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        StartRunningProgram(m_dialogs);
    }
    ~OffscreenProgram() { StopRunningProgram(); }
    OffscreenProgram(const OffscreenProgram &) = delete;
    OffscreenProgram &operator=(const OffscreenProgram &) = delete;

    // The dialogs the program runs with, answered by script.
    [[nodiscard]] test::ScriptedDialogs &dialogs() { return m_dialogs; }
    [[nodiscard]] QString scratchPath(const QString &name) const { return m_config.filePath(name); }

private:
    static void PrepareEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication m_app;
    QTemporaryDir m_config;
    test::ScriptedDialogs m_dialogs;
};

// Times a benchmark in milliseconds over `repeats` runs and reports their aggregates (the
// reporter below keeps the median); each run has `iterations` iterations, or as many as the
// library chooses for 0. With `withCpu`, the wall clock is reported beside the CPU time of
// every thread of the process.
inline benchmark::internal::Benchmark *Repeated(benchmark::internal::Benchmark *b, int repeats,
                                                int iterations = 0, bool withCpu = false)
{
    if (withCpu)
        b->MeasureProcessCPUTime()->UseRealTime();
    b->Unit(benchmark::kMillisecond)->Repetitions(repeats)->ReportAggregatesOnly(true);
    if (iterations > 0)
        b->Iterations(iterations);
    return b;
}

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            for (const auto &[name, counter] : run.counters)
                m_counters[run.run_name.function_name + "/" + run.run_name.args + "#" + name] = counter.value;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            else if (run.run_type == Run::RT_Iteration &&
                     !m_seconds.count(run.run_name.function_name + "/" + run.run_name.args))
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] double seconds(const std::string &key) const
    {
        const auto it = m_seconds.find(key);
        return it == m_seconds.end() ? -1.0 : it->second;
    }

    // A user counter of a run, by the same name as seconds() (of its last report).
    [[nodiscard]] double counter(const std::string &run, const std::string &name) const
    {
        const auto it = m_counters.find(run + "#" + name);
        return it == m_counters.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_counters;
};

} // namespace fry::bench
