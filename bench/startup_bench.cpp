// Start-up: from the exec to the first mapped column window of Orvanta, and
// to the last (what a user waits for), on the two-screen dummy X server
// ("mirror": four columns) inside a session bus with an unlocked keyring,
// with the settings of a second start (the animated wallpaper running),
// beside a bare Qt Widgets program that shows the same four windows. Each
// iteration starts both once; the counters are medians in seconds and
// Orvanta's ratios to the bare program (goals: at most 1.5 for the first
// column, at most 2 for all).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "bench/support/DesktopBench.h"

namespace {

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void StartToFirstColumn(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  // Untimed first start: it makes the settings and the history files.
  {
    OrvantaTest::ChildProcess warmUp;
    if (!desktop.launch(OrvantaBench::measuredProgram(ORVANTA_APP_PATH), warmUp)) {
      state.SkipWithError("Orvanta showed no columns");
      return;
    }
    OrvantaBench::DesktopBench::quit(warmUp);
  }
  std::vector<double> application, bare, applicationAll, bareAll;
  for (auto _ : state) {
    for (const auto& [program, first, all] :
         {std::tuple{OrvantaBench::measuredProgram(ORVANTA_APP_PATH), &application, &applicationAll},
          std::tuple{QStringLiteral(ORVANTA_BARE_COLUMNS_PATH), &bare, &bareAll}}) {
      OrvantaTest::ChildProcess child;
      const auto launch = desktop.launch(program, child);
      if (!launch) {
        state.SkipWithError(("no columns from " + program).toUtf8().constData());
        return;
      }
      first->push_back(launch->firstColumn.count());
      all->push_back(launch->allColumns.count());
      state.SetIterationTime(launch->firstColumn.count());
      OrvantaBench::DesktopBench::quit(child);
    }
  }
  state.counters["orvanta_s"] = median(application);
  state.counters["bare_s"] = median(bare);
  state.counters["ratio"] = median(application) / median(bare);
  state.counters["orvanta_all_s"] = median(applicationAll);
  state.counters["bare_all_s"] = median(bareAll);
  state.counters["ratio_all"] = median(applicationAll) / median(bareAll);
}
BENCHMARK(StartToFirstColumn)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
