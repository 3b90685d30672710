#pragma once
// The Audio Visualizer card: the header (title, the capture control whose
// look follows the capture state, the output volume, the colour swatches,
// the detach button), the now-playing row while a player has an item, the
// canvas while the visualizer is attached, and the preset row. It owns no
// capture logic: START and RETRY go through the model (AI Chat Voice Mode
// has priority), STOP to the service. While on screen it polls now playing
// and the output volume and resumes a capture the user started before.
//
// Owner: its parent widget. Thread: main thread only. Without a capture
// service the card shows its frame and nothing starts.
#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;
class QStackedWidget;
class QProgressBar;

namespace Orvanta {

class AppModel;
class AudioVisualizerHeaderRow;
class AudioVisualizerCanvas;
class AudioVisualizerColorModePicker;
class AudioVisualizerPresetPicker;
class DesktopIconButton;
class ElidedLineLabel;
class HoverButton;
class SystemAudioVisualizerService;

class DesktopAudioVisualizerModule : public QWidget {
  Q_OBJECT
 public:
  // What the capture control shows.
  enum class CaptureControl { start, paused, progress, recording, stop, retry };
  // The desktop card's title row above the card's own rows, and its sides.
  static constexpr int cardTitleInset = 28;
  static constexpr int cardSideMargin = 14;

  // `refreshesLiveData`: whether the card polls and resumes while shown.
  DesktopAudioVisualizerModule(AppModel& model, SystemAudioVisualizerService* visualizer, bool refreshesLiveData,
                               QWidget* parent = nullptr);
  ~DesktopAudioVisualizerModule() override;

  CaptureControl captureControl() const { return captureControl_; }
  // The card's height, its title row included: (112 attached or 40
  // detached, plus 51 with an item) times the text scale.
  double cardHeight() const;

  AudioVisualizerCanvas* canvas() const { return canvas_; }
  HoverButton* captureButton() const { return captureButton_; }
  QSlider* volumeSlider() const { return volumeSlider_; }
  QWidget* nowPlayingRow() const { return nowPlayingRow_; }
  ElidedLineLabel* nowPlayingTitle() const { return nowPlayingTitle_; }
  ElidedLineLabel* nowPlayingSubtitle() const { return nowPlayingSubtitle_; }
  QLabel* captureSymbol() const { return captureSymbol_; }
  QLabel* artwork() const { return artwork_; }
  HoverButton* previousButton() const { return transport_[0]; }
  HoverButton* playPauseButton() const { return transport_[1]; }
  HoverButton* nextButton() const { return transport_[2]; }
  DesktopIconButton* detachButton() const { return detachButton_; }
  AudioVisualizerPresetPicker* presetPicker() const { return presetPicker_; }
  AudioVisualizerColorModePicker* colorModePicker() const { return colorModePicker_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshCapture();
  void refreshVolume();
  void refreshNowPlaying();
  void refreshAppearance();
  void fitCaptureStack();
  void refreshLayout();
  void pressCapture();
  void toggleExpandedVisualizer();
  void startMonitoring();
  void stopMonitoring();

  AppModel& model_;
  QPointer<SystemAudioVisualizerService> visualizer_;
  bool refreshesLiveData_;
  bool monitoring_ = false;
  CaptureControl captureControl_ = CaptureControl::start;

  QStackedWidget* captureStack_;
  HoverButton* captureButton_;
  // The symbol before PAUSED and the label (PAUSED or REC), in one box.
  QWidget* captureLabelBox_;
  QLabel* captureSymbol_;
  QLabel* captureLabel_;
  QProgressBar* captureProgress_;
  QWidget* volumeControl_;
  QLabel* speaker_;
  QSlider* volumeSlider_;
  AudioVisualizerColorModePicker* colorModePicker_;
  DesktopIconButton* detachButton_;
  AudioVisualizerHeaderRow* header_;
  QWidget* nowPlayingRow_;
  QLabel* artwork_;
  ElidedLineLabel* nowPlayingTitle_;
  ElidedLineLabel* nowPlayingSubtitle_;
  HoverButton* transport_[3];
  AudioVisualizerCanvas* canvas_;
  AudioVisualizerPresetPicker* presetPicker_;
};

// The speaker symbol for a volume: slash at 0.001 and below, then one, two
// or three waves below 0.34, below 0.67, and above.
QString audioVisualizerSpeakerSymbol(double volume);

}  // namespace Orvanta
