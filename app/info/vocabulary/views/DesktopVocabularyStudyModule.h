#pragma once
// The vocabulary card on the desktop: the day's English word with its
// Japanese translation, the two example sentences, a speaker beside each,
// and the footer naming where the card came from. The level menu and NEXT
// ride in the card's title row. The view keeps no copy of the card: it
// shows the study model's state at every change, and looks the AI
// connection up again whenever the day, the level or the AI settings
// change (the study key), loading the day's card when it does, and at
// each press of NEXT, "Try Again" or a speaker.
// Owner: its parent (the card). Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

#include "app/info/vocabulary/VocabularyStudyModel.h"

class QLabel;
class QProgressBar;
class QStackedLayout;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class FirstLinesLabel;
class FittingLabel;
class HoverButton;

// day:level:configured providers:provider:personal keys:model.
QString vocabularyStudyKey(const AppModel& model);

class DesktopVocabularyStudyModule : public QWidget {
  Q_OBJECT
 public:
  DesktopVocabularyStudyModule(AppModel& model, VocabularyStudyModel& study, QWidget* parent = nullptr);
  ~DesktopVocabularyStudyModule() override;

  // What the view shows now: "notice", "loading", "card" or "error".
  QString shownState() const;
  QString footerText() const;
  HoverButton* nextButton() const { return nextButton_; }
  DesktopIconButton* speakerButton(VocabularySpeechTarget target) const { return speakers_.at(target); }
  // The level popover while it is open.
  QWidget* levelPopover() const { return levelPopover_; }
  const std::optional<VocabularyStudyConnection>& connection() const { return connection_; }
  // Looks the connection up, then shows the next word with it.
  void nextWord();

 signals:
  // A connection lookup ended (tests wait for it).
  void connectionLookedUp();

 protected:
  // The study task starts when the view is first shown: a card built but
  // never on screen asks the AI for nothing.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend struct VocabularyViewTasks;
  void lookUpConnection();
  void render();
  void reportHeight();
  void showLevelPopover();
  void styleLevelPopover();

  AppModel& model_;
  VocabularyStudyModel& study_;
  std::optional<VocabularyStudyConnection> connection_;
  QString studyKey_;
  bool studyStarted_ = false;
  int lookup_ = 0;
  std::optional<int> reportedHeight_;

  // Lent to the card's title row; it goes with this view.
  QPointer<QWidget> accessory_;
  HoverButton* levelButton_;
  HoverButton* nextButton_;
  QProgressBar* nextProgress_;
  QPointer<QWidget> levelPopover_;
  QLabel* notice_;
  QWidget* loadingView_;
  QLabel* loading_;
  QWidget* cardView_;
  QWidget* errorPanel_;
  QLabel* errorSymbol_;
  FirstLinesLabel* errorText_;
  HoverButton* tryAgain_;
  QLabel* englishCaption_;
  FittingLabel* englishWord_;
  QLabel* japaneseCaption_;
  FittingLabel* japaneseWord_;
  QWidget* rule_;
  FirstLinesLabel* englishSentence_;
  FirstLinesLabel* japaneseSentence_;
  QLabel* footer_;
  QProgressBar* footerProgress_;
  QLabel* footerSymbol_;
  std::map<VocabularySpeechTarget, DesktopIconButton*> speakers_;
  // Each speaker's 20-point frame: the button, or a progress indicator
  // while its audio is made.
  std::map<VocabularySpeechTarget, QStackedLayout*> speakerFrames_;
};

}  // namespace Orvanta
