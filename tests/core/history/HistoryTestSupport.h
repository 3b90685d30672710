/*
 * Gives tests both ends of the store's files: appendLine and historyFileBytes make the bytes to
 * plant, while read and journalLines bring back what the store wrote. Samples are dated from T0,
 * so cutoffs follow by counting days. A test deriving from HistoryFolderTest gets a fresh folder
 * in SetUp, and TearDown removes it.
 */
#pragma once
// Shared fixture for the history suite: a private temp folder, the store's
// three file paths, and environment overrides (TZ, XDG_DATA_HOME) that are
// undone after each test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Date.h"
#include "core/JSONWriter.h"
#include "core/TemperatureHistoryStore.h"
#include "core/TemperatureSample.h"
#include "core/UUID.h"

namespace HistoryTest {

using namespace KestrelwoodCore;
namespace fs = std::filesystem;

// Bad text records a failure and yields a default Date; a fatal assertion cannot be used in a
// function that returns a value.
inline Date at(std::string_view iso) {
  auto date = parseISO8601(iso);
  if (!date) ADD_FAILURE() << "bad test date " << iso;
  return date.value_or(Date{});
}

// The moment the tests date their samples and cutoffs from.
inline const Date T0 = at("2025-06-01T12:00:00Z");

inline constexpr double kDay = 86400.0;

inline Date plusDays(Date date, double days) { return date + TimeInterval(days * kDay); }

// Each call draws a new id, so two samples for the same moment can still be told apart.
inline TemperatureSample sampleAt(Date recordedAt, std::optional<double> batteryCelsius = 31.5) {
  return TemperatureSample::make(UUID::random(), recordedAt, batteryCelsius, SystemThermalState::nominal, false,
                                 false);
}

// The journal's append record, written the way the store writes it.
inline std::string appendLine(const TemperatureSample& sample, Date cutoff) {
  // Keys keep their insertion order, so the bytes hold sample and then cutoff; the line feed is
  // what ends a record.
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["sample"] = encodeJSON(sample, DateCodingStrategy::iso8601);
  entry["cutoff"] = formatISO8601(cutoff);
  return writeJSON(entry).value() + "\n";
}

inline std::string historyFileBytes(const std::vector<TemperatureSample>& samples) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& sample : samples) array.push_back(encodeJSON(sample, DateCodingStrategy::iso8601));
  return writeJSON(array).value();
}

inline std::vector<UUID> ids(const std::vector<TemperatureSample>& samples) {
  std::vector<UUID> out;
  for (const auto& sample : samples) out.push_back(sample.id);
  return out;
}

// Sets (or, with no value, unsets) one environment variable for its lifetime.
class ScopedEnvironment {
 public:
  // The old value has to be read before apply overwrites it; the destructor passes it back, and an
  // empty previous_ unsets the variable.
  ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) previous_ = old;
    apply(value);
  }
  ~ScopedEnvironment() { apply(previous_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // tzset makes the C library read TZ again, so a zone change takes effect at once, both when set
  // and when restored.
  void apply(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    ::tzset();
  }
  std::string name_;
  std::optional<std::string> previous_;
};

class HistoryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-history-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern holds the real path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    historyURL = folder / "support" / "temperature-history.json";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  fs::path journalURL() const { return fs::path(historyURL.string() + ".journal"); }
  fs::path lockURL() const { return fs::path(historyURL.string() + ".lock"); }

  // A missing file reads as an empty string, the same as an empty one.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Lines come without their line feed. For an "a", a line feed and a "b", the loop ends with
  // start at 2 and a size of 3, which fails the check below.
  std::vector<std::string> journalLines() const {
    std::vector<std::string> lines;
    std::string bytes = read(journalURL());
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', start)) {
      lines.push_back(bytes.substr(start, lf - start));
      start = lf + 1;
    }
    EXPECT_EQ(start, bytes.size()) << "journal ends in a torn line";
    return lines;
  }

  fs::path folder;
  fs::path historyURL;
  // As a member it outlasts SetUp and TearDown, so the whole test runs in UTC.
  ScopedEnvironment utc{"TZ", "UTC"};
};

}  // namespace HistoryTest
