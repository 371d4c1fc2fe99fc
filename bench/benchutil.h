#pragma once

// Helpers shared by the benchmarks: a reporter that remembers each benchmark's median real
// time, so that a run can print the ratios its baseline asks for.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace fry::bench
{

class MedianReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            else if (run.run_type == Run::RT_Iteration &&
                     !m_seconds.count(run.run_name.function_name + "/" + run.run_name.args))
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] double seconds(const std::string &key) const
    {
        const auto it = m_seconds.find(key);
        return it == m_seconds.end() ? -1.0 : it->second;
    }

  private:
    std::map<std::string, double> m_seconds;
};

} // namespace fry::bench
