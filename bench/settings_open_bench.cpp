// Opening a settings suite whose file holds one value far past the store's
// bound (a 100 MB rally locker, in base64 and as text) beside the same file
// without it: the large one should cost about its reading, never a parse or
// a decode of the value.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "app/platform/UserDefaults.h"

namespace {

void openSuite(benchmark::State& state, bool oversized) {
  int argc = 0;
  static QCoreApplication application(argc, nullptr);
  QTemporaryDir folder;
  const std::string path = folder.filePath(QStringLiteral("rally.json")).toStdString();
  std::string text = R"({"radaRozev.muted": true, "radaRozev.stage": "alpine")";
  if (oversized) text += R"(, "radaRozev.parts": {"$data": ")" + std::string(100'000'000, 'A') + R"("})";
  text += "}";
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    state.ResumeTiming();
    auto suite = Orvanta::UserDefaults::open(QStringLiteral("rally"), folder.path().toStdString());
    benchmark::DoNotOptimize((*suite)->boolValue(QStringLiteral("radaRozev.muted")));
    state.PauseTiming();
    suite->reset();
    state.ResumeTiming();
  }
}

void SmallFile(benchmark::State& state) { openSuite(state, false); }
void HundredMegabyteValue(benchmark::State& state) { openSuite(state, true); }

}  // namespace

BENCHMARK(SmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredMegabyteValue)->Unit(benchmark::kMillisecond)->Iterations(3);
