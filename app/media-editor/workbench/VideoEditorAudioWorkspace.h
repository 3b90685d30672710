#pragma once
// The viewer pane in audio mode: a title row with Add Audio Track, the
// waveform of the sound at the playhead, a way back to a soloed track that
// audio mode hides, and a caption.
//
// Owner: the workbench, which makes it when audio mode is first shown.
// Thread: the application's thread.
#include <QWidget>

#include <memory>

class QLabel;

namespace Orvanta {

class AppModel;
class Clock;
class HoverButton;
class VideoEditorAudioOverviewCursor;
class VideoEditorModel;

class VideoEditorAudioWorkspace final : public QWidget {
  Q_OBJECT

 public:
  VideoEditorAudioWorkspace(AppModel& model, VideoEditorModel& editor, std::shared_ptr<Clock> clock,
                            QWidget* parent = nullptr);

  HoverButton* addTrackButton() const { return addTrack_; }
  VideoEditorAudioOverviewCursor* overview() const { return overview_; }
  QWidget* hiddenSoloNotice() const { return notice_; }
  HoverButton* showTrackButton() const { return showTrack_; }
  QLabel* caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void applyAppearance();

  AppModel& model_;
  VideoEditorModel& editor_;
  QLabel* symbol_;
  QLabel* title_;
  HoverButton* addTrack_;
  VideoEditorAudioOverviewCursor* overview_;
  QWidget* notice_;
  QLabel* noticeText_;
  HoverButton* showTrack_;
  QLabel* caption_;
};

}  // namespace Orvanta
