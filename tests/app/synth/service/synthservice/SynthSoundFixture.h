#pragma once
// A private PulseAudio server whose null sink's monitor is recorded from the
// start, and user defaults of the test's own for a synthesizer service.
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/platform/UserDefaults.h"
#include "app/support/PrivateSoundServer.h"

namespace OrvantaTest {

class SynthServiceOnPrivateSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    ASSERT_TRUE(folder_.isValid());
    defaults_ = std::move(Orvanta::UserDefaults::open(QStringLiteral("synth-sound"), folder_.path().toStdString()).value());
    recordTheSinkMonitor(recorder_, recorded_, 1);
  }

  std::vector<float> recording() const {
    std::vector<float> mono(static_cast<std::size_t>(recorded_.size()) / sizeof(float));
    std::memcpy(mono.data(), recorded_.constData(), mono.size() * sizeof(float));
    return mono;
  }

  // `count` samples from a settling tenth of a second after the first
  // audible one.
  std::optional<std::vector<float>> heardSamples(std::size_t count) {
    std::vector<float> mono;
    std::optional<std::size_t> start;
    const bool heard = QTest::qWaitFor(
        [&] {
          mono = recording();
          for (std::size_t i = start.value_or(0); !start && i < mono.size(); ++i) {
            if (std::fabs(mono[i]) > 0.005F) start = i + 4'800;
          }
          return start && mono.size() >= *start + count;
        },
        10'000);
    if (!heard) return std::nullopt;
    return std::vector<float>(mono.begin() + static_cast<std::ptrdiff_t>(*start),
                              mono.begin() + static_cast<std::ptrdiff_t>(*start + count));
  }

  QTemporaryDir folder_;
  std::unique_ptr<Orvanta::UserDefaults> defaults_;
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
};

}  // namespace OrvantaTest
