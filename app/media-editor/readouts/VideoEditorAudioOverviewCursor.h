#pragma once
// Names the clip heard at the playhead and shows its waveform there. It looks
// again whenever the playhead, the clips or the selection move, but touches
// its labels and waveform only when the clip heard changes, since playback
// moves the playhead on every tick.
//
// Owner: the view that hosts it. Thread: the application's thread.
#include <QColor>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace Orvanta {

class Clock;
class ElidedLineLabel;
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

  // Exposed for the suites: which face shows and what it says.
  ElidedLineLabel* title() const { return title_; }
  QLabel* placeholder() const { return placeholder_; }
  // Created lazily: a project without sound never pays for a waveform.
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
  ElidedLineLabel* title_;
  VideoEditorCursorWaveform* waveform_ = nullptr;
};

}  // namespace Orvanta
