#pragma once
// The studio's workspace on the expanded synthesizer's Tracks page: the
// recording mode, tempo and loop length, the session menu (save, open,
// export the mix), the transport (play/stop, record the selected track,
// the playback time, the metronome), the hint, the four track cards and
// the selected track's instrument, volume, mute, solo and clear, and the
// studio's message. It updates in place from the service's status.
//
// Owner: the expanded view, which makes it when the Tracks page is first
// shown. Thread: main thread.
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Orvanta {

class SynthesizerService;
struct SynthStudioStatus;

// "%d:%02d" of the playback position.
QString synthPlaybackTime(double beat, int bpm);
// The hint under the transport.
QString synthStudioHint(const SynthStudioStatus& status, int selectedTrack);

class SynthTrackWorkspace : public QWidget {
  Q_OBJECT
 public:
  // A chooser of a path; none when cancelled. The platform's panels unless
  // a test gives its own.
  using Chooser = std::function<QCoro::Task<std::optional<std::filesystem::path>>(const QString& proposed)>;

  explicit SynthTrackWorkspace(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void setInk(const QColor& ink);
  void setChoosers(Chooser saveSession, Chooser openSession, Chooser exportMix);

  QPushButton* playButton() const { return play_; }
  QPushButton* recordButton() const { return record_; }
  QToolButton* sessionMenu() const { return session_; }
  QPushButton* trackCard(int track) const { return cards_[static_cast<std::size_t>(track)]; }
  QComboBox* instrumentPicker() const { return instrument_; }
  QLabel* messageLine() const { return message_; }
  QLabel* timeLabel() const { return time_; }

  QCoro::Task<void> saveSession();
  QCoro::Task<void> openSession();
  QCoro::Task<void> exportMix();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void refreshMessage();

  SynthesizerService& synthesizer_;
  Chooser saveChooser_;
  Chooser openChooser_;
  Chooser exportChooser_;
  QComboBox* mode_;
  QSpinBox* tempo_;
  QComboBox* bars_;
  QToolButton* session_;
  QPushButton* play_;
  QPushButton* record_;
  QLabel* time_;
  QPushButton* metronome_;
  QLabel* hint_;
  std::array<QPushButton*, 4> cards_{};
  QComboBox* instrument_;
  QPushButton* clear_;
  QSlider* volume_;
  QCheckBox* mute_;
  QCheckBox* solo_;
  QLabel* message_;
};

}  // namespace Orvanta
