/*
 * Gives tests an AppModel whose synthesizer, video editor, image editor and documents are fakes
 * with public fields. A test sets fields to choose what the model's code reads, and looks at
 * counters and lists to see what was called. makeModel moves the fakes into the model and keeps
 * raw pointers to them in the fixture, so those pointers are null before it runs and usable only
 * while the model keeps the fakes alive. Options such as editorOnFirstUse and moreServices must be
 * set before the model is made.
 */
#pragma once
// Recording stand-ins for the module services that Rado Redozuz drives, a
// model that owns them, and screens of any shape.
#include <QApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/AppModelServices.h"
#include "app/support/ModelFixture.h"
#include "app/support/QuietSynthesizer.h"
#include "app/support/QuietVideoEditor.h"

namespace OrvantaTest {

// The second rectangle is the frame less menuBar at its larger y edge, which is the top of the
// screen where y points up. A frame of 1600 by 1000 at the origin with a menuBar of 24 gives 1600
// by 976, still starting at 0.
inline Orvanta::DesktopScreen panelScreen(const QString& id, QRectF frame, double menuBar = 0) {
  return {id, frame, frame.adjusted(0, 0, 0, -menuBar), false};
}

// Note calls are only logged: pressing, removing and clearing do not change each other's lists, so
// the full order of note-ons stays readable after a clear.
struct FakeSynthesizer : OrvantaTest::QuietSynthesizer {
  int octave = 4;
  Orvanta::SynthInstrument currentInstrument = Orvanta::SynthInstrument::aetherGlass;
  bool drumKit = false;
  std::vector<int> pressed;        // note-ons, in order
  std::vector<int> noteOffs;       // note-offs, in order
  std::vector<int> removed;        // notes taken out of the pressed set
  int clears = 0;
  int stops = 0;

  int keyboardOctave() const override { return octave; }
  // Shifts stop at the ends of the range 1 to 7: from 4, a delta of 5 gives 7 and a delta of -5
  // gives 1.
  void shiftKeyboardOctave(int delta) override { octave = std::clamp(octave + delta, 1, 7); }
  Orvanta::SynthInstrument instrument() const override { return currentInstrument; }
  void setInstrument(Orvanta::SynthInstrument instrument) override { currentInstrument = instrument; }
  bool isDrumKitSelected() const override { return drumKit; }
  void pressPreviewNote(int note, int) override { pressed.push_back(note); }
  void removePressedPreviewNote(int note) override { removed.push_back(note); }
  void clearPressedPreviewNotes() override { ++clears; }
  void sendNoteOff(int, int note, int) override { noteOffs.push_back(note); }
  void stopPerformance() override { ++stops; }
  // Stores the value as given; the limits of 1 and 7 apply to shifts only.
  void setKeyboardOctave(int value) override { octave = value; }
  void refreshStatus() override {}
  Orvanta::SynthesizerStatus status() const override { return {}; }
  Orvanta::SynthParameters parameters() const override { return {}; }
  std::span<const Orvanta::SynthFactoryPreset> factoryPresets() const override { return {}; }
  bool studioBusy() const override { return false; }
  void setActive(bool) override {}
  // An empty expected<void> means success, so saving and loading report success without touching
  // the path.
  QCoro::Task<std::expected<void, QString>> saveSession(std::filesystem::path) override { co_return {}; }
  QCoro::Task<std::expected<void, QString>> loadSession(std::filesystem::path) override { co_return {}; }
};

// The defaults describe an idle editor in video mode whose timeline holds video clips. The flags
// are independent, so clearing clips leaves videoClips as it was.
struct FakeVideoEditor : QuietVideoEditorReads {
  bool audioMode = false, clips = true, videoClips = true, exporting = false, rebuilding = false, playing = false;
  bool undoable = false, redoable = false, selection = false, splittable = false;
  Orvanta::VideoEditorTool currentTool = Orvanta::VideoEditorTool::select;
  Orvanta::VideoEditorCropAspect aspect = Orvanta::VideoEditorCropAspect::widescreen;
  QList<QUrl> imported;
  int audioExportPanels = 0;
  // One entry per export in call order, so a test can check both the destination and the
  // resolution.
  std::vector<std::pair<QUrl, Orvanta::VideoEditorExportResolution>> movieExports;
  int copies = 0, splits = 0;

  bool isExporting() const override { return exporting; }
  bool isImporting() const override { return false; }
  bool isRebuilding() const override { return rebuilding; }
  void prepareForTermination() override {}
  std::expected<void, QString> saveProjectNow() override { return {}; }
  Orvanta::VideoEditorRestartState restartState() const override { return {}; }
  QCoro::Task<void> restore(Orvanta::VideoEditorRestartState) override { co_return; }
  // Derived from clips, so it cannot disagree with hasClips.
  bool isEmpty() const override { return !clips; }
  QCoro::Task<std::expected<std::optional<Orvanta::VideoEditorRestartState>, QString>> importRecoveredAudioProject(
      Orvanta::RetiredAudioWorkspace, bool) override {
    // This is a success that carries no restart state, which differs from an error.
    co_return std::nullopt;
  }
  bool isAudioMode() const override { return audioMode; }
  bool hasClips() const override { return clips; }
  bool hasVideoClips() const override { return videoClips; }
  bool isPlaying() const override { return playing; }
  bool showsMessage() const override { return false; }
  bool canUndo() const override { return undoable; }
  bool canRedo() const override { return redoable; }
  Orvanta::VideoEditorTool tool() const override { return currentTool; }
  void setTool(Orvanta::VideoEditorTool tool) override { currentTool = tool; }
  Orvanta::VideoEditorCropAspect cropAspect() const override { return aspect; }
  void setCropAspect(Orvanta::VideoEditorCropAspect value) override { aspect = value; }
  // The position is fixed, even while playing is true, and the split methods ignore the time they
  // are given.
  double currentTime() const override { return 1.5; }
  bool hasMultiSelection() const override { return selection; }
  bool hasSplittableClips(double) const override { return splittable; }
  void play() override { playing = true; }
  void pause() override { playing = false; }
  void undo() override {}
  void redo() override {}
  void selectAllClips() override {}
  void rippleDelete() override {}
  void copySelectedClip() override { ++copies; }
  void paste() override {}
  void removeSelectedClips() override {}
  void splitClips(double) override { ++splits; }
  void resetPreviewCrop() override {}
  void newProject() override {}
  void duplicateProject() override {}
  // Appends, so repeated imports add up and an empty list means that nothing was ever imported.
  void importMedia(const QList<QUrl>& urls) override { imported += urls; }
  void exportMovie(const QUrl& url, Orvanta::VideoEditorExportResolution resolution) override {
    movieExports.emplace_back(url, resolution);
  }
  void runAudioExportPanel() override { ++audioExportPanels; }
};

struct FakeImageEditor : Orvanta::ImageEditorControlling {
  bool busy = false, original = false, canvasEdit = false;
  int cancelRequests = 0;
  std::vector<std::pair<QUrl, QString>> opened;
  bool isBusy() const override { return busy; }
  bool hasOriginal() const override { return original; }
  bool canUndo() const override { return false; }
  bool canRedo() const override { return false; }
  bool isGestureInProgress() const override { return false; }
  bool hasActiveCanvasEdit() const override { return canvasEdit; }
  void requestCanvasCancel() override {
    ++cancelRequests;
    // Cancelling ends the edit at once, so the next hasActiveCanvasEdit answers false. Were the
    // flag left set, code that cancels an edit before leaving would cancel again each time.
    canvasEdit = false;
  }
  void presentOpenPanel() override {}
  void presentExportPanel() override {}
  void pasteImage() override {}
  void undo() override {}
  void redo() override {}
  void openDroppedFile(const QUrl& url, const QString& name) override { opened.emplace_back(url, name); }
};

struct FakeDocuments : Orvanta::DocumentsControlling {
  bool busy = false;
  QString error;
  QList<QUrl> filed;
  QString activity;
  bool isBusy() const override { return busy; }
  void setError(const QString& message) override { error = message; }
  // Files add up over calls while the text is replaced: two files and then one leave three in
  // filed, with the second call's text in activity.
  void fileOriginals(const QList<QUrl>& urls, const QString& text) override {
    filed += urls;
    activity = text;
  }
  void cancelTask() override {}
  void clearRequestReview() override {}
};

class PanelFixture : public ModelFixture {
 protected:
  // Services a test adds before the model is made.
  std::function<void(Orvanta::AppModelServices&)> moreServices;

  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    Orvanta::AppModelServices services;
    auto synthesizer = std::make_unique<FakeSynthesizer>();
    auto videoEditor = std::make_unique<FakeVideoEditor>();
    auto imageEditor = std::make_unique<FakeImageEditor>();
    auto documents = std::make_unique<FakeDocuments>();
    // The raw pointers are taken before the moves below, which leave these unique_ptrs empty.
    synth = synthesizer.get();
    editor = videoEditor.get();
    image = imageEditor.get();
    docs = documents.get();
    services.synthesizer = std::move(synthesizer);
    if (editorOnFirstUse) {
      // In this mode the editor made above is not handed over and is destroyed when makeModel
      // returns, so the pointer is reset rather than left dangling.
      editor = nullptr;
      // Each call makes a new fake, points editor at it and counts it; the path argument is
      // ignored. Until the first call editor is null, so a test must trigger the creation before
      // it uses the pointer. The lambda holds this, so the fixture must outlive its use.
      services.makeVideoEditor = [this](std::optional<std::filesystem::path>) -> std::unique_ptr<Orvanta::VideoEditorControlling> {
        ++editorsMade;
        auto made = std::make_unique<FakeVideoEditor>();
        editor = made.get();
        return made;
      };
    } else {
      services.videoEditor = std::move(videoEditor);
    }
    services.imageEditor = std::move(imageEditor);
    services.documents = std::move(documents);
    // Runs after the fakes are in place and before the model takes the services, so it can add to
    // them or overwrite one. After an overwrite the fixture's pointer no longer names the service
    // that the model uses.
    if (moreServices) moreServices(services);
    return std::make_unique<Orvanta::AppModel>(store(), std::move(services));
  }

  // Builds URLs only and creates nothing on disk. files(2) gives /tmp/file-0.pdf and
  // /tmp/file-1.pdf, and the same count gives an equal list each time, so a test can call it again
  // for the expected value. A count of 0 gives an empty list.
  static QList<QUrl> files(int count) {
    QList<QUrl> urls;
    for (int index = 0; index < count; ++index) {
      urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/file-%1.pdf").arg(index)));
    }
    return urls;
  }

  FakeScreenProvider screens;
  FakeSynthesizer* synth = nullptr;
  FakeVideoEditor* editor = nullptr;
  // The program's way: the editor made on its first read, counted.
  bool editorOnFirstUse = false;
  // Goes up only through the deferred factory, so it stays 0 when the editor is supplied up front.
  int editorsMade = 0;
  FakeImageEditor* image = nullptr;
  FakeDocuments* docs = nullptr;
};

}  // namespace OrvantaTest
