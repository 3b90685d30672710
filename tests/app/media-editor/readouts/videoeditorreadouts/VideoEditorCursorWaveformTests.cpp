// The cursor waveform offscreen: its time labels, the detail window it asks
// for, its bars, and when it reads the file, over a hand-driven clock and a
// reader the test answers.
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/media/MediaWaveformPeaks.h"
#include "app/support/MediaFixtures.h"
#include "tests/app/support/ManualClock.h"

namespace {

using namespace Orvanta;
using Waveform = VideoEditorCursorWaveform;

// A 10 s clip of a 10 s source at the given rate, overview peaks `overview`.
VideoEditorClip waveformClip(float overview = 0.5F, double rate = 1) {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.kind = VideoEditorMediaKind::audio;
  clip.title = QStringLiteral("Tone");
  clip.sourceDuration = 10;
  clip.hasAudio = true;
  clip.includesAudio = true;
  clip.animation.rate = rate;
  clip.timeMap = buildTimeMap(0, 10, clip.animation);
  clip.waveformPeaks = std::vector<float>(180, overview);
  return clip;
}

const QUrl toneURL = QUrl::fromLocalFile(QStringLiteral("/media/tone.wav"));

TEST(CursorWaveformLabels, PreciseTimesCarryAndRefuseWhatCannotBeShown) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, const char*> cases[] = {
      {65.257, "1:05.26"}, {0, "0:00.00"},   {59.996, "1:00.00"}, {3600.5, "60:00.50"},
      {-0.01, "\u2014"},   {nan, "\u2014"}, {std::numeric_limits<double>::infinity(), "\u2014"},
      {1e19, "\u2014"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(preciseTimelineLabel(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(CursorWaveformDetail, TheWindowStartsAtTheBlockBeforeTheCursor) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  const std::pair<double, double> cases[] = {{4.5, 0}, {6.0, 3}, {1.0, -3}, {2.9, -3}, {3.1, 0}, {-2, -6}};
  for (const auto& [local, start] : cases) {
    // The clip starts at 10 s on the timeline.
    Waveform view(waveformClip(), toneURL, 10, 10 + local, Qt::red, clock);
    EXPECT_DOUBLE_EQ(view.currentRequest().start, start) << local;
    EXPECT_EQ(view.currentRequest().url, toneURL);
  }
}

TEST(CursorWaveformDetail, SourceTimesArePinnedToTheClipAndFollowItsSpeed) {
  // Twice as fast: 10 s of source over 5 s of timeline, starting 2 s in.
  VideoEditorClipAnimation fast;
  fast.rate = 2;
  const Waveform::Request request{toneURL, buildTimeMap(2, 12, fast), -3};
  const auto times = Waveform::detailSourceTimes(request);
  ASSERT_EQ(times.size(), 900U);
  // Before the clip's start: its first source instant.
  EXPECT_DOUBLE_EQ(times[0], 2);
  EXPECT_DOUBLE_EQ(times[299], 2);
  EXPECT_NEAR(times[300], 2 + 0.005 * 2, 1e-9);
  EXPECT_NEAR(times[400], 2 + 1.005 * 2, 1e-9);
  // Past the clip's 5 s end: its last source instant.
  EXPECT_DOUBLE_EQ(times[899], 12);
  // A map without segments reads nothing but the start.
  for (double time : Waveform::detailSourceTimes({toneURL, {}, 0})) ASSERT_EQ(time, 0);
}

TEST(CursorWaveformBars, CountWidthAndTheEmptyStretchBeforeTheClip) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  Waveform view(waveformClip(), toneURL, 0, 5, Qt::red, clock);
  EXPECT_EQ(view.bars({1, 50}).size(), 1U);
  const auto wide = view.bars({1300, 50});
  ASSERT_EQ(wide.size(), 600U);
  EXPECT_NEAR(wide[0].width(), 1300.0 / 600 - 1, 1e-9);
  EXPECT_TRUE(view.bars({0, 50}).empty());

  // One second after the clip's start the left third lies before it.
  view.setValues(view.clip(), toneURL, 0, 1);
  const auto early = view.bars({600, 50});
  ASSERT_EQ(early.size(), 200U);
  EXPECT_NEAR(early.front().x(), 200, 1e-9);
  // Two seconds before its 10 s end the last sixth lies after it.
  view.setValues(view.clip(), toneURL, 0, 8);
  const auto late = view.bars({600, 50});
  ASSERT_EQ(late.size(), 250U);
  EXPECT_LT(late.back().x(), 500);
}

TEST(CursorWaveformBars, HeightsFollowTheGainAndKeepAOnePointFloor) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  struct Case {
    const char* what;
    float peak;
    double volume;
    bool includesAudio;
    double tallest;
  } cases[] = {
      {"loud clip lifted above 1 is scaled back", 0.98F, 2, true, 84},
      {"half volume", 1.0F, 0.5, true, 42},
      {"detached sound: a flat row", 1.0F, 1, false, 1},
      {"no peaks at all", 0.0F, 1, true, 1},
  };
  for (const auto& test : cases) {
    VideoEditorClip clip = waveformClip(test.peak);
    clip.volume = test.volume;
    clip.includesAudio = test.includesAudio;
    Waveform view(clip, toneURL, 0, 5, Qt::red, clock);
    double tallest = 0, shortest = 1e9;
    for (const QRectF& bar : view.bars({400, 100})) {
      tallest = std::max(tallest, bar.height());
      shortest = std::min(shortest, bar.height());
      EXPECT_NEAR(bar.center().y(), 50, 1e-9) << test.what;
    }
    EXPECT_NEAR(tallest, test.tallest, 1e-9) << test.what;
    EXPECT_GE(shortest, 1) << test.what;
  }
  EXPECT_EQ(Waveform::barHeights({}, 1, 100), std::vector<double>{});
  EXPECT_EQ(Waveform::barHeights({0.5, -1}, 1, 0.5), (std::vector<double>{0.42, 0.42})) << "below 1.2 pt tall";
}

// The reader the tests answer by hand, in any order.
struct ReaderCalls {
  struct Call {
    QString path;
    std::vector<double> times;
    std::stop_token stop;
    std::function<void(Waveform::PeaksResult)> done;
  };
  std::vector<Call> calls;
  Waveform::PeakReader reader() {
    return [this](const QString& path, std::vector<double> times, std::stop_token stop,
                  std::function<void(Waveform::PeaksResult)> done) {
      calls.push_back({path, std::move(times), stop, std::move(done)});
    };
  }
};

class CursorWaveformLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<Waveform>(waveformClip(0.1F), toneURL, 0, 2.9, Qt::red, clock);
    view->setPeakReader(reader.reader());
    view->resize(600, 120);
    view->show();
  }
  void moveTo(double time) { view->setValues(view->clip(), toneURL, 0, time); }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  ReaderCalls reader;
  std::unique_ptr<Waveform> view;
};

TEST_F(CursorWaveformLoading, OneReadPerBlockOnceTheCursorRestsThere) {
  clock->advance(0.11);
  EXPECT_TRUE(reader.calls.empty()) << "still waiting";
  clock->advance(0.02);
  ASSERT_EQ(reader.calls.size(), 1U);
  EXPECT_EQ(reader.calls[0].path, QStringLiteral("/media/tone.wav"));
  EXPECT_EQ(reader.calls[0].times.size(), 900U);
  // Moving inside the block costs nothing.
  for (double time : {2.0, 0.5, 2.99}) moveTo(time);
  clock->advance(1);
  EXPECT_EQ(reader.calls.size(), 1U);
  // Crossing blocks quickly reads only where the cursor stopped.
  for (double time : {3.5, 6.5, 9.5}) {
    moveTo(time);
    clock->advance(0.05);
  }
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 2U);
  EXPECT_NEAR(reader.calls[1].times[0], 6.005, 1e-9) << "the window of 9.5 s starts at 6 s";
  EXPECT_TRUE(reader.calls[0].stop.stop_requested()) << "the first block's read was stopped";
}

TEST_F(CursorWaveformLoading, AStaleReadNeverReplacesANewerOne) {
  clock->advance(0.12);
  moveTo(3.1);
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 2U);
  reader.calls[1].done(std::vector<float>(900, 0.9F));
  EXPECT_EQ(view->completedRequest(), view->currentRequest());
  reader.calls[0].done(std::vector<float>(900, 0.3F));
  EXPECT_EQ(view->completedRequest(), view->currentRequest());
  EXPECT_EQ(view->detailedPeaks(), std::vector<float>(900, 0.9F));
}

TEST_F(CursorWaveformLoading, HeldDetailServesWhereItStillCoversAndTheOverviewFillsTheRest) {
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 1U);
  reader.calls[0].done(std::vector<float>(900, 0.9F));
  const auto first = view->currentRequest();
  EXPECT_FLOAT_EQ(view->amplitude(2.9, first), 0.9F);
  // Into the next block: the old window (-3...6) keeps serving until 6 s.
  moveTo(3.1);
  const auto next = view->currentRequest();
  EXPECT_FLOAT_EQ(view->amplitude(5.95, next), 0.9F);
  EXPECT_FLOAT_EQ(view->amplitude(6.05, next), 0.1F);
  // A failed read changes nothing.
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 2U);
  reader.calls[1].done(std::unexpected(MediaError{MediaErrorKind::fileReadUnknown, QStringLiteral("gone")}));
  EXPECT_EQ(view->completedRequest(), first);
  EXPECT_FLOAT_EQ(view->amplitude(5.95, next), 0.9F);
  // A new time map (a trim) makes the held detail unusable at once.
  VideoEditorClip trimmed = view->clip();
  trimmed.trimStart = 1;
  trimmed.timeMap = buildTimeMap(1, 10, trimmed.animation);
  view->setValues(trimmed, toneURL, 0, 3.1);
  EXPECT_FLOAT_EQ(view->amplitude(5.95, view->currentRequest()), 0.1F);
}

TEST_F(CursorWaveformLoading, NothingIsReadOffScreen) {
  view->hide();
  clock->advance(1);
  EXPECT_TRUE(reader.calls.empty());
  moveTo(7);
  clock->advance(1);
  EXPECT_TRUE(reader.calls.empty());
  view->show();
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 1U);
  // Hiding during a read stops it and drops its answer.
  moveTo(1);
  clock->advance(0.12);
  ASSERT_EQ(reader.calls.size(), 2U);
  view->hide();
  EXPECT_TRUE(reader.calls[1].stop.stop_requested());
  reader.calls[1].done(std::vector<float>(900, 0.9F));
  EXPECT_FALSE(view->completedRequest());
}

TEST_F(CursorWaveformLoading, AssistiveTechnologyReadsOneElementWithTheCursorTime) {
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view.get());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Audio waveform around timeline cursor"));
  EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0:02.90"));
  EXPECT_EQ(element->childCount(), 0);
}

class CursorWaveformFile : public OrvantaTest::MediaFixtureTest {};

// The real reader on a compressed file: the detail arrives and matches the
// window read on its own.
TEST_F(CursorWaveformFile, DetailOfACompressedSourceArrivesFromTheFile) {
  const QString file = make("steps.m4a", {"-f", "lavfi", "-i",
                                          "sine=frequency=330:sample_rate=44100:duration=8,volume='if(lt(t,4),0.1,0.8)':eval=frame",
                                          "-c:a", "aac"});
  VideoEditorClip clip = waveformClip(0.5F);
  clip.sourceDuration = 8;
  clip.timeMap = buildTimeMap(0, 8, clip.animation);
  Waveform view(clip, QUrl::fromLocalFile(file), 0, 4.5, Qt::red, std::make_shared<SystemClock>());
  view.resize(600, 120);
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.completedRequest().has_value(); }, 20000));
  EXPECT_EQ(view.completedRequest(), view.currentRequest());
  ASSERT_EQ(view.detailedPeaks().size(), 900U);
  // The window 0...9 s: quiet before 4 s, eight times louder from 4 s to
  // the end at 8 s (the codec's ringing at the step is the loudest).
  EXPECT_LT(view.amplitude(2, view.currentRequest()), 0.45);
  EXPECT_GT(view.amplitude(6, view.currentRequest()), 0.7);
  auto alone = audioWaveformPeaks(file, 180, Waveform::detailSourceTimes(view.currentRequest()));
  ASSERT_TRUE(alone);
  for (std::size_t point = 0; point < 900; point += 50) EXPECT_NEAR(view.detailedPeaks()[point], (*alone)[point], 1e-6);
}

}  // namespace
