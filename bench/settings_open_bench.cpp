// Opening a settings suite whose file holds one value far past the store's
// bound (a 100 MB rally locker, in base64 and as text), or four just within
// it (a rally garage of 7 MiB values), beside the same file without them:
// the large ones should cost about their reading, never a parse, and the
// kept ones no decode before they are read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "app/platform/settings/UserDefaults.h"

namespace {

enum class Large { none, oneOverTheBound, fourWithinIt };

void openSuite(benchmark::State& state, Large large) {
  int argc = 0;
  static QCoreApplication application(argc, nullptr);
  QTemporaryDir folder;
  const std::string path = folder.filePath(QStringLiteral("rally.json")).toStdString();
  std::string text = R"({"radaRozev.muted": true, "radaRozev.stage": "alpine")";
  if (large == Large::oneOverTheBound) {
    text += R"(, "radaRozev.parts": {"$data": ")" + std::string(100'000'000, 'A') + R"("})";
  }
  if (large == Large::fourWithinIt) {
    const std::string encoded(std::size_t{7} * 1024 * 1024 / 3 * 4, 'A');
    for (const char* key : {"radaRozev.parts", "radaRozev.profile", "radaRozev.secondSetup", "radaRozev.setup"}) {
      text += std::string(R"(, ")") + key + R"(": {"$data": ")" + encoded + R"("})";
    }
  }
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

void SmallFile(benchmark::State& state) { openSuite(state, Large::none); }
void HundredMegabyteValue(benchmark::State& state) { openSuite(state, Large::oneOverTheBound); }
void FourValuesWithinTheBound(benchmark::State& state) { openSuite(state, Large::fourWithinIt); }

}  // namespace

BENCHMARK(SmallFile)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredMegabyteValue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FourValuesWithinTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);
