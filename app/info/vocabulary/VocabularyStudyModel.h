#pragma once
// The vocabulary study: one card per calendar day kept across launches,
// new cards from the hosted catalogue or written by an AI model, the next
// card prepared in the background, and each part of the card spoken
// (espeak-ng's en-us and ja voices) or played from its recorded clip.
// Stale work is kept out by tokens: the request that set isLoading is the
// one that clears it, and a preparation or an audio fetch whose token was
// replaced drops what it brings.
// Owner: the model's pending work services (the lifecycle installs it).
// Thread: main thread only.
// Failures: errorMessage and audioErrorMessage hold the texts to show.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/info/vocabulary/VocabularyCatalogClient.h"
#include "app/info/vocabulary/VocabularyRecordedAudio.h"
#include "app/info/vocabulary/VocabularySpeaker.h"
#include "app/model/PendingWorkServices.h"

namespace Orvanta {

struct PreparedVocabularyCard {
  VocabularyStudyCard card;
  QMap<VocabularySpeechTarget, QByteArray> audio;
  std::optional<QString> audioErrorMessage;
};

class VocabularyStudyModel : public QObject, public VocabularyStudyControlling {
  Q_OBJECT
 public:
  struct Dependencies {
    UserDefaults* defaults = nullptr;                  // the day's card and the catalogue position
    std::shared_ptr<UserDefaults> historyDefaults;     // the seen words' own file
    VocabularyStudyClient client;
    std::shared_ptr<VocabularyCatalogClient> catalog;
    std::function<bool()> catalogIsEnabled;
    std::shared_ptr<VocabularyRecordedAudioClient> recordedAudio;
    std::unique_ptr<VocabularySpeaker> speaker;
    std::function<QDateTime()> now;
  };

  explicit VocabularyStudyModel(Dependencies dependencies, QObject* parent = nullptr);
  ~VocabularyStudyModel() override;

  // The standard services over the application's defaults and hosted client.
  static std::unique_ptr<VocabularyStudyModel> standard(UserDefaults& defaults, TessarineBillingClient billing);

  const std::optional<VocabularyStudyCard>& shownCard() const { return card_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  void setErrorMessage(std::optional<QString> message);
  const std::optional<VocabularySpeechTarget>& audioTargetBeingGenerated() const { return audioTargetBeingGenerated_; }
  const QSet<VocabularySpeechTarget>& audioTargetsBeingPrepared() const { return audioTargetsBeingPrepared_; }
  bool isPreparingNextCard() const { return isPreparingNextCard_; }
  bool hasPreparedNextCard() const { return hasPreparedNextCard_; }
  const std::optional<QString>& audioErrorMessage() const { return audioErrorMessage_; }
  const QMap<VocabularySpeechTarget, QByteArray>& cachedAudio() const { return cachedAudio_; }
  VocabularyWordHistoryStore& wordHistory() { return *wordHistory_; }

  void loadDailyCard(QDateTime date, VocabularyStudyConnection connection, VocabularyDifficulty difficulty);
  void showNextWord(VocabularyStudyConnection connection, VocabularyDifficulty difficulty);
  void playAudio(VocabularySpeechTarget target, AIProvider provider);
  void reset();

  // VocabularyStudyControlling.
  std::optional<VocabularyStudyCard> card() const override { return card_; }
  void stopForTermination() override { cancelAll(); }
  void resetPresentation() override { reset(); }
  QCoro::Task<void> load(VocabularyStudyConnection connection, VocabularyDifficulty difficulty, QDateTime date) override;
  QCoro::Task<void> next(VocabularyStudyConnection connection, VocabularyDifficulty difficulty) override;
  void play(VocabularySpeechTarget target, AIProvider provider) override { playAudio(target, provider); }
  std::optional<QString> errorText() const override { return errorMessage_; }

 signals:
  void cardChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void audioTargetBeingGeneratedChanged();
  void audioTargetsBeingPreparedChanged();
  void isPreparingNextCardChanged();
  void hasPreparedNextCardChanged();
  void audioErrorMessageChanged();

 private:
  friend struct VocabularyStudyTasks;
  struct RequestRun;
  void setCard(std::optional<VocabularyStudyCard> card);
  void setIsLoading(bool loading);
  void setAudioTargetBeingGenerated(std::optional<VocabularySpeechTarget> target);
  void setAudioTargetsBeingPrepared(QSet<VocabularySpeechTarget> targets);
  void setIsPreparingNextCard(bool preparing);
  void setHasPreparedNextCard(bool prepared);
  void setAudioErrorMessage(std::optional<QString> message);

  void stopAudio();
  void cancelPreparation(bool clearingRecordedWindow);
  void cancelAll();
  void present(const VocabularyStudyCard& card, const QDateTime& date, VocabularyDifficulty difficulty);
  void presentPrepared(const QDateTime& date, VocabularyStudyConnection connection, VocabularyDifficulty difficulty);
  void startRequest(QDateTime date, VocabularyStudyConnection connection, VocabularyDifficulty difficulty);
  void startPreparingNextCard(const VocabularyStudyCard& after, bool includeCurrentAudio,
                              VocabularyStudyConnection connection, VocabularyDifficulty difficulty);
  void playClip(const QByteArray& clip);
  QCoro::Task<void> awaitRequest();
  bool catalogIsEnabled() const;

  Dependencies dependencies_;
  std::shared_ptr<VocabularyWordHistoryStore> wordHistory_;
  VocabularyDailyCardStore dailyCardStore_;
  VocabularyRecordedAudioWindow recordedWindow_;

  std::optional<VocabularyStudyCard> card_;
  bool isLoading_ = false;
  std::optional<QString> errorMessage_;
  std::optional<VocabularySpeechTarget> audioTargetBeingGenerated_;
  QSet<VocabularySpeechTarget> audioTargetsBeingPrepared_;
  bool isPreparingNextCard_ = false;
  bool hasPreparedNextCard_ = false;
  std::optional<QString> audioErrorMessage_;

  QMap<VocabularySpeechTarget, QByteArray> cachedAudio_;
  std::optional<PreparedVocabularyCard> preparedNextCard_;
  std::optional<QString> presentedDayID_;
  std::optional<VocabularyDifficulty> presentedDifficulty_;
  // The running request: its stop source and the token that owns isLoading.
  std::optional<std::stop_source> requestStop_;
  QUuid requestToken_;
  std::shared_ptr<RequestRun> requestRun_;
  std::optional<std::stop_source> preloadStop_;
  bool hasPreloadTask_ = false;
  QUuid preloadGeneration_ = QUuid::createUuid();
  std::optional<std::stop_source> audioStop_;
  QUuid audioGeneration_ = QUuid::createUuid();
};

}  // namespace Orvanta
