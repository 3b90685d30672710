/*
 * Checks the audio recorder's card from its pure helpers up to its place in a desktop column. The
 * first tests call static functions for texts, heights, meter segments and the track a row plays,
 * with no model behind them. The rest run on a fixture that joins a real recorder service to fake
 * input captures, a temporary settings store and an editor double, and hands them to one app
 * model. A test presses the card's controls, feeds sound through the captures' callbacks, waits on
 * the event loop for the recorder's phase to change, and then compares card, recorder and disk.
 * Rows can be rebuilt when the recorder's state changes, so many lookups are made again by object
 * name.
 */
#include "app/kit/symbols/SymbolIcons.h"
#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/views/RecorderSourceRows.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QApplication>
#include <QTest>
#include <QProgressBar>

#include <QEnterEvent>
#include <QLayout>

#include <gtest/gtest.h>

#include "app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/support/LoadedVideoEditor.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/QuietVideoEditor.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

TEST(RecorderCardTexts, ElapsedTimeAndReservedHeight) {
  // Seconds are cut, not rounded, and minutes run past the hour: 3725 is 62 × 60 + 5, so it reads
  // 62:05 and not 1:02:05.
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(0), "00:00");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(65.9), "01:05");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(3725), "62:05");
  // A negative or NaN time is no time at all and gets a dash, so neither reaches the division into
  // minutes and seconds.
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(-1), "—");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(std::nan("")), "—");
  // The arguments are the number of recordings and the number of tracks. One track and no
  // recording is the base of 232.
  EXPECT_EQ(DesktopAudioRecorderModule::estimatedHeight(0, 1), 232);
  // Five tracks add the same 102 that three tracks add in the card's height test, so the track
  // part is capped. One recording adds 41 there, and the four further ones add 46 in all here.
  EXPECT_EQ(DesktopAudioRecorderModule::estimatedHeight(5, 5), 232 + 102 + 41 + 46);
}

// Month and day in two digits, then the hour as the locale writes it.
TEST(RecorderCardTexts, ARowsStartFollowsTheLocale) {
  // All cases share one date, 6 December. Its day and month differ, so a swapped order shows, and
  // the one-digit day shows the padding to two digits.
  struct Case {
    QLocale locale;
    QTime time;
    QString text;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), QTime(6, 21, 5), "12/06, 6:21 AM"},
      {QLocale(QLocale::English, QLocale::UnitedStates), QTime(14, 5), "12/06, 2:05 PM"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), QTime(14, 5), "06/12, 14:05"},
      {QLocale(QLocale::German, QLocale::Germany), QTime(6, 21), "06.12, 06:21"},
      {QLocale(QLocale::Japanese, QLocale::Japan), QTime(14, 5), "12/06, 14:05"},
      // Its short date writes the month as a name and its short time has
      // seconds: the row writes the month as a number and leaves them out.
      {QLocale::c(), QTime(14, 5, 9), "06 12, 14:05"},
  };
  for (const auto& c : cases) {
    // The locale is passed in rather than taken from the system, so the expected texts hold on a
    // machine with other regional settings.
    QString text = DesktopAudioRecorderModule::startText(QDateTime(QDate(2026, 12, 6), c.time), c.locale);
    // Newer locale data puts a narrow no-break space before the marker.
    text.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' ');
    // The locale's name is printed with a failure, since two cases share a time and the texts
    // alone would not tell which one broke.
    EXPECT_EQ(text, c.text) << c.locale.name().toStdString();
  }
}

// Covers the length shown on a recording's row, and the rule for its track: a stored choice if the
// recording has that source, else Input 1 if it has it, else another source it holds, and nothing
// for a recording without sources.
TEST(RecorderCardTexts, RowDurationsAndTheTrackARowPlays) {
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(3725), "62:05");
  // Cut like the elapsed time, so 59.9 stays 0:59 and does not turn into 1:00. The minutes are not
  // padded here, unlike the 00:00 of the running clock.
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(59.9), "0:59");
  // Negative zero compares equal to zero, so it must read as an empty recording and neither as a
  // dash nor with a minus sign.
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(-0.0), "0:00");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(-1), "—");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(std::numeric_limits<double>::infinity()), "—");

  using S = AudioRecorderSource;
  const QUuid id = QUuid::createUuid();
  // Pairs a recording's sources and the stored choice with the source that should play. Input 1
  // stands second in the lists that hold it, so taking the first source of the list would fail the
  // second case.
  struct Case {
    std::vector<S> sources;
    std::optional<S> chosen;
    std::optional<S> plays;
  } cases[] = {
      {{S::systemAudio, S::secondAudioInput}, {}, S::systemAudio},
      {{S::systemAudio, S::audioInput}, {}, S::audioInput},
      {{S::systemAudio, S::audioInput}, S::systemAudio, S::systemAudio},
      // A choice the recording no longer has is passed over.
      {{S::systemAudio, S::audioInput}, S::secondAudioInput, S::audioInput},
      {{}, S::audioInput, std::nullopt},
  };
  for (const auto& c : cases) {
    AudioRecordingSummary recording;
    recording.id = id;
    recording.sources = c.sources;
    std::map<QUuid, S> chosen;
    // With no choice the map stays empty instead of holding a default, which covers the lookup of
    // a recording nobody has chosen a track for.
    if (c.chosen) chosen[id] = *c.chosen;
    EXPECT_EQ(DesktopAudioRecorderModule::selectedPlaybackSource(recording, chosen), c.plays)
        << c.sources.size() << " sources";
  }
}

TEST(RecorderCardTexts, MeterSegmentsAndPeakTexts) {
  // The meter spans −60 to 0 dB in 30 segments of 2 dB, and a segment lights once its whole step
  // is reached. For −12.4 that is (−12.4 + 60) / 2 = 23.8, so 23 are lit; −59 gives 0.5 and lights
  // none. The text follows another rule: it rounds to whole decibels and writes −∞ from −60 down
  // and for NaN.
  struct Case {
    double peak;
    int lit;
    const char* text;
  } cases[] = {
      {-80, 0, "−∞ dBFS"}, {-60, 0, "−∞ dBFS"}, {-59, 0, "-59 dBFS"}, {-58, 1, "-58 dBFS"},
      {-12.4, 23, "-12 dBFS"}, {-5, 27, "-5 dBFS"}, {0, 30, "0 dBFS"}, {std::nan(""), 0, "−∞ dBFS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecorderTrackRow::litSegments(c.peak), c.lit) << c.peak;
    EXPECT_EQ(recorderPeakText(c.peak), QString::fromUtf8(c.text)) << c.peak;
  }
  // −5 dBFS lights 21 green and 6 orange segments, and none of the 3 red.
  std::map<QRgb, int> lit, all;
  // Counts segments by colour, once for the whole meter and once for the lit part. At −5 the lit
  // part is segments 0 to 26, so segment 26 is both the last one lit and the last orange one.
  for (int i = 0; i < RecorderTrackRow::segmentCount; ++i) {
    ++all[RecorderTrackRow::segmentColor(i).rgb()];
    if (i < RecorderTrackRow::litSegments(-5)) ++lit[RecorderTrackRow::segmentColor(i).rgb()];
  }
  EXPECT_EQ(all.size(), 3U);
  EXPECT_EQ(lit[RecorderTrackRow::segmentColor(0).rgb()], 21);
  EXPECT_EQ(lit[RecorderTrackRow::segmentColor(26).rgb()], 6);
  // count() asks without inserting, where the index operator would add an entry of zero for red.
  EXPECT_EQ(lit.count(QColor(Qt::red).rgb()), 0U);
  EXPECT_EQ(all[QColor(Qt::red).rgb()], 3);
}

// A source chip's capsule is dimmed with the rest of it while disabled, as
// the kit's buttons dim their ground.
TEST(RecorderCardTexts, ADisabledSourceChipDimsItsCapsule) {
  // The chip is drawn straight into an image and never shown, so the test needs no window and no
  // style around it.
  RecorderSourceChip chip(QStringLiteral("IN"));
  chip.resize(90, 20);
  chip.setInk(Qt::white);
  // The capsule's fill right of the title, clear of the text and the rim.
  const auto groundAlpha = [&] {
    QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Starting from full transparency makes the alpha read
    // later come from the chip alone.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background that render() draws by default.
    // That background would fill the image and hide the alpha of the capsule.
    chip.render(&image, {}, {}, QWidget::DrawChildren);
    return qAlpha(image.pixel(chip.width() - 8, chip.height() / 2));
  };
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "on" : "off");
    chip.setChecked(checked);
    chip.setEnabled(true);
    const int enabled = groundAlpha();
    // Without a visible ground the next comparison would hold for nothing, since zero times the
    // opacity is still zero.
    ASSERT_GT(enabled, 0);
    chip.setEnabled(false);
    // Alpha is stored in whole steps of 255, so both readings carry rounding and an exact match
    // cannot be asked for.
    EXPECT_NEAR(groundAlpha(), enabled * HoverButton::disabledOpacity, 1.5);
  }
}

// The media editor as a recording opens in it.
struct OpeningEditor final : QuietVideoEditor {
  // These fields keep what an opening recording hands over, for the tests to read after the import
  // has arrived.
  QString name;
  bool audioMode = false;
  QList<QUrl> imported;
  // Answers at once with success, so the opening can go on to the name, the audio mode and the
  // import without a real project.
  QCoro::Task<bool> startNewProject() override { co_return true; }
  void setProjectName(const QString& text) override { name = text; }
  void setAudioMode(bool audio) override { audioMode = audio; }
  // Adds to the list instead of replacing it, so a recording imported twice shows up as a wrong
  // count.
  void importMedia(const QList<QUrl>& urls) override { imported += urls; }
};

// Holds the world one card lives in. The model owns the recorder and the editor, and the fixture
// keeps plain pointers to them, which are good only until makeModel runs again. Recordings go to a
// temporary folder that outlasts a model, so a test can put files there and build a new model that
// finds them.
class RecorderCardTest : public ::testing::Test {
 protected:
  RecorderCardTest() {
    // The settings live under a temporary home, so tests neither read nor change the user's own
    // and start with nothing chosen.
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    // Gives tests the common set-up with a ready editor double. A test that needs another editor
    // or files laid out beforehand calls makeModel a second time.
    makeModel(Editor::made);
  }

  // The media editor: made with the model, made on its first use (counted),
  // or none in the program.
  enum class Editor { made, onFirstUse, none, real };
  // Builds the recorder, the editor of the wanted kind and the model, replacing any earlier ones.
  // Besides the kinds named above, real puts in a loaded VideoEditorModel whose import takes its
  // true course. Cards made on the earlier model must be gone before this is called.
  void makeModel(Editor kind) {
    // The old model goes first, and with it the old recorder, so two recorders never work on the
    // same folder and store.
    model_.reset();
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = std::filesystem::path(dir_.path().toStdString()) / "Recordings";
    // Reads the fixture's list at each call. A test plugs or unplugs a device by changing devices_
    // and having the recorder refresh.
    dependencies.inputDevices = [this] { return devices_; };
    // Device 7 is the one with the identifier mic-a, so with an empty store the recorder starts
    // with the Desk Microphone as Input 1.
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(7); };
    dependencies.defaults = store_.get();
    // All captures report to the same ledger, through which a test reaches the callbacks of a
    // started capture and plays the microphone's part.
    dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs_); };
    // The clock is not kept by the fixture, so nothing in these tests can move it.
    dependencies.clock = std::make_shared<ManualClock>();
    // Notes the paths that would be shown in the file manager and opens no window.
    dependencies.revealInFiles = [this](const std::vector<std::filesystem::path>& items) { revealed_.push_back(items); };
    auto recorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    // The plain pointer is taken before the service is moved away; afterwards the unique_ptr here
    // is empty.
    recorder_ = recorder.get();
    AppModelServices services;
    services.workServices.audioRecorder = std::move(recorder);
    // Forgets the editor that went with the old model. For a lazily made editor the null also
    // tells that none exists yet.
    editor_ = nullptr;
    editorsMade_ = 0;
    if (kind == Editor::made) {
      auto editor = std::make_unique<OpeningEditor>();
      editor_ = editor.get();
      services.videoEditor = std::move(editor);
    } else if (kind == Editor::real) {
      auto editor = OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(std::nullopt));
      realEditor_ = editor.get();
      services.videoEditor = std::move(editor);
    } else if (kind == Editor::onFirstUse) {
      // Runs when the model first needs an editor, and counts each run. The plain pointer is set
      // here since nobody else sees the editor before the model owns it.
      services.makeVideoEditor = [this](std::optional<std::filesystem::path>) -> std::unique_ptr<VideoEditorControlling> {
        ++editorsMade_;
        auto editor = std::make_unique<OpeningEditor>();
        editor_ = editor.get();
        return editor;
      };
    }
    // The model takes over the services but only refers to the store, which therefore has to
    // outlive it.
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    // Registers the recorder's views, and comes before the tests ask moduleView or ModuleCard for
    // the card.
    installAudioRecorderViews();
  }

  // The view given by the caller owns the card, and the returned pointer is the same object seen
  // as its own class. It is null if another kind of view was made, which callers check before
  // using it.
  DesktopAudioRecorderModule* makeCard(std::unique_ptr<QWidget>& view) {
    view.reset(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
    return dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  }

  // One take through the card's Record button: a block of input heard, then stopped.
  void recordATake(DesktopAudioRecorderModule& card) {
    card.recordButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
    // back() is the capture started last, which is the one for this take when a test records
    // several. The sound has to come before the stop, since a take without any ends as a failure.
    inputs_->starts.back().onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
    card.recordButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  }

  // "*" marks the chosen entry: checked, or carrying the icon set's check
  // (then never a checkable entry, whose check the style would draw too).
  static QStringList entries(const QMenu* menu) {
    // Turns a menu into a list of texts in order, with "|" for a separator, so that one comparison
    // covers entries, order and the chosen mark.
    QStringList texts;
    for (const auto* action : menu->actions()) {
      if (action->isSeparator()) {
        texts << "|";
        continue;
      }
      const bool symbolCheck = action->property("symbol").toString() == QStringLiteral("checkmark");
      // An entry with the icon set's check must really have an icon and must not be checkable as
      // well, or two checks could appear beside one text. EXPECT is used because an ASSERT cannot
      // stand in a function that returns a value.
      EXPECT_FALSE(symbolCheck && (action->isCheckable() || action->icon().isNull())) << action->text().toStdString();
      texts << action->text() + (action->isChecked() || symbolCheck ? "*" : "");
    }
    return texts;
  }

  // Identifier, device number and name. Choices are stored by identifier, while the system's
  // default is reported by number.
  std::vector<AudioInputDevice> devices_{{"mic-a", 7, "Desk Microphone"}, {"mic-b", 8, "Headset"}};
  QTemporaryDir dir_;
  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  // Shared with each capture, so the ledger stays whole whichever of the captures and the fixture
  // goes first.
  std::shared_ptr<FakeInputCaptureLedger> inputs_ = std::make_shared<FakeInputCaptureLedger>();
  std::vector<std::vector<std::filesystem::path>> revealed_;
  AudioRecorderService* recorder_ = nullptr;
  OpeningEditor* editor_ = nullptr;
  VideoEditorModel* realEditor_ = nullptr;
  int editorsMade_ = 0;
  // Declared last so that it is destroyed first. The recorder inside it refers to the store, and
  // its callbacks read the device list, the ledger and the revealed paths above.
  std::unique_ptr<AppModel> model_;
};

// Follows one recording through its whole life on the card: recorded, listed, opened in the
// editor, shown in the file manager and deleted. The steps build on each other, so their order
// matters.
TEST_F(RecorderCardTest, RecordsListsRevealsAndDeletesThroughTheCard) {
  std::unique_ptr<QWidget> view(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
  auto* card = dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->statusMessage(), "1 separate WAV track(s)");
  card->systemAudioSwitch()->click();
  EXPECT_TRUE(recorder_->capturesSystemAudio());
  // Switched back off, so that the recording has Input 1 as its single source and the row has one
  // track to show.
  card->systemAudioSwitch()->click();
  // The header's dot is a drawn circle, grey at rest and red while recording.
  const auto* dot = card->findChild<QLabel*>("recorderStateDot");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->text().isEmpty());
  // Reads the middle pixel of the dot's picture. Grey has red and blue nearly equal; the recording
  // colour has far more red than blue.
  const auto dotCentre = [&] {
    const QImage image = dot->pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  };
  EXPECT_LT(std::abs(dotCentre().red() - dotCentre().blue()), 20) << "grey at rest";

  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  EXPECT_GT(dotCentre().red() - dotCentre().blue(), 60) << "red while recording";
  EXPECT_EQ(card->recordButton()->text(), "STOP");
  EXPECT_FALSE(card->systemAudioSwitch()->isEnabled()) << "sources stay fixed while recording";
  // Feeds the capture directly, as the device would. Without this block the stop would end in a
  // failure and no row would be listed.
  inputs_->starts.at(0).onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  EXPECT_EQ(card->recordButton()->text(), "RECORD");
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  const auto rows = card->findChildren<QWidget*>("recorderRecentRow");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]->findChild<QLabel*>("recorderRecentStart")->text(),
            DesktopAudioRecorderModule::startText(recorder_->recordings().front().startedAt, QLocale()));
  // Symbols, not a cross that reads as close.
  for (const auto& [name, symbol] : {std::pair{"recorderPlayButton", "play.fill"}, {"recorderRevealButton", "folder"},
                                     {"recorderEditorButton", "waveform"}, {"recorderDeleteButton", "trash"}}) {
    EXPECT_EQ(rows[0]->findChild<HoverButton*>(name)->leadingSymbol(), symbol) << name;
  }
  // A recording with one source names its track with a plain symbol, whereas one with two gets a
  // menu to choose from.
  const auto* track = rows[0]->findChild<QLabel*>("recorderSourceSymbol");
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->text().isEmpty());
  EXPECT_FALSE(track->pixmap().isNull());
  EXPECT_EQ(track->toolTip(), "Input 1");

  rows[0]->findChild<HoverButton*>("recorderEditorButton")->click();
  // The import is the last thing the editor double receives, so once it is there the name and the
  // audio mode can be read as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor_->imported.isEmpty(); }, 5000)) << "nothing reached the editor";
  const QString folder = recorder_->recordings().front().folderURL.toLocalFile();
  // A folder path may end in a slash, and QFileInfo gives an empty file name for such a path.
  // cleanPath takes the slash off first.
  EXPECT_EQ(editor_->name, QFileInfo(QDir::cleanPath(folder)).fileName() + " — Input 1");
  EXPECT_TRUE(editor_->audioMode);
  ASSERT_EQ(editor_->imported.size(), 1);
  EXPECT_EQ(QFileInfo(editor_->imported[0].toLocalFile()).dir().path(), QDir::cleanPath(folder));
  EXPECT_TRUE(model_->showsVideoEditorModule());

  // Show in Files selects the chosen track's parts, or the folder once
  // they are gone.
  const std::filesystem::path session = folder.toStdString();
  rows[0]->findChild<HoverButton*>("recorderRevealButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return revealed_.size() == 1; }, 5000));
  EXPECT_EQ(revealed_[0], std::vector<std::filesystem::path>{session / "audio-input-part-001.wav"});
  // Taking the track's one part away leaves nothing to select, so the next press has to fall back
  // to the recording's folder.
  std::filesystem::remove(session / "audio-input-part-001.wav");
  card->findChild<HoverButton*>("recorderRevealButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return revealed_.size() == 2; }, 5000));
  EXPECT_EQ(revealed_[1], std::vector<std::filesystem::path>{session});

  bool asked = false;
  // Replaces the message box, so no window opens and the answer arrives inside the click itself.
  // The first answer is no and must leave the recording in place.
  card->confirmDeletion = [&](QWidget*, std::function<void(bool)> answered) {
    asked = true;
    answered(false);
  };
  rows[0]->findChild<HoverButton*>("recorderDeleteButton")->click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(recorder_->recordings().size(), 1U) << "a cancelled confirmation deletes nothing";
  card->confirmDeletion = [](QWidget*, std::function<void(bool)> answered) { answered(true); };
  card->findChild<HoverButton*>("recorderDeleteButton")->click();
  EXPECT_TRUE(recorder_->recordings().empty());
  // The list alone is not enough: the folder with its audio has to be gone from the disk too.
  EXPECT_FALSE(std::filesystem::exists(session));
}

// Each recent row on its rounded ground, stronger under the recording that
// is loaded for playback; the controls keep 6 points from the ground's ends.
TEST_F(RecorderCardTest, TheLoadedRecordingsRowStandsOnAStrongerGround) {
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  // Two takes are needed to see that loading one leaves the ground of the other as it was.
  for (int take = 0; take < 2; ++take) {
    ASSERT_NO_FATAL_FAILURE(recordATake(*card));
  }
  // Light: the rows' black ink shows well on the light window behind the card.
  model_->setUsesDarkDesktopAppearance(false);
  // A fixed width settles where the controls and the gaps lie before pixels are compared.
  card->resize(358, card->height());
  card->show();
  QApplication::processEvents();
  // Gives two grey values for a row: its ground, and the gap beside it. The ground is read 3
  // pixels from the row's left end, where the 6 points of padding keep it clear of the play
  // button. The rows are looked up on each call, as loading a recording builds them anew.
  const auto groundAt = [&](int index) {
    const auto rows = card->findChildren<QWidget*>("recorderRecentRow");
    EXPECT_EQ(rows.size(), 2);
    QWidget* row = rows.value(index);
    if (!row) return std::pair(0, 0);
    const QImage picture = card->grab().toImage();
    const QPoint inside = row->mapTo(card, QPoint(3, row->height() / 2));
    // For the upper row the point lies just below it and for the lower row just above it, so both
    // read the gap between the two.
    const QPoint between = row->mapTo(card, QPoint(row->width() / 2, index == 0 ? row->height() + 1 : -2));
    return std::pair(qGray(picture.pixel(inside)), qGray(picture.pixel(between)));
  };
  const auto rows = card->findChildren<QWidget*>("recorderRecentRow");
  ASSERT_EQ(rows.size(), 2);
  auto* play = rows[1]->findChild<HoverButton*>("recorderPlayButton");
  EXPECT_EQ(play->geometry().left(), 6);
  // QRect's right() is the last pixel inside, not the edge. In a row 100 wide, 6 free points mean
  // the last button pixel is 93, which is the width less 7.
  EXPECT_EQ(rows[1]->findChild<HoverButton*>("recorderDeleteButton")->geometry().right(), rows[1]->width() - 7);

  const auto [restingGround, restingGap] = groundAt(1);
  // Black ink over a light window makes a lower grey value mean a stronger ground.
  EXPECT_LT(restingGround, restingGap) << "a ground under the row";
  // Loaded (no sound server here, so it stays loaded and unavailable).
  play->click();
  ASSERT_EQ(recorder_->playbackRecordingID(), recorder_->recordings()[1].id);
  QApplication::processEvents();
  EXPECT_EQ(card->findChildren<QWidget*>("recorderRecentRow").value(1)->findChild<HoverButton*>("recorderPlayButton")
                ->geometry().left(),
            6)
      << "rebuilt with the same padding";
  // Compared with the same row's earlier value, so the shade of the window behind it cancels out.
  EXPECT_LT(groundAt(1).first, restingGround) << "the loaded recording's ground is stronger";
  EXPECT_EQ(groundAt(0).first, restingGround) << "the other row keeps its ground";
}

// On the desktop the card is a column wide: its one set of controls keeps
// the three option buttons beside the header, which never reaches over
// them; the state dot comes before the title, and a recovered recording's
// row shows its start whole.
TEST_F(RecorderCardTest, AColumnWideCardShowsItsWholeNameAndARecoveredRowWhole) {
  // Lays out a folder with a manifest but no audio, before the recorder that is to find it exists.
  const std::filesystem::path cut = std::filesystem::path(dir_.path().toStdString()) / "Recordings" / "cut";
  std::filesystem::create_directories(cut);
  AudioRecordingManifest manifest;
  manifest.id = QUuid::createUuid();
  manifest.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
  ASSERT_TRUE(AudioRecordingStorage::writeManifest(cut, manifest));
  // A new recorder over the same folder picks up the recording laid out above; the one made with
  // the fixture was there before it.
  makeModel(Editor::made);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model_->setAppFontSize(size);
    ModuleCard card(*model_, DesktopModule::audioRecorder, nullptr);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 600);
    card.show();
    // The row comes some turns after the recorder is made, so the layout is looked at only once it
    // is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.findChildren<QWidget*>("recorderRecentRow").isEmpty(); }, 5000));
    QApplication::processEvents();
    // The row to measure must be that of a recovered recording, since its start is the one that
    // has to stay whole.
    ASSERT_EQ(recorder_->recordings().front().status, AudioRecordingStatus::recovered);
    const std::string at = rawValueString(size).toStdString();
    const auto allControls = card.findChildren<ModulePresentationControls*>();
    ASSERT_EQ(allControls.size(), 1) << at;
    auto* shown = allControls.front();
    EXPECT_TRUE(shown->isVisible()) << at;
    EXPECT_FALSE(shown->compactExtras()) << at;
    // Tab reaches the options menu before the view's own controls, as it
    // reached the three buttons.
    const auto* record = card.findChild<HoverButton*>("recorderRecordButton");
    // Counts the steps from the card to a widget along Qt's focus chain. The chain is a ring, so
    // the walk ends when it is back at the card, and gives −1 for a widget that is not in it.
    const auto chainPosition = [&card](const QWidget* target) {
      int position = 0;
      for (QWidget* widget = card.nextInFocusChain(); widget != &card; widget = widget->nextInFocusChain(), ++position) {
        if (widget == target) return position;
      }
      return -1;
    };
    const auto options = shown->findChildren<QAbstractButton*>();
    ASSERT_FALSE(options.isEmpty()) << at;
    EXPECT_LT(chainPosition(options.front()), chainPosition(record)) << at;
    // Nothing in the title row reaches over the buttons or past the card;
    // where the header takes the line below, it stands under them.
    if (record->mapTo(&card, QPoint()).y() < 28)
      EXPECT_LE(record->mapTo(&card, QPoint(record->width(), 0)).x(), shown->mapTo(&card, QPoint(0, 0)).x()) << at;
    // mapTo turns the right end of the controls into the card's own coordinates; positions inside
    // different parents could not be compared directly.
    EXPECT_LE(shown->mapTo(&card, QPoint(shown->width(), 0)).x(), card.width()) << at;
    // Up to the standard size the name reads whole, the header going below
    // where it would cut it; beside the options even alone it is cut larger.
    const auto* title = card.findChild<DesktopModuleTitle*>();
    // At the largest size the name may be shortened but must not vanish, while at the other two it
    // has to be whole.
    if (size == AppFontSize::extraLarge) {
      EXPECT_FALSE(title->shownTitle().isEmpty()) << at;
    } else {
      // Waits instead of comparing at once, because the header may still be moving to the line
      // below and giving the title its room.
      EXPECT_TRUE(QTest::qWaitFor([&] { return title->shownTitle() == QStringLiteral("AUDIO RECORDER"); }, 2000))
          << at << ": " << title->shownTitle().toStdString();
    }
    // The state dot leads the row, before the title.
    const auto* dot = card.findChild<QLabel*>("recorderStateDot");
    // The dot's right end against the title's left end, then the two middles with 2 pixels of
    // slack for rounding.
    EXPECT_LE(dot->mapTo(&card, QPoint(dot->width(), 0)).x(), title->mapTo(&card, QPoint(0, 0)).x()) << at;
    EXPECT_NEAR(dot->mapTo(&card, dot->rect().center()).y(), title->mapTo(&card, title->rect().center()).y(), 2) << at;

    const auto* row = card.findChildren<QWidget*>("recorderRecentRow").front();
    const auto* start = row->findChild<ElidedLineLabel*>("recorderRecentStart");
    ASSERT_NE(start, nullptr) << at;
    // text() is the full start and shownText() what is left after shortening, so they are equal
    // only if nothing was cut.
    EXPECT_EQ(start->shownText(), start->text()) << at << ": the start is cut";
    EXPECT_LE(start->geometry().right(), row->findChild<HoverButton*>("recorderRevealButton")->geometry().left()) << at;
  }
  model_->setAppFontSize(AppFontSize::standard);
}

// In a column the card has its own expand button after the record control.
TEST_F(RecorderCardTest, TheColumnCardExpandsThroughItsOwnButton) {
  makeModel(Editor::made);
  model_->setAppFontSize(AppFontSize::standard);
  ModuleCard card(*model_, DesktopModule::audioRecorder, nullptr);
  card.resize(static_cast<int>(desktopColumnWidth) - 28, 600);
  card.show();
  QApplication::processEvents();
  auto* expand = card.findChild<HoverButton*>("recorderExpandButton");
  ASSERT_NE(expand, nullptr);
  EXPECT_TRUE(expand->isVisible());
  EXPECT_EQ(expand->leadingSymbol(), "arrow.up.left.and.arrow.down.right");
  EXPECT_EQ(expand->toolTip(), "Expand Audio Recorder");
  EXPECT_EQ(expand->accessibleName(), "Expand Audio Recorder");
  const auto* record = card.findChild<HoverButton*>("recorderRecordButton");
  // The button's left end lies at or beyond the record control's right end, so it follows it and
  // does not cover it.
  EXPECT_GE(expand->mapTo(&card, QPoint(0, 0)).x(), record->mapTo(&card, QPoint(record->width(), 0)).x());
  // Its symbol is at the header's semibold 10 points, switched as well as built.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    // The text size starts at standard, so each of the three steps is a real change on the card
    // already shown, and the last one brings it back.
    model_->setAppFontSize(size);
    const int side = scaledSymbolSide(10, scale(size));
    EXPECT_EQ(expand->symbolSize(), side) << rawValue(size);
    EXPECT_EQ(expand->size(), QSize(side, side)) << rawValue(size);
    EXPECT_EQ(expand->symbolWeight(), QFont::DemiBold);
  }
  // Another module is expanded beforehand, so that expanding the recorder has something to
  // replace.
  model_->expandModule(DesktopModule::calculator, true);
  expand->click();
  EXPECT_TRUE(model_->isModuleExpanded(DesktopModule::audioRecorder));
  EXPECT_FALSE(model_->isModuleExpanded(DesktopModule::calculator)) << "the others are not kept";
}

// The card goes (hidden, or its panel closed) while its delete confirmation
// is open: the question goes with it and nothing is deleted.
TEST_F(RecorderCardTest, ACardThatGoesUnderItsDeleteQuestionTakesItAlong) {
  std::unique_ptr<QWidget> view(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
  auto* card = dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  ASSERT_NE(card, nullptr);
  card->show();
  ASSERT_NO_FATAL_FAILURE(recordATake(*card));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  // A QPointer turns null by itself when the box is destroyed, which is how the test learns that
  // the question went away.
  QPointer<QMessageBox> asked;
  QTimer poll;
  poll.setInterval(10);
  // The question may run its own event loop inside the click. A timer still fires in that loop, so
  // it can take the card away from there.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Until the box is up there is nothing to act on, and the timer tries again 10 ms later.
    if (box == nullptr || !view) return;
    // Stopped before the card is deleted, since event loops entered afterwards would otherwise run
    // this again.
    poll.stop();
    asked = box;
    // Deletes the card under its open question, possibly while its own click is still being
    // handled.
    view.reset();
  });
  poll.start();
  // The last use of card: the timer may delete it before click() returns, so what follows looks at
  // view, asked and the recorder.
  card->findChild<HoverButton*>("recorderDeleteButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view; }, 5000)) << "the question never showed";
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked.isNull(); }, 5000));
  EXPECT_EQ(recorder_->recordings().size(), 1U);
}

// Listing recordings asks whether the editor is busy: one not made yet is
// not, and it is made only when a recording opens in it.
TEST_F(RecorderCardTest, RowsListedBeforeTheEditorIsMadeLeaveItUnmadeUntilOpened) {
  for (const auto kind : {Editor::onFirstUse, Editor::none}) {
    makeModel(kind);
    // Declared inside the loop, so the card is gone before the next round replaces the model it
    // shows.
    std::unique_ptr<QWidget> view;
    auto* card = makeCard(view);
    ASSERT_NE(card, nullptr);
    ASSERT_NO_FATAL_FAILURE(recordATake(*card));
    // Looks the button up at each use, since a new list of rows would leave a kept pointer
    // hanging.
    const auto open = [&] { return card->findChild<HoverButton*>("recorderEditorButton"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return open() != nullptr; }, 5000));
    EXPECT_EQ(editorsMade_, 0) << "the rows made the editor";
    // Without any editor the row is still listed, with the button off, and there is nothing
    // further to open in this round.
    if (kind == Editor::none) {
      EXPECT_FALSE(open()->isEnabled()) << "no editor to open it in";
      continue;
    }
    ASSERT_TRUE(open()->isEnabled());
    open()->click();
    // editor_ stays null until the factory has run, so it is checked before its list is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_ && !editor_->imported.isEmpty(); }, 5000));
    EXPECT_EQ(editorsMade_, 1);
  }
}

TEST_F(RecorderCardTest, TwoInputsGiveARowATrackMenuThatOnlyStoresWhileNothingPlays) {
  std::unique_ptr<QWidget> view(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
  auto* card = dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  ASSERT_NE(card, nullptr);
  // Set on the recorder, not through the card's menu, so the card must follow a change it did not
  // make itself.
  recorder_->setSelectedSecondAudioInputUID("mic-b");
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  // One capture for each input; both have to be fed below for the recording to keep two sources.
  ASSERT_EQ(inputs_->starts.size(), 2U);
  for (auto& started : inputs_->starts) started.onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  ASSERT_EQ(recorder_->recordings().front().sources.size(), 2U);

  // Choosing a track rebuilds the row, so the button may be a new one each time, or null for a
  // moment.
  const auto picker = [&] { return card->findChild<HoverButton*>("recorderSourceMenu"); };
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->accessibleName(), "Input 1") << "Input 1 plays first";
  // The track's symbol rests in the row's grey and turns the ink's pure
  // colour under the pointer, as the row's other buttons do.
  const QColor resting = picker()->leadingSymbolColor();
  // The pointer's coming and going is sent as events, so the test does not depend on where the
  // real mouse is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(picker(), &enter);
  const QColor hovered = picker()->leadingSymbolColor();
  EXPECT_NE(hovered, resting);
  EXPECT_TRUE(hovered == QColor(Qt::white) || hovered == QColor(Qt::black)) << hovered.name(QColor::HexArgb).toStdString();
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(picker(), &leave);
  EXPECT_EQ(picker()->leadingSymbolColor(), resting);
  const auto* menu = picker()->findChild<QMenu*>();
  EXPECT_EQ(this->entries(menu), QStringList({"Input 1*", "Input 2"})) << "the icon set's check on the chosen track";
  // The second entry is Input 2. The choice must change the row's track while no recording is
  // loaded for playback.
  menu->actions()[1]->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker() && picker()->accessibleName() == "Input 2"; }, 2000));
  EXPECT_FALSE(recorder_->playbackRecordingID()) << "a choice alone loads nothing";

  // While recording, the row's play, menu and Delete wait.
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker() && !picker()->isEnabled(); }, 2000));
  EXPECT_FALSE(card->findChild<HoverButton*>("recorderPlayButton")->isEnabled());
  EXPECT_FALSE(card->findChild<HoverButton*>("recorderDeleteButton")->isEnabled());
  EXPECT_FALSE(card->findChild<HoverButton*>("recorderEditorButton")->isEnabled());
  // A take that heard nothing ends as a failure: each source delivers a block.
  for (auto& started : inputs_->starts) started.onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
}

// Goes through the input menus in one long run, where each part starts from the choices the part
// before it left.
TEST_F(RecorderCardTest, InputMenusLeaveOutEachOthersDeviceAndChooseThroughTheRecorder) {
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  // The system's default (deviceID 7) was taken as Input 1.
  EXPECT_EQ(recorder_->selectedAudioInputUID(), "mic-a");
  EXPECT_EQ(card->firstInputButton()->text(), "Desk Microphone");
  EXPECT_EQ(card->voiceProcessingBadge()->text(), "NATURAL VOICE");
  EXPECT_EQ(card->voiceProcessingBadgeSymbol()->property("symbol").toString(), "checkmark.shield");
  EXPECT_FALSE(card->voiceProcessingBadgeSymbol()->pixmap().isNull());
  // The list carries three rules at once: the chosen device is marked, the other input's device
  // would be left out, and the refresh stands behind a separator.
  EXPECT_EQ(entries(card->firstInputMenu()), (QStringList{"Desk Microphone*", "Headset", "|", "Refresh Audio Inputs"}));
  for (const auto* action : card->firstInputMenu()->actions()) EXPECT_FALSE(action->isCheckable());
  // The outlined microphone, on the chip and the menu's label.
  EXPECT_EQ(card->audioInputSwitch()->leadingSymbol(), "mic");
  EXPECT_EQ(card->firstInputButton()->leadingSymbol(), "mic");
  EXPECT_EQ(entries(card->secondInputMenu()), (QStringList{"Off*", "Headset"}));
  // The card is never shown in this test, so isVisible() would be false for all of it.
  // isVisibleTo() tells whether the label would show if the card did.
  EXPECT_FALSE(card->secondInputPeak()->isVisibleTo(card));

  // Entry 0 is Off, so entry 1 is the one device left once Input 1's own is taken out.
  card->secondInputMenu()->actions().at(1)->trigger();
  EXPECT_EQ(recorder_->selectedSecondAudioInputUID(), "mic-b");
  EXPECT_EQ(card->secondInputButton()->text(), "Headset");
  EXPECT_EQ(card->voiceProcessingBadge()->text(), "RAW INPUTS") << "two inputs record raw";
  EXPECT_EQ(card->voiceProcessingBadgeSymbol()->property("symbol").toString(), "waveform");
  EXPECT_TRUE(card->secondInputPeak()->isVisibleTo(card));
  // Nothing has been captured yet, so the peak stands at the meter's floor, which is written as
  // −∞.
  EXPECT_EQ(card->secondInputPeak()->text(), "−∞ dBFS");
  EXPECT_EQ(entries(card->firstInputMenu()), (QStringList{"Desk Microphone*", "|", "Refresh Audio Inputs"}));
  ASSERT_EQ(card->trackRows().size(), 2U);
  EXPECT_EQ(card->trackRows()[1]->source(), AudioRecorderSource::secondAudioInput);

  // With Input 1 off, its device may be Input 2.
  card->audioInputSwitch()->click();
  EXPECT_FALSE(card->firstInputRow()->isVisibleTo(card));
  EXPECT_EQ(entries(card->secondInputMenu()), (QStringList{"Off", "Desk Microphone", "Headset*"}));
  // Turned on again, because the next part needs Input 1 to hold the Desk Microphone.
  card->audioInputSwitch()->click();

  // A second input that went away stays chosen, shown as unavailable.
  devices_.pop_back();
  // The last entry is Refresh Audio Inputs. Through it the recorder reads the shortened list, and
  // until then it would still offer the Headset.
  card->firstInputMenu()->actions().last()->trigger();
  EXPECT_EQ(entries(card->secondInputMenu()), (QStringList{"Off", "Unavailable*"}));
  EXPECT_EQ(card->secondInputButton()->text(), "Unavailable");
  // Entry 0 is Off. It clears the choice, which shows that an unavailable device can be let go of.
  card->secondInputMenu()->actions().at(0)->trigger();
  EXPECT_TRUE(recorder_->selectedSecondAudioInputUID().isEmpty());

  // Choosing Input 1 persists it; with no devices the menu is only Refresh.
  devices_ = {{"mic-a", 7, "Desk Microphone"}, {"mic-c", 9, "Interface"}};
  recorder_->refreshAudioInputs();
  // With Input 2 off nothing is left out of the menu, so entry 1 is the Interface, the new device
  // mic-c.
  card->firstInputMenu()->actions().at(1)->trigger();
  EXPECT_EQ(recorder_->selectedAudioInputUID(), "mic-c");
  EXPECT_EQ(store_->string(AudioRecorderService::inputDeviceKey), std::optional<QString>("mic-c"));
  // Natural voice needs a single input that is also the system's default. That default is still
  // device 7, and mic-c is number 9.
  EXPECT_EQ(card->voiceProcessingBadge()->text(), "RAW INPUTS") << "not the system's default input";
  devices_.clear();
  recorder_->refreshAudioInputs();
  EXPECT_EQ(card->firstInputButton()->text(), "No audio input");
  EXPECT_EQ(entries(card->firstInputMenu()), (QStringList{"|", "Refresh Audio Inputs"}));

  // Nothing is chosen while a recording runs.
  devices_ = {{"mic-a", 7, "Desk Microphone"}};
  recorder_->refreshAudioInputs();
  // The stored choice, mic-c, is not in the new list, so a device that exists is chosen before
  // recording.
  recorder_->setSelectedAudioInputUID("mic-a");
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  for (auto* control : {card->firstInputButton(), card->secondInputButton(), card->systemAudioSwitch()}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  // A take that heard nothing ends as a failure: each source delivers a block.
  for (auto& started : inputs_->starts) started.onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  EXPECT_TRUE(card->firstInputButton()->isEnabled());
}

// A device's name is shown as it stands: an "&" in it is no mnemonic on the
// input buttons nor in their menus.
TEST_F(RecorderCardTest, DeviceNamesWithAnAmpersandShowItAndGiveNoMnemonic) {
  // The unescaped name "R&D Headset" would make Qt underline the D, swallow the "&" and take Alt+D
  // as a shortcut.
  devices_ = {{"mic-a", 7, "Mic & Line"}, {"mic-b", 8, "R&D Headset"}};
  recorder_->refreshAudioInputs();
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  card->secondInputMenu()->actions().at(1)->trigger();
  ASSERT_EQ(recorder_->selectedSecondAudioInputUID(), "mic-b");
  // text() is what Qt scans for a mnemonic, and shownText() is what the user reads. The first must
  // give no shortcut while the second equals the plain name.
  for (const auto& [button, name] : {std::pair{card->firstInputButton(), QString("Mic & Line")},
                                     std::pair{card->secondInputButton(), QString("R&D Headset")}}) {
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << name.toStdString();
    EXPECT_EQ(button->shownText(), name);
  }
  for (const QMenu* menu : {card->firstInputMenu(), card->secondInputMenu()}) {
    for (const auto* action : menu->actions()) {
      EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
    }
  }
}

TEST_F(RecorderCardTest, TrackRowsMetersAndTheCardsHeightFollowTheSources) {
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  // One track and no recordings is the card's smallest usual state, and the later heights are
  // counted from it.
  const int oneTrack = card->height();
  EXPECT_EQ(oneTrack, 232) << "the estimate holds the card's title row";
  // Each source chip reads out its state as its value, still a check box that is pressed.
  const auto valueOf = [](QWidget* chip) { return QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Value); };
  EXPECT_EQ(valueOf(card->systemAudioSwitch()), QStringLiteral("Off"));
  QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(card->systemAudioSwitch());
  EXPECT_EQ(chip->role(), QAccessible::CheckBox);
  ASSERT_NE(chip->actionInterface(), nullptr);
  // Presses the chip the way assistive technology would; the press has to change the recorder's
  // source as a click does.
  chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(valueOf(card->systemAudioSwitch()), QStringLiteral("On"));
  EXPECT_TRUE(chip->state().checked);
  EXPECT_EQ(valueOf(card->audioInputSwitch()), QStringLiteral("On"));
  recorder_->setSelectedSecondAudioInputUID("mic-b");
  const auto rows = card->trackRows();
  // The tracks are numbered in the order Input 1, System audio, Input 2, and the names carry both
  // number and source.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0]->accessibleName(), "Track 1, Input 1");
  EXPECT_EQ(rows[1]->accessibleName(), "Track 2, System audio");
  EXPECT_EQ(rows[2]->accessibleName(), "Track 3, Input 2");
  // Two tracks more than at the start add the 102 that the estimate allows for them.
  EXPECT_EQ(card->height(), oneTrack + 102);
  EXPECT_DOUBLE_EQ(moduleViewHeight(*model_, DesktopModule::audioRecorder), card->height())
      << "the column reserves what the card takes";

  // Off with every source: the hint and no rows.
  card->systemAudioSwitch()->click();
  card->audioInputSwitch()->click();
  recorder_->setSelectedSecondAudioInputUID({});
  EXPECT_TRUE(card->trackRows().empty());
  EXPECT_EQ(card->statusMessage(), "0 separate WAV track(s)");
  EXPECT_FALSE(card->levelTestPanel()->isVisibleTo(card)) << "the level test needs Input 1";
  // Input 1 comes back so that the recording below has a source to capture.
  card->audioInputSwitch()->click();

  // A recording's meter follows the input's peak.
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  RecorderLevelSample loud;
  // Half of full scale is 20 × log10(0.5), about −6.02 dB. That lies above the −7 waited for, and
  // the meter reads it out as −6 dBFS.
  loud.peak = 0.5F;
  inputs_->starts.back().onLevels(loud);
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->trackRows().front()->peak() > -7; }, 2000));
  EXPECT_NEAR(card->trackRows().front()->peak(), recorder_->audioInputPeakDB(), 1e-9);
  // The meter is its own element for assistive technology, over the drawn segments.
  RecorderPeakMeter* meter = card->trackRows().front()->meter();
  EXPECT_EQ(meter->accessibleName(), "Input 1 peak level");
  QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(meter);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(reading->text(QAccessible::Name), "Input 1 peak level");
  EXPECT_EQ(reading->text(QAccessible::Value), QString::asprintf("%.0f dBFS", recorder_->audioInputPeakDB()));
  EXPECT_FALSE(meter->geometry().isEmpty());
  // The meter is a widget of its own and must lie within its row, or a screen reader would point
  // beside the drawn segments.
  EXPECT_TRUE(card->trackRows().front()->rect().contains(meter->geometry()));
  // A take that heard nothing ends as a failure: each source delivers a block.
  for (auto& started : inputs_->starts) started.onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  // −60 is the bottom of the meter's scale, so no segment stays lit after the take.
  EXPECT_EQ(card->trackRows().front()->peak(), -60) << "the meter falls back when capture ends";
  EXPECT_EQ(card->height(), 232 + 41) << "a recording's row";

  // A larger text size scales the texts, the track rows and the reserved height.
  const double statusSize = card->statusLabel()->font().pointSizeF();
  const int rowHeight = card->trackRows().front()->height();
  model_->setAppFontSize(AppFontSize::large);
  EXPECT_NEAR(card->statusLabel()->font().pointSizeF(), statusSize * scale(AppFontSize::large), 0.01);
  // Qt keeps a font's spacing in 64ths of a pixel.
  EXPECT_NEAR(card->voiceProcessingBadge()->font().letterSpacing(), 0.35, 1.0 / 64) << "the tracking stays";
  EXPECT_GT(card->trackRows().front()->height(), rowHeight);
  // The whole height is scaled and then rounded up once, so a fraction of a pixel never cuts the
  // last row.
  EXPECT_EQ(card->height(),
            static_cast<int>(std::ceil((232 + 41) * scale(AppFontSize::large))));
}

TEST_F(RecorderCardTest, TheExpandedPanelHasItsOwnLayoutWithDeviceNames) {
  // No device has this identifier. The input keeps its track, and the name reads as unavailable
  // instead of empty.
  recorder_->setSelectedSecondAudioInputUID("gone");
  // Both forms are built directly on the same model and recorder, so a difference between them
  // comes from the expanded flag alone.
  DesktopAudioRecorderModule compact(*model_, recorder_, false);
  DesktopAudioRecorderModule expanded(*model_, recorder_, true);
  EXPECT_TRUE(expanded.isExpanded());
  ASSERT_EQ(expanded.trackRows().size(), 2U);
  EXPECT_EQ(expanded.trackRows()[0]->deviceName(), "Desk Microphone");
  EXPECT_EQ(expanded.trackRows()[1]->deviceName(), "Unavailable");
  EXPECT_EQ(expanded.trackRows()[0]->height(), 2 * compact.trackRows()[0]->height());
  EXPECT_GT(expanded.firstInputButton()->font().pointSizeF(), compact.firstInputButton()->font().pointSizeF());
  // QWIDGETSIZE_MAX is Qt's value for no limit. The compact card keeps to its reserved height,
  // while the panel lets this form grow.
  EXPECT_EQ(expanded.maximumHeight(), QWIDGETSIZE_MAX) << "only the card's height is reserved";

  // The panel shows the expanded form.
  DesktopExpandedModuleRoot root(*model_);
  model_->expandModule(DesktopModule::audioRecorder, false);
  const auto shown = root.findChildren<DesktopAudioRecorderModule*>();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.front()->isExpanded());
}

TEST_F(RecorderCardTest, TheLevelTestPanelCountsDownAndShowsItsMessage) {
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->levelTestButton()->text(), "Test levels");
  EXPECT_EQ(card->levelTestMessage()->text(), "Test your speaking level before recording.");
  EXPECT_FALSE(card->levelTestPlayButton()->isVisibleTo(card));
  card->levelTestButton()->click();
  // The test of levels starts within the click, so no wait is needed before its controls are read.
  ASSERT_TRUE(recorder_->isTestingLevels());
  EXPECT_FALSE(card->levelTestButton()->isEnabled());
  EXPECT_TRUE(card->levelTestCountdown()->isVisibleTo(card));
  EXPECT_EQ(card->levelTestCountdown()->text(), "Speak normally… 5 s");
  EXPECT_FALSE(card->recordButton()->isHidden()) << "RECORD is never disabled";
  // Choosing another first input ends the test and drops its message.
  recorder_->setSelectedAudioInputUID("mic-b");
  EXPECT_FALSE(recorder_->isTestingLevels());
  EXPECT_TRUE(card->levelTestButton()->isEnabled());
  EXPECT_FALSE(card->levelTestCountdown()->isVisibleTo(card));
}

// A minimised window still holds the card: only the card going away ends
// the test and throws its recording away.
TEST_F(RecorderCardTest, OnlyTheCardGoingAwayEndsTheLevelTest) {
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  // Shown first, since a widget that was never visible gets no hide event and the last step would
  // prove nothing.
  card->show();
  card->levelTestButton()->click();
  ASSERT_TRUE(recorder_->isTestingLevels());
  card->showMinimized();
  EXPECT_TRUE(recorder_->isTestingLevels());
  card->showNormal();
  // Hiding counts as the card going away, unlike minimising, although the card object still
  // exists.
  card->hide();
  EXPECT_FALSE(recorder_->isTestingLevels());
}

// Starting shows progress, STARTING and Cancel 4 points apart; a refused
// permission ALLOW and Retry 5 apart.
TEST_F(RecorderCardTest, EachRecordStateSpacesItsOwnControl) {
  // Drives one start that is held back and then refused, so that both the busy and the refused
  // state of the header can be measured.
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  auto* header = card->findChild<QWidget*>("recorderHeader");
  ASSERT_NE(header, nullptr);
  // Lays the header out at a fixed size and gives the free pixels between neighbours. right() is
  // the last pixel inside a widget, hence the extra 1: with an end at 9 and the next start at 14,
  // the gap is 14 − 9 − 1 = 4.
  const auto gaps = [&](std::initializer_list<QWidget*> widgets) {
    header->resize(320, 30);
    // Makes the layout place its widgets now. The card is not shown, so their geometry would
    // otherwise still be old.
    header->layout()->activate();
    std::vector<int> found;
    const QWidget* before = nullptr;
    for (auto* widget : widgets) {
      EXPECT_FALSE(widget->isHidden()) << widget->metaObject()->className();
      if (before) found.push_back(widget->geometry().left() - before->geometry().right() - 1);
      before = widget;
    }
    return found;
  };
  FakeSystemAudio systemAudio;
  // The closed gate holds the fake's answer back, which keeps the recorder in the preparing phase
  // for as long as the test needs it.
  systemAudio.hold = Gate();
  systemAudio.outcome = {FakeSystemAudio::Phase::permissionDenied, "System audio recording permission was not granted."};
  // System audio is left as the single source, so its refusal decides the outcome of the whole
  // start.
  recorder_->setCapturesAudioInput(false);
  recorder_->setCapturesSystemAudio(true);
  // Started on the recorder and not with the button, because the fake system audio has to be
  // passed in.
  [[maybe_unused]] auto starting = recorder_->startRecording(&systemAudio);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::preparing; }, 5000));
  auto* busy = header->findChild<QProgressBar*>();
  QLabel* startingText = nullptr;
  // The label has no object name to search for, so it is found by its text once the phase has put
  // it there.
  for (auto* label : header->findChildren<QLabel*>()) {
    if (label->text() == "STARTING") startingText = label;
  }
  ASSERT_NE(busy, nullptr);
  ASSERT_NE(startingText, nullptr);
  EXPECT_EQ(card->recordButton()->text(), "Cancel");
  EXPECT_EQ(gaps({busy, startingText, card->recordButton()}), (std::vector{4, 4}));

  // Opening the gate lets the refusal arrive. The one record button then turns from Cancel into
  // Retry.
  systemAudio.hold->open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::permissionDenied; }, 5000));
  EXPECT_EQ(card->recordButton()->text(), "Retry");
  EXPECT_TRUE(busy->isHidden());
  EXPECT_EQ(gaps({card->allowButton(), card->recordButton()}), (std::vector{5}));
}

// Every symbol beside a text keeps its size beside it when the text size
// changes while the card is shown, as a card made at that size has them;
// the Input 1 menu's chevron comes 4 points after the device's name.
TEST_F(RecorderCardTest, SymbolsFollowTheTextSizeAndTheChevronFollowsTheName) {
  // Gathers the sizes in one value, so that a switched card and a fresh one are compared in a
  // single step.
  struct Shown {
    int chip, mic, chevron, play, badge, badgeText;
    bool operator==(const Shown&) const = default;
  };
  const auto shown = [](DesktopAudioRecorderModule& card) {
    const QPixmap badge = card.voiceProcessingBadgeSymbol()->pixmap();
    return Shown{card.systemAudioSwitch()->symbolSize(),
                 card.firstInputButton()->symbolSize(),
                 static_cast<RecorderInputMenuButton*>(card.firstInputButton())->chevronSize(),
                 card.levelTestPlayButton()->symbolSize(),
                 static_cast<int>(std::lround(badge.height() / badge.devicePixelRatio())),
                 QFontMetrics(card.voiceProcessingBadge()->font()).height()};
  };
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  view->resize(320, 600);
  view->show();
  // Input 1 has to be on for its menu and microphone to be there to measure.
  recorder_->setCapturesAudioInput(true);
  Shown standard{};
  // Standard comes first because the sizes kept from it are what the largest size is compared
  // with.
  for (const auto size : {AppFontSize::standard, AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(static_cast<int>(size));
    model_->setAppFontSize(size);
    // A second card on the same model, made after the size was set, serves as the measure for the
    // one that lived through the change.
    std::unique_ptr<QWidget> freshView;
    auto* fresh = makeCard(freshView);
    ASSERT_NE(fresh, nullptr);
    const Shown switched = shown(*card);
    EXPECT_EQ(switched, shown(*fresh)) << "switched while shown, not as one made at this size";
    EXPECT_EQ(switched.badge, switched.badgeText) << "the badge's symbol beside its text";
    if (size == AppFontSize::standard) standard = switched;
    if (size == AppFontSize::extraLarge) {
      EXPECT_GT(switched.chip, standard.chip);
      EXPECT_GT(switched.mic, standard.mic);
      EXPECT_GT(switched.chevron, standard.chevron);
      EXPECT_GT(switched.play, standard.play);
    }
    EXPECT_LT(switched.chevron, switched.mic) << "the chevron is smaller than the microphone";

    auto* menu = static_cast<RecorderInputMenuButton*>(card->firstInputButton());
    // Waits until the layout has given the button its full width. In a narrow button the end of
    // the name and the far end would be the same place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->width() > 150; }, 2000));
    // Microphone, one gap, then the name's width rounded up to a whole pixel. The same gap follows
    // once more before the chevron.
    const int nameEnd = menu->symbolSize() + RecorderInputMenuButton::chevronGap +
                        static_cast<int>(std::ceil(QFontMetricsF(menu->font()).horizontalAdvance(menu->shownText())));
    EXPECT_EQ(menu->chevronRect().left(), nameEnd + RecorderInputMenuButton::chevronGap);
    EXPECT_LT(menu->chevronRect().right(), menu->width() - 20) << "not at the row's far end";
  }
}

// A row's Open in Media Editor waits while the editor imports, and comes
// back once it is done, without the list changing.
TEST_F(RecorderCardTest, TheEditorButtonFollowsTheEditorsImport) {
  // The double never imports anything, so a real editor is needed to see the button wait and come
  // back.
  makeModel(Editor::real);
  std::unique_ptr<QWidget> view;
  auto* card = makeCard(view);
  ASSERT_NE(card, nullptr);
  ASSERT_NO_FATAL_FAILURE(recordATake(*card));
  const auto open = [&] { return card->findChild<HoverButton*>("recorderEditorButton"); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return open() && open()->isEnabled(); }, 5000));
  // Kept on purpose, unlike in the other tests: the same button must still be there at the end,
  // which shows that it was updated and not replaced.
  const QPointer<HoverButton> shown = open();
  // The take's own audio file serves as the media, so the import works on a file known to exist.
  const auto parts = AudioRecordingStorage::partPaths(recorder_->recordings().front().folderURL.toLocalFile().toStdString(), AudioRecorderSource::audioInput);
  ASSERT_FALSE(parts.empty());
  realEditor_->importMedia({QUrl::fromLocalFile(QString::fromStdString(parts.front().string()))});
  // The import has begun by the time importMedia returns, and no event loop has run since, so the
  // button must have followed at once.
  ASSERT_TRUE(realEditor_->isImporting());
  EXPECT_FALSE(shown->isEnabled()) << "enabled while the editor imports";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !realEditor_->isImporting(); }, 30000));
  EXPECT_TRUE(shown->isEnabled());
  EXPECT_EQ(open(), shown.data()) << "the rows were built anew";
  // Work on the thread pool is let finish before the fixture takes away the model and the folder
  // with the file.
  OrvantaTest::finishPoolWork();
}

}  // namespace

// What a shown card's height holds: its height and its last recent row's bottom.
struct RecorderCardLook {
  // Both stay zero when the rows are not there yet, a look that no laid-out card can match.
  int height = 0;
  int lastRowBottom = 0;
  friend bool operator==(const RecorderCardLook&, const RecorderCardLook&) = default;
};

// Three recent recordings: at every text size each row lies wholly inside
// the card (no ancestor cuts it), the card leaves no more than a row's
// spacing under the last one wherever it is taller than its scaled
// estimate, and the column reserves what the card takes; a card switched
// while shown looks as one built at that size.
TEST_F(RecorderCardTest, TheCardHoldsItsRowsAtEveryTextSizeAndTheColumnReservesIt) {
  const std::filesystem::path root = std::filesystem::path(dir_.path().toStdString()) / "Recordings";
  for (int day = 1; day <= 3; ++day) {
    const auto folder = root / ("take-" + std::to_string(day));
    std::filesystem::create_directories(folder);
    // The folders hold manifests without audio, which is enough for a row. Their starts lie one,
    // two and three days back, so the order is settled.
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::currentDateTimeUtc().addDays(-day);
    ASSERT_TRUE(AudioRecordingStorage::writeManifest(folder, manifest));
  }
  // The recorder made with the fixture came before these folders; a new one finds them.
  makeModel(Editor::made);
  const auto measure = [](ModuleCard& card) {
    auto* view = card.findChild<DesktopAudioRecorderModule*>();
    const auto rows = view->findChildren<QWidget*>("recorderRecentRow");
    // While the rows are being rebuilt there may be fewer than three. The empty look then makes a
    // waiting caller try again.
    if (rows.size() != 3) return RecorderCardLook{};
    return RecorderCardLook{view->height(), rows.back()->mapTo(view, QPoint(0, rows.back()->height())).y()};
  };
  // The ASSERT inside leaves this lambda alone, so the loop below still goes on to its next step
  // after a failure.
  const auto check = [&](ModuleCard& card, const std::string& at) {
    auto* view = card.findChild<DesktopAudioRecorderModule*>();
    const auto rows = view->findChildren<QWidget*>("recorderRecentRow");
    ASSERT_EQ(rows.size(), 3) << at;
    for (const QWidget* row : rows) {
      // Climbs from the row to the card's view and checks that each widget lies within its parent.
      // A row can be inside the view and yet be cut by a holder in between.
      for (const QWidget* part = row; part != view; part = part->parentWidget()) {
        EXPECT_TRUE(part->parentWidget()->rect().contains(part->geometry()))
            << at << ": " << part->objectName().toStdString() << " is cut by its parent";
      }
    }
    const RecorderCardLook shown = measure(card);
    // The same sum the column starts from: the unscaled estimate for three recordings and the
    // active tracks, times the text scale, rounded up.
    const int estimate = static_cast<int>(std::ceil(
        DesktopAudioRecorderModule::estimatedHeight(3, static_cast<int>(recorder_->activeSources().size())) *
        scale(model_->appFontSize())));
    // Fonts do not grow exactly with the scale, so the card may need more than the estimate but
    // must not go below it.
    EXPECT_GE(shown.height, estimate) << at;
    if (shown.height > estimate) EXPECT_LE(shown.height - shown.lastRowBottom, 7) << at << ": an empty band";
    EXPECT_DOUBLE_EQ(moduleViewHeight(*model_, DesktopModule::audioRecorder), shown.height)
        << at << ": the column reserves what the card takes";
  };
  // Gives the card the column's width and waits for its rows, so that both ways of reaching a size
  // are measured under the same conditions.
  const auto showCard = [&](ModuleCard& card) {
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 800);
    card.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.findChildren<QWidget*>("recorderRecentRow").size() == 3; }, 5000));
    QApplication::processEvents();
  };
  // Both sizes differ from the standard one, which makes the switch further down a real change.
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    const std::string at = rawValueString(size).toStdString();
    model_->setAppFontSize(size);
    ModuleCard built(*model_, DesktopModule::audioRecorder, nullptr);
    showCard(built);
    check(built, at);
    const RecorderCardLook fresh = measure(built);
    built.hide();

    // Back to standard before the second card is made, so that this card starts at another size
    // than the one it is measured at.
    model_->setAppFontSize(AppFontSize::standard);
    ModuleCard switched(*model_, DesktopModule::audioRecorder, nullptr);
    showCard(switched);
    model_->setAppFontSize(size);
    // Laid out again on the next turns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return measure(switched) == fresh; }, 2000)) << at;
    // Compared field by field after the wait, so a failure tells whether the height or the last
    // row is off.
    EXPECT_EQ(measure(switched).height, fresh.height) << at;
    EXPECT_EQ(measure(switched).lastRowBottom, fresh.lastRowBottom) << at;
    check(switched, at + " switched");
  }
  model_->setAppFontSize(AppFontSize::standard);
}
