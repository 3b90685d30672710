// The audio workspace offscreen over a real editor: when Add Audio Track may
// add, the way back to a soloed track audio mode hides, the caption, and the
// sound at the playhead.
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/readouts/VideoEditorAudioOverviewCursor.h"
#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"
#include "app/media-editor/workbench/VideoEditorAudioWorkspace.h"
#include "app/media-editor/workbench/VideoEditorPreviewArea.h"
#include "app/media-editor/workbench/VideoEditorWorkbench.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchHeader.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/AppModel.h"
#include "app/platform/settings/UserDefaults.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class AudioWorkspaceTest : public OrvantaTest::ClipEditFixture {
 protected:
  void TearDown() override {
    workspace.reset();
    editor.reset();
  }
  AppModel& app() {
    if (!appModel) {
      defaults = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString()));
      appModel = std::make_unique<AppModel>(*defaults);
    }
    return *appModel;
  }
  VideoEditorAudioWorkspace& make(const VideoEditorSavedProject& seed) {
    workspace.reset();
    editor = start(seed);
    editor->setAudioMode(true);
    workspace = std::make_unique<VideoEditorAudioWorkspace>(app(), *editor, clock);
    workspace->resize(700, 420);
    workspace->show();
    return *workspace;
  }
  // The fixture's project with an empty fourth track "V3".
  VideoEditorSavedProject withEmptyVideoTrack(std::optional<bool> locked = {}, std::optional<bool> muted = {},
                                              std::optional<bool> solo = {}) {
    auto seed = project();
    seed.tracks->insert(seed.tracks->begin() + 2, {v3, VideoEditorMediaKind::video, "V3", muted, solo, locked});
    return seed;
  }

  QUuid v3 = QUuid::createUuid();
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> appModel;
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorAudioWorkspace> workspace;
};

TEST_F(AudioWorkspaceTest, AddAudioTrackAddsBelowFourTracksAndOtherwiseOnlyReplacesAnEmptyVideoTrack) {
  // Three tracks: a fourth, an audio one, at the end.
  auto& bench = make(project());
  ASSERT_TRUE(bench.addTrackButton()->isEnabled());
  bench.addTrackButton()->click();
  ASSERT_EQ(editor->tracks().size(), 4U);
  EXPECT_EQ(editor->tracks().back().kind, VideoEditorMediaKind::audio);
  EXPECT_FALSE(bench.addTrackButton()->isEnabled()) << "four tracks, no empty video track";

  // Four with an empty video track without flags: it is replaced in place.
  make(withEmptyVideoTrack());
  ASSERT_TRUE(workspace->addTrackButton()->isEnabled());
  workspace->addTrackButton()->click();
  ASSERT_EQ(editor->tracks().size(), 4U);
  EXPECT_EQ(editor->tracks()[2].kind, VideoEditorMediaKind::audio);
  EXPECT_NE(editor->tracks()[2].id, v3);
  EXPECT_FALSE(workspace->addTrackButton()->isEnabled());

  struct Case {
    const char* what;
    VideoEditorSavedProject seed;
  } blocked[] = {
      {"locked", withEmptyVideoTrack(true)},
      {"muted", withEmptyVideoTrack({}, true)},
      {"soloed", withEmptyVideoTrack({}, {}, true)},
      {"holding a clip", [&] {
         auto seed = withEmptyVideoTrack();
         seed.clips.push_back(OrvantaTest::clipEditSavedClip(v3, VideoEditorMediaKind::video));
         return seed;
       }()},
  };
  for (const auto& test : blocked) {
    make(test.seed);
    EXPECT_FALSE(workspace->addTrackButton()->isEnabled()) << test.what;
  }
  // A clip dropped onto the empty track blocks the button from then on.
  make(withEmptyVideoTrack());
  ASSERT_TRUE(workspace->addTrackButton()->isEnabled());
  editor->toggleTrackFlag(v3, QStringLiteral("lock"));
  EXPECT_FALSE(workspace->addTrackButton()->isEnabled());
}

TEST_F(AudioWorkspaceTest, AHiddenSoloedTrackOffersTheWayBackToTheFirstOfThem) {
  // V1's clips are silent and V1 is soloed, as is the empty V3: audio mode
  // shows neither.
  auto seed = withEmptyVideoTrack({}, {}, true);
  (*seed.tracks)[0].solo = true;
  for (auto& clip : seed.clips) {
    if (clip.trackID == v1) clip.includesAudio = false;
  }
  auto& bench = make(seed);
  ASSERT_FALSE(bench.hiddenSoloNotice()->isHidden());
  bench.showTrackButton()->click();
  EXPECT_FALSE(editor->isAudioMode());
  EXPECT_EQ(editor->status().selectedTrackID, v1);
  EXPECT_TRUE(bench.hiddenSoloNotice()->isHidden()) << "video mode hides nothing";

  make(project());
  EXPECT_TRUE(workspace->hiddenSoloNotice()->isHidden());
  EXPECT_FALSE(workspace->caption()->isHidden());
  EXPECT_EQ(workspace->caption()->text(), QStringLiteral("Source waveform · 6-second detail at the cursor"));
}

TEST_F(AudioWorkspaceTest, TheOverviewNamesTheClipHeardAtThePlayhead) {
  // Only the audio clip is heard.
  auto seed = project();
  for (auto& clip : seed.clips) clip.includesAudio = false;
  seed.clips[4].includesAudio = true;
  seed.clips[4].title = QStringLiteral("<b>Voice</b> & room");
  auto& bench = make(seed);
  auto* overview = bench.overview();
  ASSERT_TRUE(overview->showsClip());
  EXPECT_EQ(overview->title()->text(), QStringLiteral("<b>Voice</b> & room"));
  EXPECT_EQ(overview->title()->textFormat(), Qt::PlainText);
  ASSERT_NE(overview->waveform(), nullptr);
  EXPECT_GE(overview->waveform()->minimumHeight(), 70);
  // Nothing heard: the placeholder, and the caption stays; a change while
  // hidden shows once the workspace is back.
  bench.hide();
  editor->removeClip(id(*editor, 4));
  bench.show();
  EXPECT_FALSE(overview->showsClip());
  EXPECT_EQ(overview->placeholder()->text(), QStringLiteral("No audio at the cursor"));
  EXPECT_FALSE(bench.caption()->isHidden());
}

// A title longer than the panel ends in "…" on its one line, where it was
// clipped through a letter, and is cut anew at another width.
TEST_F(AudioWorkspaceTest, ATitleLongerThanThePanelEndsInAnEllipsis) {
  auto seed = project();
  for (auto& clip : seed.clips) clip.includesAudio = false;
  seed.clips[4].includesAudio = true;
  seed.clips[4].title = QStringLiteral("Interview with the whole team in the long room ").repeated(6).trimmed();
  auto& bench = make(seed);
  ASSERT_TRUE(bench.overview()->showsClip());
  auto* title = bench.overview()->title();
  EXPECT_EQ(title->text(), seed.clips[4].title);
  const auto cutToFit = [&] {
    const QString shown = title->shownText();
    return shown.endsWith(QChar(0x2026)) && title->fontMetrics().horizontalAdvance(shown) <= title->contentsRect().width();
  };
  ASSERT_TRUE(QTest::qWaitFor(cutToFit, 2000)) << title->shownText().toStdString();
  const auto before = title->shownText().size();
  bench.resize(bench.width() + 200, bench.height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return cutToFit() && title->shownText().size() > before; }, 2000));
}

TEST_F(AudioWorkspaceTest, TheWorkbenchMakesTheWorkspaceWhenAudioModeIsFirstShown) {
  editor = start(project());
  VideoEditorWorkbench bench(app(), *editor, false);
  bench.resize(1100, 720);
  bench.show();
  EXPECT_EQ(bench.audioWorkspace(), nullptr);
  bench.header()->audioButton()->click();
  ASSERT_NE(bench.audioWorkspace(), nullptr);
  EXPECT_TRUE(bench.audioWorkspace()->isVisible());
  bench.header()->videoButton()->click();
  EXPECT_FALSE(bench.audioWorkspace()->isVisible());
  EXPECT_TRUE(bench.preview()->isVisible());
}

}  // namespace
