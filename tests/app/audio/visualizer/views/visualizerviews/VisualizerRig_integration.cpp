// The card over the real capture on the private sound server: START while a
// tone plays lights the band that holds it, the slider sets the null sink's
// volume, and a server that dies leaves the card offering RETRY.
#include <QFile>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"
#include "app/audio/visualizer/visualizermodel/VisualizerServiceFakes.h"
#include "app/platform/audio/SpectrumBandLevels.h"
#include "app/platform/audio/SystemOutputVolume.h"
#include "app/shell/desktop/ControlHover.h"
#include "app/shell/model/AppModel.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/TemporaryConfigHome.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using Phase = SystemAudioVisualizerState::Phase;

// A 16-bit stereo WAV of a sine at `frequency`, half scale.
void writeTone(const QString& path, double frequency, double seconds) {
  constexpr int rate = 48'000;
  const auto frames = static_cast<quint32>(rate * seconds);
  QByteArray data;
  data.reserve(static_cast<qsizetype>(frames * 4));
  for (quint32 frame = 0; frame < frames; ++frame) {
    const auto sample = static_cast<qint16>(16'000 * std::sin(2 * std::numbers::pi * frequency * frame / rate));
    for (int channel = 0; channel < 2; ++channel) data.append(reinterpret_cast<const char*>(&sample), 2);
  }
  const auto le32 = [](quint32 value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
  const auto le16 = [](quint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); };
  QByteArray wave = "RIFF" + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                    le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(static_cast<quint32>(data.size())) +
                    data;
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(wave);
}

class VisualizerRigTest : public PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home_.path());
    ASSERT_TRUE(suite.has_value());
    defaults_ = std::move(*suite);
    SystemAudioVisualizerService::Dependencies dependencies;
    dependencies.makeCapture = makeSystemAudioTapSession;
    dependencies.nowPlayingClient =
        std::make_unique<FakeNowPlayingClient>(std::make_shared<FakeNowPlayingClient::State>());
    dependencies.outputVolumeClient = std::make_unique<PulseSystemOutputVolumeClient>();
    dependencies.clock = std::make_shared<SystemClock>();
    auto service = std::make_unique<SystemAudioVisualizerService>(std::move(dependencies));
    service_ = service.get();
    AppModelServices services;
    services.workServices.systemAudioVisualizer = std::move(service);
    model_ = std::make_unique<AppModel>(*defaults_, std::move(services));
    card_ = std::make_unique<DesktopAudioVisualizerModule>(*model_, service_, true);
    card_->resize(320, 200);
    card_->show();
  }

  void TearDown() override {
    card_.reset();
    model_.reset();
    PrivateSoundServerTest::TearDown();
  }

  void pressStart() {
    ASSERT_EQ(card_->captureControl(), DesktopAudioVisualizerModule::CaptureControl::start);
    QTest::mouseClick(card_->captureButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_->state().phase != Phase::requestingPermission; }, 8000));
    ASSERT_EQ(service_->state().phase, Phase::capturing) << service_->statusMessage().value_or(QString()).toStdString();
  }

  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<AppModel> model_;
  SystemAudioVisualizerService* service_ = nullptr;
  std::unique_ptr<DesktopAudioVisualizerModule> card_;
};

TEST_F(VisualizerRigTest, AToneLightsItsBandAndNoFarOne) {
  const auto bins = spectrumBandBins(SystemAudioVisualizerService::bandCount, 48'000);
  ASSERT_EQ(bins.size(), 28U);
  // 1 kHz is bin 5.33 of the 256-point analysis at 48 kHz.
  const double toneBin = 1000.0 * 256 / 48'000;
  int toneBand = -1;
  for (int band = 0; band < 28; ++band) {
    if (bins[band].first <= toneBin && toneBin < bins[band].second) toneBand = band;
  }
  ASSERT_GE(toneBand, 0);
  pressStart();
  const QString tone = runtime_.filePath(QStringLiteral("tone.wav"));
  writeTone(tone, 1000, 8);
  ChildProcess speaker;
  play(speaker, tone);
  std::vector<double> heard;
  const bool lit = QTest::qWaitFor(
      [&] {
        heard = service_->levels();
        double far = 0;
        // Bands from three times the tone up are far from it.
        for (int band = 0; band < 28; ++band) {
          if (bins[band].first >= 3 * toneBin) far = std::max(far, heard[band]);
        }
        return heard[toneBand] > 0.3 && far < 0.1 * heard[toneBand];
      },
      8000);
  QString shown;
  for (const double level : heard) shown += QString::number(level, 'f', 2) + QLatin1Char(' ');
  EXPECT_TRUE(lit) << "band " << toneBand << " of " << shown.toStdString();
  EXPECT_FALSE(card_->canvas() == nullptr);
}

TEST_F(VisualizerRigTest, TheSliderSetsTheSinkAndADeadServerOffersRetry) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return card_->volumeSlider()->isVisibleTo(card_.get()); }, 5000))
      << "the output volume never became known";
  card_->volumeSlider()->setValue(400);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}).value_or(QString()).contains(
                QStringLiteral(" 40%")); },
      5000))
      << pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}).value_or(QString()).toStdString();
  pressStart();
  server_.process.kill();
  ASSERT_TRUE(server_.process.waitForFinished(5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return service_->state().phase == Phase::failed; }, 8000));
  EXPECT_EQ(card_->captureControl(), DesktopAudioVisualizerModule::CaptureControl::retry);
  EXPECT_EQ(card_->captureButton()->text(), QStringLiteral("RETRY"));
  // RETRY starts again, and fails again without a server.
  QTest::mouseClick(card_->captureButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return service_->state().phase == Phase::failed; }, 8000));
  EXPECT_EQ(card_->captureControl(), DesktopAudioVisualizerModule::CaptureControl::retry);
}

}  // namespace
