#pragma once
// The Audio Recorder module, as a card in a column or in the expanded
// panel: the header (recording dot, elapsed time, the record control that
// follows the recorder's state), the source switches, the two inputs' device
// menus, one metered row per track, the level test, the status line with
// SHOW LAST, and the three newest recordings with their track menu, Show in
// Files and Delete (after a confirmation). Start and stop go through the
// model; everything else through the recorder.
// The meters follow the recorder's peak signals, so an idle card never wakes.
//
// Owner: its parent widget. Thread: main thread only. Without a recorder
// the card shows its frame and nothing starts.
#include <QPointer>
#include <QUuid>
#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/audio/recorder/views/RecorderSourceRows.h"
#include "app/interfaces/audio/AudioRecorderControlling.h"

class QLabel;
class QMenu;
class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AudioRecorderService;
class HoverButton;
class RecorderSourceChip;
class RecorderTrackRow;

class DesktopAudioRecorderModule : public QWidget {
  Q_OBJECT
 public:
  static constexpr int cardTitleInset = 28;
  static constexpr int cardSideMargin = 14;
  static constexpr int expandedSideMargin = 4;

  DesktopAudioRecorderModule(AppModel& model, AudioRecorderService* recorder, bool isExpanded,
                             QWidget* parent = nullptr);

  // Points before font scaling, for the card's reserved height.
  static double estimatedHeight(int recordingCount, int trackCount);
  // "mm:ss" of whole seconds; "—" for what is no time.
  static QString elapsedText(double seconds);
  // The rows' "m:ss", minutes unpadded; "—" for what is no time.
  static QString formattedDuration(double seconds);
  // A row's start: two-digit month and day, hour and minute, in the
  // locale's order, separators and hour cycle (an AM/PM marker where it
  // has one), in local time.
  static QString startText(const QDateTime& startedAt, const QLocale& locale);
  // The track a row plays: the one chosen in its menu while the recording
  // has it, else Input 1, else its first; none without tracks.
  static std::optional<AudioRecorderSource> selectedPlaybackSource(
      const AudioRecordingSummary& recording, const std::map<QUuid, AudioRecorderSource>& chosen);

  bool isExpanded() const { return isExpanded_; }
  HoverButton* recordButton() const { return recordButton_; }
  HoverButton* allowButton() const { return allowButton_; }
  HoverButton* systemAudioSwitch() const;
  HoverButton* audioInputSwitch() const;
  QWidget* firstInputRow() const { return firstInputRow_; }
  HoverButton* firstInputButton() const { return firstInput_; }
  QMenu* firstInputMenu() const { return firstInputMenu_; }
  QLabel* voiceProcessingBadge() const { return badge_; }
  // Its symbol's name in the "symbol" property.
  QLabel* voiceProcessingBadgeSymbol() const { return badgeSymbol_; }
  HoverButton* secondInputButton() const { return secondInput_; }
  QMenu* secondInputMenu() const { return secondInputMenu_; }
  QLabel* secondInputPeak() const { return secondPeak_; }
  std::vector<RecorderTrackRow*> trackRows() const;
  QWidget* levelTestPanel() const { return levelPanel_; }
  HoverButton* levelTestButton() const { return levelTestButton_; }
  HoverButton* levelTestPlayButton() const { return levelPlay_; }
  QLabel* levelTestCountdown() const { return countdown_; }
  QLabel* levelTestMessage() const { return levelMessage_; }
  // Shows statusMessage() on one line, cut to its width.
  QLabel* statusLabel() const { return status_; }
  QString statusMessage() const;
  // Asks to confirm a deletion and gives the answer later, never while
  // the question is still open; replaced in tests.
  std::function<void(QWidget* parent, std::function<void(bool confirmed)> answered)> confirmDeletion;
  // Shows a failed deletion's text; replaced in tests.
  std::function<void(QWidget* parent, const QString& message)> showDeletionError;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private Q_SLOTS:
  // The media editor started or ended an import or an export.
  void editorBusyChanged();

 private:
  // Follows the editor's busy flags once it is made (listing rows makes none).
  void followEditor();
  QPointer<QObject> followedEditor_;
  void buildHeader(QVBoxLayout* column);
  void buildInputRows(QVBoxLayout* column);
  void buildLevelTestPanel(QVBoxLayout* column);
  void applyAppearance();
  void applyFontScale();
  void refreshState();
  void refreshSources();
  void refreshInputs();
  void refreshMeters();
  // The voice-processing badge's symbol, at its text's current height.
  void refreshBadgeSymbol();
  // The Input 1 menu's text, and its microphone beside it.
  double firstInputFontPoints() const { return isExpanded_ ? 12 : 9; }
  void refreshLevelTest();
  void refreshRecordings();
  void refreshHeight();
  void pressRecord();
  void explainPermission();
  void deleteRecording(const QUuid& id);
  void chooseSource(const AudioRecordingSummary& recording, AudioRecorderSource source);
  void refreshRowDurations();
  void fitStatusText();
  QColor ink(double alpha) const;
  double fontScale() const;
  // This view's widgets of a kind, the header's among them wherever it is.
  template <typename Widget>
  QList<Widget*> ownWidgets() const;

  AppModel& model_;
  QPointer<AudioRecorderService> recorder_;
  bool isExpanded_;
  bool deletionAsked_ = false;
  // The dot, the elapsed time and the record control; a card's title row
  // holds it.
  QWidget* header_ = nullptr;
  // The card's expand button; none in the expanded panel.
  HoverButton* expand_ = nullptr;
  QLabel* dot_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QHBoxLayout* control_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QLabel* starting_ = nullptr;
  HoverButton* allowButton_ = nullptr;
  HoverButton* recordButton_ = nullptr;
  RecorderSourceChip* systemSwitch_ = nullptr;
  RecorderSourceChip* inputSwitch_ = nullptr;
  QWidget* firstInputRow_ = nullptr;
  QLabel* firstInputTitle_ = nullptr;
  RecorderInputMenuButton* firstInput_ = nullptr;
  QMenu* firstInputMenu_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* badgeSymbol_ = nullptr;
  QWidget* secondInputRow_ = nullptr;
  QLabel* secondInputTitle_ = nullptr;
  RecorderInputMenuButton* secondInput_ = nullptr;
  QMenu* secondInputMenu_ = nullptr;
  QLabel* secondPeak_ = nullptr;
  QWidget* tracks_ = nullptr;
  QVBoxLayout* trackRows_ = nullptr;
  QLabel* noSourceHint_ = nullptr;
  QWidget* levelPanel_ = nullptr;
  HoverButton* levelTestButton_ = nullptr;
  QLabel* countdown_ = nullptr;
  HoverButton* levelPlay_ = nullptr;
  QLabel* levelMessage_ = nullptr;
  QLabel* status_ = nullptr;
  QString statusText_;
  HoverButton* showLast_ = nullptr;
  QWidget* recent_ = nullptr;
  QVBoxLayout* recentRows_ = nullptr;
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
