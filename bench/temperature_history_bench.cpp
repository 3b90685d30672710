// A steady-state history append with a short and a nearly full journal. The
// history holds the same samples in both cases (the rest sit in the history
// file), so any difference comes from the journal: the append must stay flat,
// writing one line at the remembered length without rescanning the file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/TemperatureHistoryStore.h"

using namespace KestrelwoodCore;

namespace {

constexpr int kHistorySamples = 1439;

struct Fixture {
  std::string historyFile;
  std::string journal;
};

// One sample a minute up to `now`: the oldest in the history file, the
// newest `journalEntries` in the journal.
Fixture fixtureWith(int journalEntries, Date now) {
  const Date cutoff = now - TimeInterval(30 * 86400.0);
  Fixture fixture;
  nlohmann::ordered_json history = nlohmann::ordered_json::array();
  for (int i = 0; i < kHistorySamples; ++i) {
    const auto sample = TemperatureSample::make(UUID::random(), now - TimeInterval(60.0 * (kHistorySamples - i)), 31.5,
                                                SystemThermalState::nominal, false, false, 55.0, 48.0);
    if (i < kHistorySamples - journalEntries) {
      history.push_back(encodeJSON(sample, DateCodingStrategy::iso8601));
      continue;
    }
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["sample"] = encodeJSON(sample, DateCodingStrategy::iso8601);
    entry["cutoff"] = formatISO8601(cutoff);
    fixture.journal += writeJSON(entry).value() + "\n";
  }
  fixture.historyFile = writeJSON(history).value();
  return fixture;
}

void BM_HistoryAppend(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-history-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const auto historyURL = folder / "temperature-history.json";
  const auto journalURL = folder / "temperature-history.json.journal";
  const Date now = dateNow();
  const Fixture fixture = fixtureWith(static_cast<int>(state.range(0)), now);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  TemperatureHistoryStore store(historyURL);
  if (!writeFileAtomically(historyURL, fixture.historyFile)) state.SkipWithError("could not write the history file");
  for (auto _ : state) {
    // Back to the same journal, read once so that the append is steady-state.
    state.PauseTiming();
    if (!writeFileAtomically(journalURL, fixture.journal) || !store.load()) {
      state.SkipWithError("could not prepare the journal");
      break;
    }
    // Freeing the replaced journal's blocks would otherwise be committed by
    // the timed fsync, charging the append for the setup's file size.
    ::syncfs(folderFd);
    const auto sample =
        TemperatureSample::make(UUID::random(), now, 32.0, SystemThermalState::fair, true, false, 61.0, 50.0);
    state.ResumeTiming();
    auto appended = store.append(sample, 30, now);
    if (!appended) {
      state.SkipWithError(appended.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(appended->size());
  }
  ::close(folderFd);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_HistoryAppend)->ArgName("journalEntries")->Arg(1)->Arg(1439)->Unit(benchmark::kMicrosecond);
