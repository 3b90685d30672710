// Start-up: from the exec to the first mapped column window of Orvanta, and
// to the last (what a user waits for), on the two-screen dummy X server
// ("mirror": four columns) inside a session bus with an unlocked keyring,
// with the settings of a second start (the animated wallpaper running),
// beside a bare Qt Widgets program that shows the same four windows. Each
// iteration starts both once; the counters are medians in seconds and
// Orvanta's ratios to the bare program (goals: at most 1.5 for the first
// column, at most 2 for all).

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <string>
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

// The first column with the rally's saved garage (its parts, both setups and
// the driver profile) stored at `state.range(0)` MiB each, against a start
// without them: at 7 each is just under the store's bound and is kept; at 100
// each is over it and is set aside, so every start writes them again.
void StartWithLargeSavedGarage(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  const QString program = OrvantaBench::measuredProgram(ORVANTA_APP_PATH);
  const QString settings = desktop.server().configHome() + QStringLiteral("/com.kestrelwood.Tessarine.json");
  {
    OrvantaTest::ChildProcess warmUp;
    if (!desktop.launch(program, warmUp)) {
      state.SkipWithError("Orvanta showed no columns");
      return;
    }
    OrvantaBench::DesktopBench::quit(warmUp);
  }
  QFile plainFile(settings);
  if (!plainFile.open(QIODevice::ReadOnly)) {
    state.SkipWithError("no settings file");
    return;
  }
  const QByteArray plain = plainFile.readAll();
  plainFile.close();
  // Base64 text of the size asked, inserted as the file's first members.
  const std::string encoded(static_cast<std::size_t>(state.range(0)) * 1024 * 1024 / 3 * 4, 'A');
  QByteArray garage = "{";
  for (const char* key : {"radaRozev.parts", "radaRozev.profile", "radaRozev.secondSetup", "radaRozev.setup"}) {
    garage += QByteArray("\"") + key + "\":{\"$data\":\"" + QByteArray::fromStdString(encoded) + "\"},";
  }
  const QByteArray withGarage = garage + plain.mid(plain.indexOf('{') + 1);
  const auto write = [&](const QByteArray& bytes) {
    QFile file(settings);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
  };
  std::vector<double> with, without;
  for (auto _ : state) {
    for (const auto& [bytes, times] : {std::pair{&withGarage, &with}, std::pair{&plain, &without}}) {
      if (!write(*bytes)) {
        state.SkipWithError("the settings could not be written");
        return;
      }
      OrvantaTest::ChildProcess child;
      const auto launch = desktop.launch(program, child);
      if (!launch) {
        state.SkipWithError("Orvanta showed no columns");
        return;
      }
      times->push_back(launch->firstColumn.count());
      if (times == &with) state.SetIterationTime(launch->firstColumn.count());
      OrvantaBench::DesktopBench::quit(child);
    }
  }
  state.counters["with_s"] = median(with);
  state.counters["without_s"] = median(without);
  state.counters["added_s"] = median(with) - median(without);
}
BENCHMARK(StartWithLargeSavedGarage)->Arg(7)->Arg(100)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
