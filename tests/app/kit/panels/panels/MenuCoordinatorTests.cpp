/*
 * Drives FullDesktopMenuCoordinator with a recording menu host and the fixture's fake services,
 * checking which menus it installs, which items it enables or checks, and what performing them
 * does. The tests install a module, set plain fields on a fake, then call validateMenuItem or
 * perform and read the fake's counters. The coordinator() helper swaps the open and save panels
 * for coroutines that answer at once; one test builds the coordinator directly so that a real file
 * dialog opens.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "app/kit/panels/FullDesktopMenuCoordinator.h"
#include "tests/app/kit/panels/panels/PanelFixture.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/ShownFileDialog.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

// Starts as accessory with no menu bar, so both the switch to regular on install and the way back
// on restore show up as changes.
struct RecordingMenuHost : ApplicationMenuHost {
  // QPointer clears itself when the bar is destroyed, so a bar deleted while it is installed reads
  // back as null instead of dangling.
  QPointer<QMenuBar> menu;
  ApplicationActivationPolicy policy = ApplicationActivationPolicy::accessory;
  int activations = 0;
  QMenuBar* mainMenu() const override { return menu.data(); }
  void setMainMenu(QMenuBar* value) override { menu = value; }
  ApplicationActivationPolicy activationPolicy() const override { return policy; }
  void setActivationPolicy(ApplicationActivationPolicy value) override { policy = value; }
  void activateIgnoringOtherApps() override { ++activations; }
};

class MenuCoordinatorTest : public PanelFixture {
 protected:
  // The last argument reads the responder member at each call, so a test can move the focus after
  // the coordinator is made. The lambdas hold the fixture's this pointer, so the coordinator must
  // not outlive the fixture.
  std::unique_ptr<FullDesktopMenuCoordinator> coordinator() {
    auto made = std::make_unique<FullDesktopMenuCoordinator>(model(), host, [this] { return responder; });
    // Nothing is awaited here, so the task is already finished when it is handed back, and the
    // tests can read the import right after perform.
    made->runOpenMediaPanel = [this](bool audioOnly) -> QCoro::Task<QList<QUrl>> {
      openPanelsAudioOnly.push_back(audioOnly);
      co_return files(1);
    };
    made->runMovieSavePanel = [this]() -> QCoro::Task<std::optional<QUrl>> {
      // The count tells an export that asked for a destination from one that was sent to the audio
      // export instead.
      ++savePanels;
      co_return std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/Orvanta-Edit.mp4")));
    };
    return made;
  }

  // Titles come in bar order and are compared as whole lists, so a missing, extra or misplaced
  // menu fails the test.
  static QStringList menuTitles(const QMenuBar* bar) {
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    return titles;
  }

  // Every item with that title, in menu order.
  static QList<QAction*> items(FullDesktopMenuCoordinator& c, const QString& title) {
    QList<QAction*> found;
    for (QAction* action : c.installedMenu()->findChildren<QAction*>()) {
      if (action->text() == title) found << action;
    }
    return found;
  }

  RecordingMenuHost host;
  QWidget* responder = nullptr;
  std::vector<bool> openPanelsAudioOnly;
  int savePanels = 0;
};

TEST_F(MenuCoordinatorTest, InstallAndRestorePutBackWhatWasThere) {
  QMenuBar before;
  host.menu = &before;
  auto c = coordinator();
  // Restoring before any install must leave the bar that was there in place.
  c->restore();
  EXPECT_EQ(host.menu, &before);

  c->install(DesktopModule::synthesizer);
  EXPECT_EQ(host.policy, ApplicationActivationPolicy::regular);
  EXPECT_EQ(host.activations, 1);
  QMenuBar* synthMenu = host.menu;
  EXPECT_EQ(menuTitles(synthMenu), (QStringList{"Orvanta", "Instrument", "Octave", "Performance", "View"}));
  // Installing the module that is already active keeps the very same bar, checked by pointer.
  c->install(DesktopModule::synthesizer);
  EXPECT_EQ(host.menu, synthMenu);

  // Switching modules rebuilds without saving again or activating again.
  host.policy = ApplicationActivationPolicy::prohibited;
  c->install(DesktopModule::imageEditor);
  EXPECT_NE(host.menu, synthMenu);
  EXPECT_EQ(menuTitles(host.menu), (QStringList{"Orvanta", "File", "Edit", "View"}));
  EXPECT_EQ(host.activations, 1);

  c->restore();
  EXPECT_EQ(host.menu, &before);
  // The policy was accessory before the first install and prohibited when the module was switched.
  // Getting accessory back shows that the state came from the first install; a second save would
  // have brought back prohibited.
  EXPECT_EQ(host.policy, ApplicationActivationPolicy::accessory);
  EXPECT_EQ(c->activeModule(), std::nullopt);
}

TEST_F(MenuCoordinatorTest, EachModuleGetsItsOwnMenus) {
  auto c = coordinator();
  const std::pair<DesktopModule, QStringList> cases[] = {
      {DesktopModule::clock, {"Orvanta", "View"}},
      {DesktopModule::modelViewer, {"Orvanta", "File", "View"}},
      {DesktopModule::videoEditor, {"Orvanta", "File", "Edit", "Playback", "Tools", "View"}},
  };
  for (const auto& [module, titles] : cases) {
    // One coordinator goes through the modules with no restore in between, so nothing of the
    // previous module's menus may linger.
    c->install(module);
    EXPECT_EQ(menuTitles(c->installedMenu()), titles) << rawValue(module);
  }
  c->install(DesktopModule::videoEditor);
  QStringList exports;
  // findChildren searches recursively by default, so items inside the menus are found from the
  // bar.
  for (QAction* action : c->installedMenu()->findChildren<QAction*>()) {
    if (action->text().startsWith(QStringLiteral("Export"))) exports << action->text();
  }
  EXPECT_EQ(exports, (QStringList{"Export Audio…", "Export 8K (HEVC)…", "Export 4K…", "Export 1080p…",
                                  "Export 720p…"}));
}

TEST_F(MenuCoordinatorTest, TheInstrumentMenuChecksTheCurrentInstrumentAndSelectsOthers) {
  auto c = coordinator();
  c->install(DesktopModule::synthesizer);
  // Set after the menu is built, so the check mark has to come from validation and not from the
  // instrument that was current at install.
  synth->currentInstrument = SynthInstrument::chamberClarinet;
  int checked = 0;
  for (QAction* action : c->installedMenu()->findChildren<QAction*>()) {
    if (!action->data().isValid()) continue;
    c->validateMenuItem(action);
    if (action->isChecked()) {
      ++checked;
      EXPECT_EQ(action->text(), QStringLiteral("Chamber Clarinet"));
    }
  }
  EXPECT_EQ(checked, 1);
  c->perform(c->item(QStringLiteral("Marimba")));
  EXPECT_EQ(synth->currentInstrument, SynthInstrument::marimba);

  c->perform(c->item(QStringLiteral("All Notes Off")));
  // All Notes Off has two effects on the synthesizer: the pressed notes are cleared and the
  // performance is stopped.
  EXPECT_EQ(synth->clears, 1);
  EXPECT_EQ(synth->stops, 1);
}

TEST_F(MenuCoordinatorTest, EscapeCancelsACanvasEditBeforeLeaving) {
  auto c = coordinator();
  model().showFullDesktop(DesktopModule::imageEditor);
  c->install(DesktopModule::imageEditor);
  image->canvasEdit = true;
  QAction* exit = c->item(QStringLiteral("Exit Rado Redozuz"));
  // The same item does two different things. While canvasEdit is true it asks the editor to
  // cancel, and the fake then clears that flag, so the second perform finds no edit and leaves the
  // full desktop.
  c->perform(exit);
  EXPECT_EQ(image->cancelRequests, 1);
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::imageEditor);
  c->perform(exit);
  EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
}

TEST_F(MenuCoordinatorTest, MediaEditorItemsFollowTheEditor) {
  auto c = coordinator();
  c->install(DesktopModule::videoEditor);
  const auto enabled = [&](const QString& title) { return c->validateMenuItem(c->item(title)); };

  // Audio mode: only the audio export, no crop aspects, audio files only.
  editor->audioMode = true;
  EXPECT_TRUE(enabled(QStringLiteral("Export Audio…")));
  EXPECT_FALSE(enabled(QStringLiteral("Export 1080p…")));
  EXPECT_FALSE(enabled(QStringLiteral("16:9")));
  c->perform(c->item(QStringLiteral("Add Media…")));
  // The panel is told to offer audio only, and its single file must reach importMedia unchanged.
  EXPECT_EQ(openPanelsAudioOnly, std::vector<bool>{true});
  EXPECT_EQ(editor->imported, files(1));
  editor->audioMode = false;
  EXPECT_TRUE(enabled(QStringLiteral("16:9")));

  // Only audio clips: a movie export runs the audio export instead.
  editor->videoClips = false;
  // The timeline still has clips here, just none with video, so the item acts but no movie
  // destination is asked for.
  c->perform(c->item(QStringLiteral("Export 1080p…")));
  EXPECT_EQ(editor->audioExportPanels, 1);
  EXPECT_EQ(savePanels, 0);
  editor->videoClips = true;
  c->perform(c->item(QStringLiteral("Export 4K…")));
  // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
  ASSERT_EQ(editor->movieExports.size(), 1u);
  EXPECT_EQ(editor->movieExports.front().second, VideoEditorExportResolution::uhd4K);

  // Playback retitles itself.
  QAction* play = c->item(QStringLiteral("Play"));
  // The action pointer is kept across the steps because its title changes with playback. Each
  // title is read after a validation, which brings it in line with the editor's playing flag.
  c->perform(play);
  EXPECT_TRUE(editor->playing);
  c->validateMenuItem(play);
  EXPECT_EQ(play->text(), QStringLiteral("Pause"));
  c->perform(play);
  c->validateMenuItem(play);
  EXPECT_EQ(play->text(), QStringLiteral("Play"));

  // An empty timeline disables playing and every export.
  editor->clips = false;
  // videoClips is still true at this point, so the items must be disabled by the empty timeline
  // itself.
  EXPECT_FALSE(c->validateMenuItem(play));
  for (QAction* action : c->installedMenu()->findChildren<QAction*>()) {
    if (action->text().startsWith(QStringLiteral("Export"))) {
      EXPECT_FALSE(c->validateMenuItem(action)) << action->text().toStdString();
    }
  }

  // Exactly one tool and one aspect are checked.
  editor->currentTool = VideoEditorTool::split;
  editor->aspect = VideoEditorCropAspect::square;
  int checked = 0;
  for (QAction* action : c->installedMenu()->findChildren<QAction*>()) {
    if (!action->isCheckable()) continue;
    // Neither split nor square is the fake's default, so the marks must follow the values just
    // set. Validation comes first because it refreshes each mark.
    c->validateMenuItem(action);
    if (action->isChecked()) {
      ++checked;
      EXPECT_TRUE(action->text() == QStringLiteral("Split Tool") || action->text() == QStringLiteral("1:1"));
    }
  }
  // One tool plus one aspect makes two.
  EXPECT_EQ(checked, 2);
}

// The real open panel: movies and audio in video mode, audio alone in audio
// mode, and never a still picture.
TEST_F(MenuCoordinatorTest, AddMediaOffersMoviesAndAudioOrAudioAlone) {
  FullDesktopMenuCoordinator c(model(), host, [this] { return responder; });
  c.install(DesktopModule::videoEditor);
  for (const bool audioMode : {false, true}) {
    editor->audioMode = audioMode;
    c.perform(c.item(QStringLiteral("Add Media…")));
    // The dialog may appear only after perform has returned, so the test waits for it. ASSERT
    // stops here on a timeout, before the null dialog would be used.
    ASSERT_TRUE(waitUntil([] { return shownFileDialog() != nullptr; })) << "the open panel for audio mode " << audioMode;
    QFileDialog* dialog = shownFileDialog();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    const QString filters = dialog->nameFilters().join(QStringLiteral(";;"));
    EXPECT_TRUE(filters.contains(QStringLiteral("*.mp3"))) << filters.toStdString();
    // The movie patterns must be present exactly when audioMode is false: true in the first pass,
    // false in the second.
    EXPECT_EQ(filters.contains(QStringLiteral("*.mp4")), !audioMode) << filters.toStdString();
    EXPECT_EQ(filters.contains(QStringLiteral("*.mov")), !audioMode) << filters.toStdString();
    for (const char* still : {"*.png", "*.jpg", "*.jpeg", "*.heic", "*.tif", "*.gif", "*.bmp", "*.webp"})
      EXPECT_FALSE(filters.contains(QLatin1String(still))) << still << " in " << filters.toStdString();
    dialog->reject();
    // The closed dialog must be gone before the next pass, or that pass could find it and read the
    // filters of the previous mode.
    ASSERT_TRUE(waitUntil([] { return shownFileDialog() == nullptr; }));
  }
  EXPECT_TRUE(editor->imported.isEmpty()) << "a cancelled panel imports nothing";
}

TEST_F(MenuCoordinatorTest, AFocusedTextFieldKeepsItsOwnEditingCommands) {
  auto c = coordinator();
  c->install(DesktopModule::videoEditor);
  QLineEdit field(QStringLiteral("caption"));
  // QLineEdit copies only its selection, so without this the clipboard would not receive the text.
  field.selectAll();
  responder = &field;
  // With a selection and a splittable clip the editor would allow these commands, so the disabled
  // items below are due to the focused field alone.
  editor->selection = true;
  editor->splittable = true;

  QAction* copy = c->item(QStringLiteral("Copy Selected Clip"));
  EXPECT_TRUE(c->validateMenuItem(copy));
  c->perform(copy);
  // The item stays enabled but acts on the field: its text reaches the clipboard and the editor's
  // copy count stays at 0.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("caption"));
  EXPECT_EQ(editor->copies, 0);
  EXPECT_FALSE(c->validateMenuItem(c->item(QStringLiteral("Split at Cursor"))));
  EXPECT_FALSE(c->validateMenuItem(c->item(QStringLiteral("Ripple Delete"))));

  // With no field in focus, the same action goes to the editor.
  responder = nullptr;
  c->perform(copy);
  EXPECT_EQ(editor->copies, 1);
  c->perform(c->item(QStringLiteral("Split at Cursor")));
  EXPECT_EQ(editor->splits, 1);
}

TEST_F(MenuCoordinatorTest, WithoutItsModuleAnItemIsDisabled) {
  auto c = coordinator();
  c->install(DesktopModule::modelViewer);
  // The fixture supplies no model viewer service, so Open… has nothing to act on, while searching
  // the modules does not depend on one.
  EXPECT_FALSE(c->validateMenuItem(c->item(QStringLiteral("Open…"))));
  EXPECT_TRUE(c->validateMenuItem(c->item(QStringLiteral("Search modules"))));
}

}  // namespace
