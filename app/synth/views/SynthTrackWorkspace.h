#pragma once
// The studio's workspace on the expanded synthesizer's Tracks page: the
// recording mode, tempo and loop length, the session menu (save, open,
// export the mix), the transport (play/stop, record the selected track,
// the playback time, the metronome) and the hint stay on top; below a
// divider a column of its own scrolls: the four track cards, the selected
// track's instrument, volume, mute, solo and clear, the editors and the
// studio's message. It updates in place from the service's status.
//
// Owner: the expanded view, which makes it when the Tracks page is first
// shown. Thread: main thread.
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/platform/settings/RawValueEnum.h"
#include "app/synth/studio/SynthQuantization.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Orvanta {

class SynthesizerService;
class SynthPianoRoll;
class SynthTrackEffectsPanel;
class SynthTrackSamplerPanel;
struct SynthStudioStatus;

// The workspace's editors of the selected track.
enum class SynthTrackPanel { notes, effects, sampler };
template <>
struct RawValues<SynthTrackPanel> {
  static constexpr std::array<std::string_view, 3> values{"Notes", "Effects", "Sampler"};
};

// The kit style as the track settings and a drum track's card name it.
QString synthDrumStyleLabel(SynthDrumStyle style);
// Some track records or waits for the loop's start to.
bool synthStudioRecordsOrWaits(const SynthStudioStatus& status);
// "%d:%02d" of the playback position.
QString synthPlaybackTime(double beat, int bpm);
// The hint under the transport.
QString synthStudioHint(const SynthStudioStatus& status, int selectedTrack, bool monitoring);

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
  // A card's title, instrument and state lines as shown.
  QStringList trackCardLines(int track) const;
  // The card's mute symbol and solo mark, shown while the track has them.
  QLabel* trackCardMute(int track) const { return cardParts_[static_cast<std::size_t>(track)].mute; }
  QLabel* trackCardSolo(int track) const { return cardParts_[static_cast<std::size_t>(track)].solo; }
  // The card's instrument and state lines.
  QLabel* trackCardInstrument(int track) const { return cardParts_[static_cast<std::size_t>(track)].instrument; }
  QLabel* trackCardState(int track) const { return cardParts_[static_cast<std::size_t>(track)].state; }
  QComboBox* instrumentPicker() const { return instrument_; }
  QLabel* messageLine() const { return message_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* hintLine() const { return hint_; }
  QLabel* timeLabel() const { return time_; }
  SynthTrackPanel panel() const { return panel_; }
  void setPanel(SynthTrackPanel panel);
  QPushButton* panelButton(SynthTrackPanel panel) const { return panelButtons_[static_cast<std::size_t>(panel)]; }
  // The row of the three panel buttons, named for assistive technology.
  QWidget* panelPicker() const { return panelPicker_; }
  // The recording mode's two segments, "Song" and "Loop".
  QWidget* modePicker() const { return mode_; }
  QPushButton* modeButton(bool song) const { return modeButtons_[song ? 0 : 1]; }
  SynthPianoRoll* pianoRoll() const { return roll_; }
  SynthTrackEffectsPanel* effectsPanel() const { return effects_; }
  SynthTrackSamplerPanel* samplerPanel() const { return sampler_; }
  QCheckBox* quantizeToggle() const { return quantize_; }
  QComboBox* gridPicker() const { return grid_; }
  QSlider* strengthSlider() const { return strength_; }
  QLabel* strengthLabel() const { return strengthText_; }
  QPushButton* generateKitButton() const { return generateKit_; }
  QPushButton* resetKitButton() const { return resetKit_; }
  QComboBox* drumStylePicker() const { return drumStyle_; }
  QLabel* kitSeedLabel() const { return kitSeed_; }
  QSlider* drumVariationSlider() const { return drumVariation_; }
  QLabel* drumVariationLabel() const { return drumVariationText_; }

  QCoro::Task<void> saveSession();
  QCoro::Task<void> openSession();
  QCoro::Task<void> exportMix();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshMessage();
  void refreshNotesPanel();
  void changeQuantization(const std::function<void(SynthQuantization&)>& change);

  SynthesizerService& synthesizer_;
  Chooser saveChooser_;
  Chooser openChooser_;
  Chooser exportChooser_;
  // "Song" then "Loop".
  QWidget* mode_;
  std::array<QPushButton*, 2> modeButtons_{};
  QSpinBox* tempo_;
  QComboBox* bars_;
  QToolButton* session_;
  QPushButton* play_;
  QPushButton* record_;
  QLabel* time_;
  QPushButton* metronome_;
  QLabel* hint_;
  QFrame* divider_;
  // The tracks, their settings, the editors and the message line.
  QScrollArea* scroll_;
  std::array<QPushButton*, 4> cards_{};
  struct CardParts {
    QLabel* title = nullptr;
    QLabel* mute = nullptr;
    QLabel* solo = nullptr;
    QLabel* instrument = nullptr;
    QLabel* state = nullptr;
  };
  std::array<CardParts, 4> cardParts_{};
  QComboBox* instrument_;
  QPushButton* clear_;
  QSlider* volume_;
  QCheckBox* mute_;
  QCheckBox* solo_;
  QWidget* kitRow_;
  QPushButton* generateKit_;
  QPushButton* resetKit_;
  QComboBox* drumStyle_;
  QLabel* kitSeed_;
  QWidget* variationRow_;
  QSlider* drumVariation_;
  QLabel* drumVariationText_;
  SynthTrackPanel panel_ = SynthTrackPanel::notes;
  std::array<QPushButton*, 3> panelButtons_{};
  QWidget* panelPicker_;
  // Notes, Effects and Sampler, by SynthTrackPanel.
  std::array<QWidget*, 3> pages_{};
  QLabel* audioOnly_;
  QWidget* quantizeRow_;
  QCheckBox* quantize_;
  QComboBox* grid_;
  QLabel* strengthTitle_;
  QSlider* strength_;
  QLabel* strengthText_;
  QLabel* keepTiming_;
  SynthPianoRoll* roll_;
  SynthTrackEffectsPanel* effects_;
  SynthTrackSamplerPanel* sampler_;
  QLabel* message_;
  // Set once the constructor has made every part.
  bool built_ = false;
};

}  // namespace Orvanta
