#pragma once
// The Audio Recorder card: the header (recording dot, elapsed time, the
// record control that follows the recorder's state), the source switches,
// one meter per track, the status line with SHOW LAST, and the three newest
// recordings with their track picker, Show in Files and Delete (after a
// confirmation). Start and stop go through the model; everything else
// through the recorder.
// Meters are pulled on a timer while the card is shown.
//
// Owner: its parent widget. Thread: main thread only. Without a recorder
// the card shows its frame and nothing starts.
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/audio/AudioRecorderControlling.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AudioRecorderService;
class HoverButton;

class DesktopAudioRecorderModule : public QWidget {
  Q_OBJECT
 public:
  static constexpr int cardTitleInset = 28;
  static constexpr int cardSideMargin = 14;

  DesktopAudioRecorderModule(AppModel& model, AudioRecorderService* recorder, QWidget* parent = nullptr);

  // Points before font scaling, for the card's reserved height.
  static double estimatedHeight(int recordingCount, int trackCount);
  // "mm:ss" of whole seconds; "—" for what is no time.
  static QString elapsedText(double seconds);
  // The rows' "m:ss", minutes unpadded; "—" for what is no time.
  static QString formattedDuration(double seconds);
  // The track a row plays: the one chosen in its menu while the recording
  // has it, else Input 1, else its first; none without tracks.
  static std::optional<AudioRecorderSource> selectedPlaybackSource(
      const AudioRecordingSummary& recording, const std::map<QUuid, AudioRecorderSource>& chosen);

  HoverButton* recordButton() const { return recordButton_; }
  HoverButton* systemAudioSwitch() const { return systemSwitch_; }
  HoverButton* audioInputSwitch() const { return inputSwitch_; }
  HoverButton* levelTestButton() const { return levelTestButton_; }
  QLabel* statusLabel() const { return status_; }
  QString statusMessage() const;
  // Confirms a deletion; replaced in tests.
  std::function<bool(QWidget* parent)> confirmDeletion;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshState();
  void refreshSources();
  void refreshMeters();
  void refreshRecordings();
  void pressRecord();
  void deleteRecording(const QUuid& id);
  void chooseSource(const AudioRecordingSummary& recording, AudioRecorderSource source);
  void refreshRowDurations();

  AppModel& model_;
  QPointer<AudioRecorderService> recorder_;
  QLabel* dot_ = nullptr;
  QLabel* elapsed_ = nullptr;
  HoverButton* recordButton_ = nullptr;
  HoverButton* systemSwitch_ = nullptr;
  HoverButton* inputSwitch_ = nullptr;
  QWidget* tracks_ = nullptr;
  QVBoxLayout* trackRows_ = nullptr;
  std::vector<QLabel*> meters_;
  QLabel* status_ = nullptr;
  HoverButton* showLast_ = nullptr;
  HoverButton* levelTestButton_ = nullptr;
  QLabel* levelTestMessage_ = nullptr;
  QWidget* recent_ = nullptr;
  QVBoxLayout* recentRows_ = nullptr;
  QTimer* meterTimer_ = nullptr;
  bool showsPlaying_ = false;
  bool rowsLocked_ = false;
  // What the rows were drawn for: they are rebuilt when it changes.
  std::optional<QUuid> shownPlaybackID_;
  std::optional<AudioRecorderSource> shownPlaybackSource_;
  std::map<QUuid, AudioRecorderSource> selectedPlaybackSources_;
  struct RowDuration {
    AudioRecordingSummary recording;
    QLabel* label = nullptr;
  };
  std::vector<RowDuration> rowDurations_;
};

void installAudioRecorderViews();

}  // namespace Orvanta
