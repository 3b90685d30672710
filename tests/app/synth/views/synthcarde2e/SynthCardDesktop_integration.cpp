// Orvanta itself on the two-screen dummy X server with a private sound
// server, the synthesizer its only card: three keys clicked on the card are
// heard on the sink's monitor at their pitches; a designed factory preset
// chosen from the card's menu rings on after the key is let go where the
// plain instrument has died away, and the button names it; the signal line
// moves while a note sounds and rests in silence. The card's pictures are
// kept under test-artifacts/. Expanded, the card opens the synthesizer's
// panel, where z, x and c are heard at their pitches, Abstract chosen in its
// visualizer menu is kept, and whose moved frame is there again after a
// restart; its drawer's Sound page turns the synthesis on, Save Sound…
// writes a package and Open Sound… brings it back after an Undo; its
// Generate page's Generate makes a new sound, names it below, and the keys
// play it; its Sample page imports a 440 Hz wave whose root is A4 and
// records what `mic` hears; a studio track's phaser drawing moves while a
// key sounds through it; the Sampler panel's texture, captured from `mic`
// while paplay feeds it a 440 Hz tone, plays from the keys at that pitch;
// a recorded track's imprint, captured there, changes C4's harmonics.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <string>
#include <QImage>
#include <QStandardPaths>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <optional>
#include <utility>
#include <nlohmann/json.hpp>

#include "app/support/DominantFrequency.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "tests/app/synth/service/synthservice/SynthDesktopFixture.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// The card's view is found where the program shows it; its rows, in the
// view's coordinates.
constexpr int presetY = 37, signalTop = 54, signalHeight = 34, keysTop = 128, keysHeight = 34, sideMargin = 14;
constexpr std::size_t keyWindowSamples = 16'384;
constexpr int sampleRate = 48'000;
// The open drawer's page selector, which the panel scrolls to the top of
// its page, with the Sound and Sample tabs, the Sound page's "Edit
// synthesis" and the Sample page's Import Sample… button, in the panel's
// coordinates; with the panel scrolled to the drawer's foot, its Record
// button, and (the page scrolled three steps) the blend's field and
// "Estimate root note".
constexpr int drawerTabsY = 85, soundTabX = 146, editSynthesisX = 43, editSynthesisY = 115;
constexpr int sampleTabX = 206, importX = 80, importY = 116, recordX = 176, recordY = 93;
constexpr int blendFieldX = 658, blendY = 114, estimateX = 95, estimateY = 174;

class SynthCardOnTheDesktop : public OrvantaTest::SynthOnlyDesktopTest {
 protected:
  void SetUp() override {
    SynthServiceOnPrivateSoundServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    startScreens({"xwininfo", "xdotool", "import"}, 196);
  }

  void TearDown() override {
    if (app_.process.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(app_.process.processId()), SIGTERM);
      EXPECT_TRUE(OrvantaTest::endsWithin(app_.process, [this] { return programErrors(); }));
    }
    SynthOnlyDesktopTest::TearDown();
  }

  // The plain instrument, dry: one clear pitch per key.
  void launch(Orvanta::SynthInstrument instrument) {
    SynthOnlyDesktopTest::launch([instrument](Orvanta::UserDefaults& d) {
      d.set("synthInstrument", Orvanta::rawValueString(instrument));
      d.set("synthSpace", 0.0);
    });
    if (HasFatalFailure()) return;
    locateCard();
  }

  // Where the card shows its view, and its name on the title row above the
  // view's rows (beside its own controls, the card's option buttons on the
  // line below where they would cut it).
  void locateCard() {
    std::vector<OrvantaTest::XWindow> columns;
    ASSERT_TRUE(waitFor([&] { return !(columns = viewable("Orvanta Desktop Dashboard")).empty(); }, 30s));
    // A freshly shown column takes a moment before its card answers a click.
    QThread::msleep(1'500);
    const QString name = QStringLiteral("CINDRAL SYNTH ENGINE");
    const auto view = shown(name, {}, QStringLiteral("!label"));
    ASSERT_TRUE(view) << "the desktop shows no synthesizer card";
    view_ = *view;
    OrvantaTest::AccessibleScreen screen(sessionBus_);
    std::optional<QRect> title;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const QRect& label : screen.findAll(name, {}, QStringLiteral("label"))) {
            if (label.left() >= view_.left() && label.right() <= view_.right() && label.top() < view_.top() + 28 &&
                label.bottom() > view_.top() - 28 * 3)
              title = label;
          }
          return title.has_value();
        },
        30s))
        << "the synthesizer card shows no name above its view";
    title_ = *title;
  }

  // In the view's coordinates.
  void moveTo(int x, int y) {
    ASSERT_TRUE(tool({"mousemove", QString::number(view_.x() + x), QString::number(view_.y() + y)}));
    QThread::msleep(200);
  }
  void clickCard(int x, int y) { click(view_.x() + x, view_.y() + y); }
  // The card's title, which expands it.
  void clickTitle() { click(title_.center().x(), title_.center().y()); }

  // Where white key `index` of the card's octave is pressed: below the
  // black keys.
  QPoint whiteKey(int index) const {
    const double w = (view_.width() - 2.0 * sideMargin) / 7;
    return {sideMargin + static_cast<int>((index + 0.5) * w), keysTop + keysHeight - 8};
  }

  // Holds the white key and returns what the monitor heard of it.
  std::vector<float> playKey(int index, int holdMilliseconds = 900) {
    const QPoint key = whiteKey(index);
    moveTo(key.x(), key.y());
    const std::size_t mark = recording().size();
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(tool({"mousedown", "1"}));
    // Held until all of the window was heard, and at least as long as asked:
    // on a loaded machine the sound can start later than any fixed hold.
    auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 9'600, keyWindowSamples);
    if (held.elapsed() < holdMilliseconds) QTest::qWait(static_cast<int>(holdMilliseconds - held.elapsed()));
    EXPECT_TRUE(tool({"mouseup", "1"}));
    EXPECT_TRUE(heard) << "white key " << index << " was not heard";
    return heard.value_or(std::vector<float>{});
  }

  // Energy of the monitor from `from` to `to` seconds after the release of
  // a key held for half a second.
  double tailEnergy(double from, double to) {
    const QPoint key = whiteKey(0);
    moveTo(key.x(), key.y());
    EXPECT_TRUE(tool({"mousedown", "1"}));
    QTest::qWait(500);
    EXPECT_TRUE(tool({"mouseup", "1"}));
    const std::size_t released = recording().size();
    std::vector<float> samples;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (samples = recording()).size() >= released + static_cast<std::size_t>(to * sampleRate); }, 20'000))
        << "the monitor stopped recording";
    const auto begin = released + static_cast<std::size_t>(from * sampleRate);
    const auto end = std::min(samples.size(), released + static_cast<std::size_t>(to * sampleRate));
    double energy = 0;
    for (std::size_t index = begin; index < end; ++index) energy += static_cast<double>(samples[index]) * samples[index];
    return energy;
  }

  // The card's picture, kept under test-artifacts/ as `name`.
  QImage keepCard(const QString& name) {
    const QString path = folder_.filePath(name);
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(view_.width()).arg(180).arg(view_.x()).arg(view_.y());
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, path})) return {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("synth-card-" + name.toStdString())).string()));
    return image;
  }
  static QImage signalStrip(const QImage& card) {
    return card.copy(sideMargin, signalTop, card.width() - 2 * sideMargin, signalHeight);
  }

  // Launched with `instrument`, Expand on the card: the synthesizer's panel,
  // focused; none (and a failure) when it does not open.
  std::optional<OrvantaTest::XWindow> openPanel(Orvanta::SynthInstrument instrument) {
    launch(instrument);
    if (HasFatalFailure()) return std::nullopt;
    clickTitle();
    std::vector<OrvantaTest::XWindow> panels;
    const bool opened = waitFor([&] { return !(panels = viewable("CINDRAL SYNTH ENGINE")).empty(); }, 20s);
    EXPECT_TRUE(opened) << "expanding the card opened no synthesizer panel";
    if (!opened) return std::nullopt;
    EXPECT_TRUE(tool({"windowfocus", "--sync", panels.front().id}));
    return panels.front();
  }
  // The panel's picture, kept under test-artifacts/ as `name`.
  QImage keepPanel(const OrvantaTest::XWindow& panel, const char* name) {
    const QString picture = folder_.filePath(QStringLiteral("panel-picture.png"));
    if (!screens_.tool("import", {"-window", panel.id, picture})) return QImage();
    const QImage image(picture);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / name).string()));
    return image;
  }

  // A picture of the screen where the panel is (the studio's page shows
  // there before the panel's own picture has it), kept under
  // test-artifacts/ as `name`.
  QImage keepPanelArea(const OrvantaTest::XWindow& panel, const char* name) {
    const QString picture = folder_.filePath(QStringLiteral("panel-area.png"));
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(panel.width).arg(panel.height).arg(panel.x).arg(panel.y);
    if (!screens_.tool("import", {"-window", "root", "-crop", crop, picture})) return QImage();
    const QImage image = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / name).string()));
    return image;
  }
  // The panel's Tracks page; whether its studio showed (kept as `name`).
  bool showTracks(const OrvantaTest::XWindow& panel, const char* name) {
    QThread::msleep(1'500);
    click(panel.x + 648, panel.y + 39);
    return waitFor(
        [&] {
          // The studio's red "Record Track 1", in either appearance.
          const QImage now = keepPanelArea(panel, name);
          if (now.isNull()) return false;
          for (int y = 105; y < 130; ++y) {
            for (int x = 110; x < 220; ++x) {
              const QColor c = now.pixelColor(x, y);
              if (c.red() > 200 && c.green() < 110 && c.blue() < 110) return true;
            }
          }
          return false;
        },
        10s);
  }

  QRect view_;
  QRect title_;
};

TEST_F(SynthCardOnTheDesktop, KeysPlayTheirPitchesADesignedPresetRingsOnAndTheSignalLineFollows) {
  const auto presets = Orvanta::synthFactoryPresets();
  const auto chosen = std::ranges::find(presets, QStringLiteral("glass-constellation"), &Orvanta::SynthFactoryPreset::id);
  ASSERT_NE(chosen, presets.end());
  ASSERT_TRUE(chosen->sound.design && !chosen->sound.design->effects.empty());
  launch(chosen->sound.instrument);
  if (HasFatalFailure()) return;
  keepCard(QStringLiteral("start.png"));

  // Octave 4: the first three white keys are C4, D4 and E4.
  const double pitches[] = {261.6256, 293.6648, 329.6276};
  for (int index = 0; index < 3; ++index) {
    const auto heard = playKey(index);
    ASSERT_EQ(heard.size(), keyWindowSamples);
    EXPECT_NEAR(OrvantaTest::dominantFrequency(heard, sampleRate), pitches[index], pitches[index] / 100) << index;
    QTest::qWait(1'500);
  }

  // The signal line waves while a note sounds, and rests once it is gone:
  // at rest it holds still between two pictures.
  QImage silent;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage earlier = std::exchange(silent, keepCard(QStringLiteral("silent.png")));
        return !silent.isNull() && signalStrip(earlier) == signalStrip(silent);
      },
      20'000))
      << "the signal line never came to rest before the note";
  const QPoint key = whiteKey(2);
  moveTo(key.x(), key.y());
  ASSERT_TRUE(tool({"mousedown", "1"}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return signalStrip(keepCard(QStringLiteral("sounding.png"))) != signalStrip(silent); }, 10'000))
      << "the signal line did not move with the note";
  ASSERT_TRUE(tool({"mouseup", "1"}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return signalStrip(keepCard(QStringLiteral("rested.png"))) == signalStrip(silent); }, 20'000))
      << "the signal line did not come to rest";

  const double plainTail = tailEnergy(1.0, 2.5);

  // The preset menu: Atmospheres, the seventh category, then its entry.
  clickCard(sideMargin + 30, presetY);
  QThread::msleep(500);
  keepCard(QStringLiteral("menu.png"));
  for (int step = 0; step < 7; ++step) ASSERT_TRUE(tool({"key", "Down"}));
  ASSERT_TRUE(tool({"key", "Right"}));
  QThread::msleep(300);
  const auto atmospheres = std::ranges::count_if(presets.begin(), chosen, [](const Orvanta::SynthFactoryPreset& p) {
    return p.category == QStringLiteral("Atmospheres");
  });
  for (int step = 0; step < atmospheres; ++step) ASSERT_TRUE(tool({"key", "Down"}));
  ASSERT_TRUE(tool({"key", "Return"}));
  ASSERT_TRUE(storedSoon("synthSoundDesign")) << "the preset's designed sound was not applied";
  keepCard(QStringLiteral("preset.png"));

  const double designedTail = tailEnergy(1.0, 2.5);
  EXPECT_GT(designedTail, 1e-4);
  EXPECT_GT(designedTail, 10 * plainTail) << "designed " << designedTail << ", plain " << plainTail;

  quit();
  if (HasFatalFailure()) return;
  auto stored =
      Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, screens_.configHome().toStdString());
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE((*stored)->data("synthSoundDesign").has_value()) << "the preset's designed sound was not applied";
}

TEST_F(SynthCardOnTheDesktop, ExpandOpensThePanelWhereTheComputerKeyboardPlaysAndItsFrameIsKept) {
  const auto presets = Orvanta::synthFactoryPresets();
  const auto plain = std::ranges::find(presets, QStringLiteral("glass-constellation"), &Orvanta::SynthFactoryPreset::id);
  ASSERT_NE(plain, presets.end());
  launch(plain->sound.instrument);
  if (HasFatalFailure()) return;
  // The card's title expands it.
  clickTitle();
  std::vector<OrvantaTest::XWindow> panels;
  ASSERT_TRUE(waitFor([&] { return !(panels = viewable("CINDRAL SYNTH ENGINE")).empty(); }, 20s))
      << "expanding the card opened no synthesizer panel";
  const auto panel = panels.front();
  EXPECT_GE(panel.width, 620);
  EXPECT_GE(panel.height, 420);
  ASSERT_TRUE(tool({"windowfocus", "--sync", panel.id}));
  QThread::msleep(500);
  const QString picture = folder_.filePath(QStringLiteral("panel.png"));
  if (screens_.tool("import", {"-window", panel.id, picture})) {
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    QImage(picture).save(QString::fromStdString((artifacts / "synth-panel.png").string()));
  }

  // z, x and c at octave 4: C4, D4 and E4.
  const std::pair<const char*, double> keys[] = {{"z", 261.6256}, {"x", 293.6648}, {"c", 329.6276}};
  for (const auto& [key, pitch] : keys) {
    const std::size_t mark = recording().size();
    ASSERT_TRUE(tool({"keydown", key}));
    auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 9'600, keyWindowSamples);
    ASSERT_TRUE(tool({"keyup", key}));
    ASSERT_TRUE(heard) << key << " was not heard";
    EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, sampleRate), pitch, pitch / 100) << key;
    QTest::qWait(1'500);
  }

  // The instrument editor's drawer opens from its header.
  const auto keepPicture = [&](const char* name) {
    if (screens_.tool("import", {"-window", panel.id, picture})) {
      const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
      QImage(picture).save(QString::fromStdString((artifacts / name).string()));
    }
  };
  click(panel.x + 90, panel.y + 237);
  QThread::msleep(800);
  keepPicture("synth-panel-drawer.png");
  // Its Sound page: "Edit synthesis" turns the synthesis on.
  click(panel.x + soundTabX, panel.y + drawerTabsY);
  QThread::msleep(500);
  click(panel.x + editSynthesisX, panel.y + editSynthesisY);
  QThread::msleep(500);
  keepPicture("synth-panel-sound.png");
  // The panel scrolled (on its scroll bar) down to the command row.
  ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + 727), QString::number(panel.y + 200)}));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(tool({"click", "5"}));
  QThread::msleep(500);
  keepPicture("synth-panel-commands.png");

  // Save Sound… into a package, Undo turns the synthesis off, Open Sound…
  // brings the saved sound back.
  const std::filesystem::path package = std::filesystem::path(folder_.path().toStdString()) / "Kept.orvansound";
  const auto choose = [&](const char* title, const std::filesystem::path& path) {
    ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, QString::fromLatin1(title), QString::fromStdString(path.string())))
        << title << " opened no panel or stayed open";
  };
  click(panel.x + 256, panel.y + 310);
  choose("Save Sound", package);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return std::filesystem::is_regular_file(package / "sound.json"); }, 20s))
      << "Save Sound wrote no package";
  {
    std::ifstream in(package / "sound.json");
    const auto saved = nlohmann::json::parse(in, nullptr, false);
    EXPECT_EQ(saved.value("/design/synthesis/enabled"_json_pointer, false), true) << saved.dump();
  }
  click(panel.x + 75, panel.y + 310);
  QThread::msleep(500);
  click(panel.x + 357, panel.y + 310);
  choose("Open Sound", package);
  if (HasFatalFailure()) return;
  QThread::msleep(1'000);
  keepPicture("synth-panel-opened.png");

  // Abstract, from the header's visualizer menu.
  click(panel.x + 585, panel.y + 39);
  QThread::msleep(500);
  for (const char* key : {"Down", "Down", "Return"}) ASSERT_TRUE(tool({"key", key}));
  QThread::msleep(500);

  // Moved, the frame is there again after a restart.
  ASSERT_TRUE(tool({"windowmove", panel.id, "300", "200"}));
  QThread::msleep(800);
  const auto moved = viewable("CINDRAL SYNTH ENGINE");
  ASSERT_FALSE(moved.empty());
  quit();
  if (HasFatalFailure()) return;
  {
    auto stored =
        Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, screens_.configHome().toStdString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)->string("synthGeneratedVisualizer"), QStringLiteral("abstract"));
    // The opened package's sound, its synthesis on, is the one kept.
    const auto design = (*stored)->data("synthSoundDesign");
    ASSERT_TRUE(design.has_value());
    const auto json = nlohmann::json::parse(design->toStdString(), nullptr, false);
    EXPECT_EQ(json.value("/synthesis/enabled"_json_pointer, false), true) << design->toStdString();
  }
  // The expansion itself is not kept: the card's title opens it again.
  SynthOnlyDesktopTest::launch({});
  if (HasFatalFailure()) return;
  locateCard();
  if (HasFatalFailure()) return;
  clickTitle();
  std::vector<OrvantaTest::XWindow> again;
  ASSERT_TRUE(waitFor([&] { return !(again = viewable("CINDRAL SYNTH ENGINE")).empty(); }, 30s))
      << "the expanded synthesizer did not come back";
  EXPECT_EQ(QPoint(again.front().x, again.front().y), QPoint(moved.front().x, moved.front().y));
}

}  // namespace

namespace {

TEST_F(SynthCardOnTheDesktop, GenerateOnTheDrawerMakesANewSoundNamedBelowThatTheKeysPlay) {
  const auto opened = openPanel(Orvanta::SynthInstrument::velvetCurrent);
  if (!opened) return;
  const OrvantaTest::XWindow panel = *opened;
  const auto keep = [&](const char* name) { return keepPanel(panel, name); };
  // The drawer opens on its Generate page; its own scroll shows the rest.
  const QImage closed = keep("synth-generate-closed.png");
  click(panel.x + 90, panel.y + 237);
  ASSERT_TRUE(waitFor([&] { return keep("synth-generate-open.png") != closed; }, 10s)) << "the drawer did not open";
  const auto scroll = [&](int y, int clicks) {
    ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + 370), QString::number(panel.y + y)}));
    for (int i = 0; i < clicks; ++i) ASSERT_TRUE(tool({"click", "5"}));
  };
  scroll(310, 10);
  scroll(280, 15);
  // Settled: the two scroll bars alike in two pictures in a row (the
  // backdrop behind the drawer keeps drifting).
  const auto bars = [](const QImage& picture) {
    return std::pair{picture.copy(QRect(700, 96, 8, 180)), picture.copy(QRect(723, 84, 9, 230))};
  };
  std::optional<std::pair<QImage, QImage>> last;
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage now = keep("synth-generate-page.png");
        if (now.isNull()) return false;
        return std::exchange(last, bars(now)) == bars(now);
      },
      10s));
  const QImage page = keep("synth-generate-page.png");
  ASSERT_FALSE(page.isNull());
  const QRect messages(30, 250, 680, 45);

  // Generate: the lines below name the new sound, and z plays it.
  click(panel.x + 75, panel.y + 211);
  QImage generated;
  EXPECT_TRUE(waitFor(
      [&] {
        generated = keep("synth-generated.png");
        return !generated.isNull() && generated.copy(messages) != page.copy(messages);
      },
      10s))
      << "the message line did not change";
  const std::size_t mark = recording().size();
  ASSERT_TRUE(tool({"keydown", "z"}));
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 0, 4'800);
  ASSERT_TRUE(tool({"keyup", "z"}));
  EXPECT_TRUE(heard) << "the generated sound was not heard from the keys";
  quit();
}

}  // namespace

namespace {

// The drawer's Sample page: a sox-made 440 Hz WAV imported there gets the
// root A4, so the key of A4 plays it at 440 Hz; Record takes eight seconds
// of what paplay feeds into `mic` (a 220 Hz tone: root A3), which is the
// sample kept. The page's pictures are kept under test-artifacts/.
TEST_F(SynthCardOnTheDesktop, TheSamplePageImportsAWaveAtItsRootAndRecordsTheMicrophone) {
  if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
  const QString tone = folder_.filePath(QStringLiteral("a4.wav"));
  const QString low = folder_.filePath(QStringLiteral("a3.wav"));
  for (const auto& [path, pitch, seconds] : {std::tuple{tone, "440", "1.5"}, std::tuple{low, "220", "9"}}) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                         QStringLiteral("48000"), QStringLiteral("-c"),
                                                         QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                         path, QStringLiteral("synth"), QString::fromLatin1(seconds),
                                                         QStringLiteral("sine"), QString::fromLatin1(pitch),
                                                         QStringLiteral("vol"), QStringLiteral("0.5")}),
              0);
  }
  const auto opened = openPanel(Orvanta::SynthInstrument::velvetCurrent);
  if (!opened) return;
  const OrvantaTest::XWindow panel = *opened;
  const auto keep = [&](const char* name) { return keepPanel(panel, name); };
  const QImage closed = keep("synth-sample-closed.png");
  click(panel.x + 90, panel.y + 237);
  ASSERT_TRUE(waitFor([&] { return keep("synth-sample-drawer.png") != closed; }, 10s)) << "the drawer did not open";
  QThread::msleep(800);
  click(panel.x + sampleTabX, panel.y + drawerTabsY);
  QThread::msleep(800);
  keep("synth-sample-page.png");

  // Import Sample…, then the panel scrolled down to the drawer's foot and
  // the page to its root row.
  click(panel.x + importX, panel.y + importY);
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(screens_, QStringLiteral("Import Sample"), tone))
      << "Import Sample opened no panel or it stayed open";
  QThread::msleep(1'500);
  const auto scroll = [&](int x, int y, int clicks, const char* button = "5") {
    ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + x), QString::number(panel.y + y)}));
    for (int i = 0; i < clicks; ++i) ASSERT_TRUE(tool({"click", button}));
    QThread::msleep(500);
  };
  scroll(727, 200, 10);
  scroll(370, 200, 3);
  // The sample alone (blend 1), its root estimated: A4, which key n plays
  // at 440 Hz (from root C4 it would sound at 740 Hz).
  click(panel.x + blendFieldX, panel.y + blendY);
  ASSERT_TRUE(tool({"key", "ctrl+a"}));
  ASSERT_TRUE(tool({"type", "1"}));
  ASSERT_TRUE(tool({"key", "Return"}));
  click(panel.x + estimateX, panel.y + estimateY);
  QThread::msleep(1'500);
  keep("synth-sample-a4.png");
  const std::size_t mark = recording().size();
  ASSERT_TRUE(tool({"keydown", "n"}));
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 4'800, keyWindowSamples);
  ASSERT_TRUE(tool({"keyup", "n"}));
  ASSERT_TRUE(heard) << "the imported sample was not heard from the keys";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, sampleRate), 440.0, 4.4);
  QTest::qWait(1'000);

  // Record (the page back at its top): eight seconds of `mic` while paplay
  // feeds it the low tone; its root estimated is A3.
  ASSERT_TRUE(pactl({"set-default-source", "mic"}));
  scroll(370, 200, 3, "4");
  OrvantaTest::ChildProcess microphone;
  playIntoMic(microphone, low);
  click(panel.x + recordX, panel.y + recordY);
  QThread::msleep(3'000);
  keep("synth-sample-recording.png");
  EXPECT_TRUE(microphone.process.waitForFinished(20'000));
  QThread::msleep(3'000);
  keep("synth-sample-recorded.png");
  scroll(370, 200, 3);
  click(panel.x + estimateX, panel.y + estimateY);
  QThread::msleep(1'500);
  keep("synth-sample-a3.png");
  quit();
  if (HasFatalFailure()) return;
  auto stored =
      Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, screens_.configHome().toStdString());
  ASSERT_TRUE(stored.has_value());
  const auto design = (*stored)->data("synthSoundDesign");
  ASSERT_TRUE(design.has_value());
  const auto json = nlohmann::json::parse(design->toStdString(), nullptr, false);
  EXPECT_EQ(json.value("/sample/root"_json_pointer, 0), 57) << design->toStdString();
  EXPECT_EQ(json.value("/sample/name"_json_pointer, std::string()), "Recorded sample");
  EXPECT_TRUE(json.contains(nlohmann::json::json_pointer("/sample/assetID"))) << design->toStdString();
}

}  // namespace

namespace {

// The studio's Effects panel: a phaser's drawing follows its live readout,
// so it moves while a held key sounds through the track.
TEST_F(SynthCardOnTheDesktop, TheTrackPhasersDrawingMovesWhileAKeySoundsThroughIt) {
  const auto opened = openPanel(Orvanta::SynthInstrument::velvetCurrent);
  if (!opened) return;
  const OrvantaTest::XWindow panel = *opened;
  const auto keep = [&](const char* name) { return keepPanelArea(panel, name); };
  // Tracks, then Effects, "Add effect" > Classic Phaser (the fifth kind),
  // and the workspace's column (under its fixed header) scrolled down to the
  // phaser's drawing.
  ASSERT_TRUE(showTracks(panel, "synth-effects-tracks.png")) << "Tracks showed no studio";
  click(panel.x + 145, panel.y + 323);
  QThread::msleep(800);
  click(panel.x + 686, panel.y + 355);
  QThread::msleep(500);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tool({"key", "Down"}));
  ASSERT_TRUE(tool({"key", "Return"}));
  QThread::msleep(800);
  ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + 370), QString::number(panel.y + 250)}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tool({"click", "5"}));
  QThread::msleep(800);
  const QRect drawing(34, 228, 678, 52);
  const QImage still = keep("synth-effects-phaser.png").copy(drawing);
  ASSERT_FALSE(still.isNull());
  ASSERT_TRUE(tool({"keydown", "z"}));
  const bool moved = waitFor(
      [&] {
        const QImage now = keep("synth-effects-phaser-sounding.png").copy(drawing);
        return !now.isNull() && now != still;
      },
      10s);
  ASSERT_TRUE(tool({"keyup", "z"}));
  EXPECT_TRUE(moved) << "the phaser's drawing stood still while its track sounded";
  quit();
}

// The studio's Sampler panel: the built-in microphone (here `mic`, fed a
// 440 Hz tone by paplay) enabled, its last second captured as the selected
// track's texture, which z (C4, the texture's root) plays at 440 Hz.
TEST_F(SynthCardOnTheDesktop, TheSamplerPanelsMicTextureFromTheMicPlaysFromTheKeys) {
  if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
  const QString tone = folder_.filePath(QStringLiteral("mic-a4.wav"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                               QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), tone,
                               QStringLiteral("synth"), QStringLiteral("30"), QStringLiteral("sine"),
                               QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")}),
            0);
  ASSERT_TRUE(pactl({"set-default-source", "mic"}));
  const auto opened = openPanel(Orvanta::SynthInstrument::velvetCurrent);
  if (!opened) return;
  const OrvantaTest::XWindow panel = *opened;
  const auto keep = [&](const char* name) { return keepPanelArea(panel, name); };
  // Tracks, then Sampler and "Enable built-in mic".
  ASSERT_TRUE(showTracks(panel, "synth-sampler-tracks.png")) << "Tracks showed no studio";
  click(panel.x + 226, panel.y + 323);
  QThread::msleep(800);
  OrvantaTest::ChildProcess microphone;
  playIntoMic(microphone, tone);
  click(panel.x + 668, panel.y + 355);
  // A second of the tone, then the workspace scrolled down to "Capture
  // last second".
  QThread::msleep(3'000);
  ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + 370), QString::number(panel.y + 250)}));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(tool({"click", "5"}));
  QThread::msleep(800);
  keep("synth-sampler-microphone.png");
  click(panel.x + 666, panel.y + 258);
  QThread::msleep(3'000);
  keep("synth-sampler-captured.png");
  microphone.process.kill();
  microphone.process.waitForFinished(5'000);

  ASSERT_TRUE(tool({"windowfocus", "--sync", panel.id}));
  QThread::msleep(1'000);
  const std::size_t mark = recording().size();
  ASSERT_TRUE(tool({"keydown", "z"}));
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 4'800, keyWindowSamples);
  ASSERT_TRUE(tool({"keyup", "z"}));
  ASSERT_TRUE(heard) << "the texture was not heard from the keys";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, sampleRate), 440.0, 4.4)
      << "z did not play the captured texture (the plain instrument's C4 is 261.6 Hz)";
  quit();
}

// The Sampler panel's imprint: a take on track 1, "Capture track tone",
// and C4 from the keys sounds with other harmonics than before.
TEST_F(SynthCardOnTheDesktop, CapturingATracksImprintChangesTheKeysHarmonics) {
  // A key held while the monitor is listened to is held for seconds on a
  // loaded machine: the server's key repeat would restart the note.
  ASSERT_TRUE(screens_.tool("xset", {"r", "off"}));
  const auto opened = openPanel(Orvanta::SynthInstrument::aetherGlass);
  if (!opened) return;
  const OrvantaTest::XWindow panel = *opened;
  const auto keep = [&](const char* name) { return keepPanelArea(panel, name); };
  // C4's first six harmonics, relative to the strongest.
  const auto harmonics = [&] {
    const std::size_t mark = recording().size();
    EXPECT_TRUE(tool({"keydown", "z"}));
    const auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 4'800, 9'600);
    EXPECT_TRUE(tool({"keyup", "z"}));
    EXPECT_TRUE(heard) << "C4 was not heard";
    std::vector<double> levels;
    for (int k = 1; k <= 6; ++k)
      levels.push_back(heard ? std::sqrt(OrvantaTest::goertzelPower(*heard, 261.626 * k)) : 0.0);
    const double strongest = std::max(*std::ranges::max_element(levels), 1e-12);
    for (double& level : levels) level /= strongest;
    QThread::msleep(1'500);
    return levels;
  };
  ASSERT_TRUE(showTracks(panel, "synth-imprint-tracks.png")) << "Tracks showed no studio";
  // Record Track 1: four keys, then Stop.
  click(panel.x + 164, panel.y + 115);
  QThread::msleep(1'500);
  ASSERT_TRUE(tool({"windowfocus", "--sync", panel.id}));
  for (const char* key : {"z", "x", "c", "v"}) {
    ASSERT_TRUE(tool({"keydown", key}));
    QThread::msleep(400);
    ASSERT_TRUE(tool({"keyup", key}));
    QThread::msleep(300);
  }
  click(panel.x + 65, panel.y + 115);
  QThread::msleep(1'500);
  keep("synth-imprint-take.png");
  ASSERT_TRUE(tool({"windowfocus", "--sync", panel.id}));
  const std::vector<double> before = harmonics();

  // Sampler, the workspace's column scrolled to "Capture track tone".
  click(panel.x + 226, panel.y + 323);
  QThread::msleep(800);
  ASSERT_TRUE(tool({"mousemove", QString::number(panel.x + 370), QString::number(panel.y + 250)}));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(tool({"click", "5"}));
  QThread::msleep(800);
  keep("synth-imprint-sampler.png");
  click(panel.x + 668, panel.y + 351);
  QThread::msleep(8'000);
  keep("synth-imprint-captured.png");
  ASSERT_TRUE(tool({"windowfocus", "--sync", panel.id}));
  const std::vector<double> after = harmonics();
  // An overtone that is heard at all moved by more than a factor of 1.6.
  bool changed = false;
  std::string levels;
  for (std::size_t k = 1; k < before.size(); ++k) {
    const double larger = std::max(before[k], after[k]);
    const double smaller = std::max(std::min(before[k], after[k]), 1e-6);
    changed = changed || (larger >= 0.05 && larger / smaller > 1.6);
  }
  for (std::size_t k = 0; k < before.size(); ++k)
    levels += std::to_string(before[k]) + " -> " + std::to_string(after[k]) + "; ";
  EXPECT_TRUE(changed) << "the imprint left C4's harmonics as they were: " << levels;
  quit();
}

}  // namespace
