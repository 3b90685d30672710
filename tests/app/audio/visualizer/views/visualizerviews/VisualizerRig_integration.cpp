// The card over the real capture on the private sound server: START while a
// tone plays lights the band that holds it, the slider sets the null sink's
// volume, and a server that dies leaves the card offering RETRY.
#include <QFile>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"
#include "app/audio/visualizer/ToneWave.h"
#include "app/audio/visualizer/VisualizerServiceFakes.h"
#include "app/platform/audio/FrequencyBandLevels.h"
#include "app/platform/audio/SystemOutputVolume.h"
#include "app/kit/hover/ControlHover.h"
#include "app/model/AppModel.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/TemporaryConfigHome.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using Phase = SystemAudioVisualizerState::Phase;

// Runs the card on a real AppModel, a real capture session and a real volume client against a
// private sound server; the now-playing source is a fake. The model owns the service through its
// AppModelServices, and service_ is a bare pointer into it, valid only while model_ lives.
class VisualizerRigTest : public PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before anything needs the server.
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
    // The pointer is taken before the unique_ptr is moved into the services, because afterwards
    // the local one is null.
    service_ = service.get();
    AppModelServices services;
    services.workServices.systemAudioVisualizer = std::move(service);
    model_ = std::make_unique<AppModel>(*defaults_, std::move(services));
    card_ = std::make_unique<DesktopAudioVisualizerModule>(*model_, service_, true);
    card_->resize(320, 200);
    card_->show();
  }

  void TearDown() override {
    // The card was built on a reference to the model and on the service the model owns, so it goes
    // first. The base tears down last, once nothing here uses its server.
    card_.reset();
    model_.reset();
    PrivateSoundServerTest::TearDown();
  }

  void pressStart() {
    ASSERT_EQ(card_->captureControl(), DesktopAudioVisualizerModule::CaptureControl::start);
    QTest::mouseClick(card_->captureButton(), Qt::LeftButton);
    // Waits for the start to settle either way. The assertion after it then tells capturing from a
    // refusal or failure and prints the service's message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_->state().phase != Phase::requestingPermission; }, 8000));
    ASSERT_EQ(service_->state().phase, Phase::capturing) << service_->statusMessage().value_or(QString()).toStdString();
  }

  TemporaryConfigHome home_;
  // Declared before model_, which is built on a reference to it. Members are destroyed in reverse
  // order, so the settings outlive the model.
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
    // Ranges are half-open, so a bin on a border belongs to the band above it. If no band holds
    // bin 5.33, toneBand stays -1 and the assertion after the loop stops the test before it is
    // used as an index.
    if (bins[band].first <= toneBin && toneBin < bins[band].second) toneBand = band;
  }
  ASSERT_GE(toneBand, 0);
  pressStart();
  const QString tone = runtime_.filePath(QStringLiteral("tone.wav"));
  writeToneWave(tone, 8, [](quint32) { return 1000.0; });
  ChildProcess speaker;
  play(speaker, tone);
  std::vector<double> heard;
  const bool lit = QTest::qWaitFor(
      [&] {
        heard = service_->levels();
        double far = 0;
        // Bands from three times the tone up are far from it.
        for (int band = 0; band < 28; ++band) {
          // Three times 5.33 is bin 16, so bands starting from about there count as far. The
          // nearer ones are left out, as energy may spill into them.
          if (bins[band].first >= 3 * toneBin) far = std::max(far, heard[band]);
        }
        // The far limit is relative to the tone's band: with 0.5 heard there, each far band must
        // stay below 0.05. Both conditions must hold in the same reading.
        return heard[toneBand] > 0.3 && far < 0.1 * heard[toneBand];
      },
      8000);
  QString shown;
  for (const double level : heard) shown += QString::number(level, 'f', 2) + QLatin1Char(' ');
  EXPECT_TRUE(lit) << "band " << toneBand << " of " << shown.toStdString();
  EXPECT_FALSE(card_->canvas() == nullptr);
}

TEST_F(VisualizerRigTest, TheSliderSetsTheSinkAndADeadServerOffersRetry) {
  // isVisibleTo asks whether the slider would show along with the card, so the answer does not
  // depend on the window itself being on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return card_->volumeSlider()->isVisibleTo(card_.get()); }, 5000))
      << "the output volume never became known";
  // 400 has to arrive at the sink as 40%, so one slider step is a tenth of a percent.
  card_->volumeSlider()->setValue(400);
  // The sink changes asynchronously, so it is polled. The space before 40% keeps a reading such as
  // 140% from matching.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}).value_or(QString()).contains(
                QStringLiteral(" 40%")); },
      5000))
      << pactl({QStringLiteral("get-sink-volume"), QStringLiteral("nullsink")}).value_or(QString()).toStdString();
  pressStart();
  server_.process.kill();
  // Waits until the process is really gone, so that the failure looked for next comes from a dead
  // server.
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
