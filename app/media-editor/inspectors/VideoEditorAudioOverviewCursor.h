#pragma once
// The sound at the playhead: the name of the clip heard there with its
// cursor waveform, or "No audio at the cursor". Follows the editor's
// playhead, clips and selection, and repaints only when one of them changed
// what it shows.
//
// Owner: the view that hosts it. Thread: the application's thread.
#include <QColor>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace Orvanta {

class Clock;
class VideoEditorCursorWaveform;
class VideoEditorModel;

class VideoEditorAudioOverviewCursor final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int minimumWaveformHeight = 70;

  VideoEditorAudioOverviewCursor(VideoEditorModel& editor, QColor color, QColor ink, std::shared_ptr<Clock> clock,
                                 QWidget* parent = nullptr);

  void setColors(const QColor& color, const QColor& ink);
  void setFontScale(double scale);

  // The clip's title and its waveform, or the placeholder.
  QLabel* title() const { return title_; }
  QLabel* placeholder() const { return placeholder_; }
  // Made for the first clip heard; none before.
  VideoEditorCursorWaveform* waveform() const { return waveform_; }
  bool showsClip() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void applyFonts();

  VideoEditorModel& editor_;
  QColor color_;
  QColor ink_;
  double fontScale_ = 1;
  std::shared_ptr<Clock> clock_;
  QStackedLayout* faces_;
  QWidget* empty_;
  QWidget* heard_;
  QLabel* placeholder_;
  QLabel* title_;
  VideoEditorCursorWaveform* waveform_ = nullptr;
};

}  // namespace Orvanta
