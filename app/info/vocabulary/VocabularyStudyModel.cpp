/*
 * Runs the vocabulary study: shows the card of the day or the next word, gets the following one
 * ready and plays its sounds. loadDailyCard() and showNextWord() use a saved or prepared card when
 * there is one and otherwise start a request; each card shown then starts preparation for the
 * next. Three kinds of background work run side by side (request, preparation, clip), each with
 * its own stop source and its own id in the model. Starting or cancelling work replaces that id,
 * so a task that ends late sees the mismatch and leaves the model alone.
 */
#include "app/info/vocabulary/VocabularyStudyModel.h"

#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <vector>

#include "app/interfaces/info/VocabularyCatalog.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

// The end of one request, which load() and next() wait for.
struct VocabularyStudyModel::RequestRun {
  bool done = false;
  std::vector<std::coroutine_handle<>> waiting;

  // Safe to call twice, as happens when a cancelled request ends later: the list is emptied by the
  // exchange, so each waiter is resumed once. done is set first, so whoever asks afterwards does
  // not suspend.
  void finish() {
    done = true;
    for (auto handle : std::exchange(waiting, {})) {
      // Resumed from the loop, not from inside the ending request.
      QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
    }
  }
};

namespace {

template <typename Run>
struct VocabularyRunAwaiter {
  std::shared_ptr<Run> run;
  // A null run means that nothing is loading, and the caller goes on at once.
  bool await_ready() const noexcept { return !run || run->done; }
  void await_suspend(std::coroutine_handle<> handle) { run->waiting.push_back(handle); }
  void await_resume() const noexcept {}
};

// The card of the day turns over at the user's midnight, whatever zone the clock reports in.
QDate localDay(const QDateTime& date) { return date.toLocalTime().date(); }

}  // namespace

// The model's background work, each holding the model weakly and checking
// its token after every await.
struct VocabularyStudyTasks {
  // Takes one card from the catalogue or the generator and shows it. The history and the catalogue
  // are held by local pointers across the await, since the model may be destroyed meanwhile.
  static QCoro::Task<void> request(QPointer<VocabularyStudyModel> model, QUuid token, std::stop_token stop,
                                   QDateTime date, VocabularyStudyConnection connection,
                                   VocabularyDifficulty difficulty, std::shared_ptr<VocabularyStudyModel::RequestRun> run) {
    if (!model) co_return;
    auto history = model->wordHistory_;
    VocabularyResult<VocabularyStudyCard> card = std::unexpected(VocabularyFailure::cancellation());
    if (model->catalogIsEnabled()) {
      auto catalog = model->dependencies_.catalog;
      auto taking = catalog->nextCard(difficulty, history, stop);
      card = co_await taking;
    } else {
      auto generating = generateVocabularyCard(model->dependencies_.client, connection, difficulty, history, stop);
      card = co_await generating;
    }
    // Comes before the early returns, so waiters are released even when the model is gone or a
    // newer request has taken over. They resume from the event loop, after the card and isLoading
    // have been set below.
    run->finish();
    // Only the request that set isLoading clears it: a cancelled request
    // ending late leaves a newer one's state alone.
    if (!model || model->requestToken_ != token) co_return;
    // Stopped, but not replaced by another request: the loading state still belongs to this one
    // and has to be cleared here.
    if (stop.stop_requested()) {
      model->setIsLoading(false);
      co_return;
    }
    if (card) {
      // Clips fetched ahead leave the window together with their card; prepareCatalog() then
      // fetches just the targets still missing.
      model->cachedAudio_ = model->recordedWindow_.take(*card);
      model->present(*card, date, difficulty);
      model->startPreparingNextCard(*card, true, connection, difficulty);
    } else if (!card.error().cancelled) {
      // The card shown before stays in place; only the message changes.
      model->setErrorMessage(card.error().message);
    }
    model->requestStop_.reset();
    model->setIsLoading(false);
  }

  // Works in order of need: first the missing clips of the card on show, then a look at the
  // upcoming cards, then their clips. The look takes no card, so the catalogue's position stays
  // put until the user asks for the next word.
  static QCoro::Task<void> prepareCatalog(QPointer<VocabularyStudyModel> model, QUuid generation, std::stop_token stop,
                                          VocabularyStudyCard card, VocabularyDifficulty difficulty) {
    // All three tests matter: the model may be destroyed, the work stopped, or a newer preparation
    // started. It is asked again after each await, before the model is touched.
    const auto current = [&] { return model && !stop.stop_requested() && model->preloadGeneration_ == generation; };
    auto audio = model->dependencies_.recordedAudio;
    if (card.catalogSource && audio) {
      for (const auto target : declaredCases<VocabularySpeechTarget>()) {
        if (!current()) co_return;
        // Present already, either from the window or because playAudio() fetched it during an
        // earlier await.
        if (model->cachedAudio_.contains(target)) continue;
        auto fetching = audio->audio(*card.catalogSource, target, stop);
        auto clip = co_await fetching;
        if (!current()) co_return;
        if (clip) model->cachedAudio_.insert(target, clip->bytes);
      }
    }
    if (!current()) co_return;
    auto catalog = model->dependencies_.catalog;
    auto looking = catalog->upcomingCards(difficulty, model->wordHistory_, stop);
    auto upcoming = co_await looking;
    // Without a clip client there is nothing to fill the window with. A failed look ahead is
    // dropped silently, since the card on show is not affected.
    if (!current() || !upcoming || !audio) co_return;
    auto preparing = model->recordedWindow_.prepare(*upcoming, audio, stop);
    co_await preparing;
  }

  // Follows a generated card: it really takes the next card and keeps it in preparedNextCard_,
  // where presentPrepared() finds it.
  static QCoro::Task<void> prepareGenerated(QPointer<VocabularyStudyModel> model, QUuid generation,
                                            std::stop_token stop, VocabularyStudyConnection connection,
                                            VocabularyDifficulty difficulty) {
    const auto current = [&] { return model && !stop.stop_requested() && model->preloadGeneration_ == generation; };
    auto history = model->wordHistory_;
    // Asked afresh, because the setting may have changed since the current card was made: a
    // generated card can be followed by one from the catalogue.
    const bool catalogue = model->catalogIsEnabled();
    auto catalog = model->dependencies_.catalog;
    auto client = model->dependencies_.client;
    // No audio is made ahead for a generated card: it is spoken on demand.
    model->cachedAudio_.clear();
    model->setAudioTargetsBeingPrepared({});
    VocabularyResult<VocabularyStudyCard> card = std::unexpected(VocabularyFailure::cancellation());
    if (catalogue) {
      auto taking = catalog->nextCard(difficulty, history, stop);
      card = co_await taking;
    } else {
      auto generating = generateVocabularyCard(client, connection, difficulty, history, stop);
      card = co_await generating;
    }
    // A card that arrives after cancellation must not become the prepared card, as it may be of
    // another difficulty.
    if (!current()) co_return;
    model->setIsPreparingNextCard(false);
    if (card) {
      model->preparedNextCard_ = PreparedVocabularyCard{*card, {}, std::nullopt};
      model->setHasPreparedNextCard(true);
    } else if (!card.error().cancelled) {
      model->setErrorMessage(card.error().message);
    }
  }

  // Fetches one clip on demand and plays it, unless stopAudio() or another playAudio() has renewed
  // audioGeneration_ in the meantime.
  static QCoro::Task<void> fetchClip(QPointer<VocabularyStudyModel> model, QUuid generation, std::stop_token stop,
                                     VocabularyCatalogSource source, VocabularySpeechTarget target) {
    auto audio = model->dependencies_.recordedAudio;
    if (!audio) co_return;
    auto fetching = audio->audio(source, target, stop);
    auto clip = co_await fetching;
    if (!model || stop.stop_requested() || model->audioGeneration_ != generation) co_return;
    model->setAudioTargetBeingGenerated(std::nullopt);
    if (!clip) {
      if (!clip.error().cancelled) model->setAudioErrorMessage(clip.error().message);
      co_return;
    }
    // Kept for the card on show, so a second press plays it without a download.
    model->cachedAudio_.insert(target, clip->bytes);
    model->playClip(clip->bytes);
  }
};

// The later initialisers read the member dependencies_, because the parameter has been moved from.
// defaults must not be null: it is dereferenced here.
VocabularyStudyModel::VocabularyStudyModel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      dependencies_(std::move(dependencies)),
      wordHistory_(std::make_shared<VocabularyWordHistoryStore>(dependencies_.historyDefaults)),
      dailyCardStore_(*dependencies_.defaults) {
  if (!dependencies_.now) dependencies_.now = [] { return QDateTime::currentDateTime(); };
  if (!dependencies_.catalogIsEnabled) dependencies_.catalogIsEnabled = VocabularyCatalog::isEnabled;
}

// Stops all three kinds of work and releases callers still waiting in load() or next(); these
// touch no member after they resume.
VocabularyStudyModel::~VocabularyStudyModel() { cancelAll(); }

std::unique_ptr<VocabularyStudyModel> VocabularyStudyModel::standard(UserDefaults& defaults,
                                                                    TessarineBillingClient billing) {
  Dependencies dependencies;
  dependencies.defaults = &defaults;
  auto history = UserDefaults::open(VocabularyWordHistoryStore::standardSuiteName, defaults.folder());
  if (history) dependencies.historyDefaults = std::shared_ptr<UserDefaults>(std::move(*history));
  auto clock = std::make_shared<SystemClock>();
  dependencies.client = VocabularyStudyClient::standard(billing, clock);
  dependencies.catalog = std::make_shared<VocabularyCatalogClient>(VocabularyCatalogClient::hostedPages(billing), defaults);
  // Clips are fetched over a session of their own that keeps no cache.
  auto* session = new QNetworkAccessManager;
  session->setCache(nullptr);
  dependencies.recordedAudio =
      std::make_shared<VocabularyRecordedAudioClient>(VocabularyRecordedAudioClient::hosted(billing, session));
  dependencies.speaker = makeStandardVocabularySpeaker();
  auto model = std::make_unique<VocabularyStudyModel>(std::move(dependencies));
  // The clip client holds the session as a plain pointer, so the model becomes its owner. This can
  // happen only now, as the model did not exist when the client was made.
  session->setParent(model.get());
  return model;
}

bool VocabularyStudyModel::catalogIsEnabled() const { return dependencies_.catalogIsEnabled(); }

// Each setter ignores an equal value, so the changed signal is emitted for real changes only and
// callers may set a state without checking it first.
#define ORVANTA_VOCABULARY_SETTER(Type, name, setter)   \
  void VocabularyStudyModel::setter(Type value) {      \
    if (name##_ == value) return;                       \
    name##_ = std::move(value);                         \
    emit name##Changed();                               \
  }

ORVANTA_VOCABULARY_SETTER(std::optional<VocabularyStudyCard>, card, setCard)
ORVANTA_VOCABULARY_SETTER(bool, isLoading, setIsLoading)
ORVANTA_VOCABULARY_SETTER(std::optional<QString>, errorMessage, setErrorMessage)
ORVANTA_VOCABULARY_SETTER(std::optional<VocabularySpeechTarget>, audioTargetBeingGenerated, setAudioTargetBeingGenerated)
ORVANTA_VOCABULARY_SETTER(QSet<VocabularySpeechTarget>, audioTargetsBeingPrepared, setAudioTargetsBeingPrepared)
ORVANTA_VOCABULARY_SETTER(bool, isPreparingNextCard, setIsPreparingNextCard)
ORVANTA_VOCABULARY_SETTER(bool, hasPreparedNextCard, setHasPreparedNextCard)
ORVANTA_VOCABULARY_SETTER(std::optional<QString>, audioErrorMessage, setAudioErrorMessage)

#undef ORVANTA_VOCABULARY_SETTER

void VocabularyStudyModel::stopAudio() {
  // The id changes before anything is stopped, so a failure reported by the old sound no longer
  // matches and sets no message.
  audioGeneration_ = QUuid::createUuid();
  if (dependencies_.speaker) dependencies_.speaker->stop();
  if (audioStop_) audioStop_->request_stop();
  audioStop_.reset();
  setAudioTargetBeingGenerated(std::nullopt);
}

// Forgets the prepared card and makes running preparation stale. The recorded window is cleared on
// request only, since its clips can still serve the next card of the same difficulty.
void VocabularyStudyModel::cancelPreparation(bool clearingRecordedWindow) {
  if (clearingRecordedWindow) recordedWindow_.clear();
  if (preloadStop_) preloadStop_->request_stop();
  preloadStop_.reset();
  hasPreloadTask_ = false;
  preloadGeneration_ = QUuid::createUuid();
  preparedNextCard_.reset();
  setHasPreparedNextCard(false);
  setIsPreparingNextCard(false);
  setAudioTargetsBeingPrepared({});
}

void VocabularyStudyModel::cancelAll() {
  if (requestStop_) requestStop_->request_stop();
  requestStop_.reset();
  // Running requests carry a created id, which never equals the null one, so a request ending late
  // returns without changing anything.
  requestToken_ = QUuid();
  // Waiters are released now and do not have to sit out the cancelled download.
  if (auto run = std::exchange(requestRun_, {})) run->finish();
  setIsLoading(false);
  cancelPreparation(true);
  stopAudio();
}

// Day, difficulty and card are set together and saved, so loadDailyCard() can show the same card
// again later that day, also after a restart.
void VocabularyStudyModel::present(const VocabularyStudyCard& card, const QDateTime& date,
                                   VocabularyDifficulty difficulty) {
  setCard(card);
  presentedDayID_ = vocabularyDayID(localDay(date));
  presentedDifficulty_ = difficulty;
  dailyCardStore_.save({*presentedDayID_, difficulty, card});
}

void VocabularyStudyModel::presentPrepared(const QDateTime& date, VocabularyStudyConnection connection,
                                           VocabularyDifficulty difficulty) {
  // A copy, because cancelPreparation() below resets preparedNextCard_.
  const PreparedVocabularyCard prepared = *preparedNextCard_;
  stopAudio();
  cancelPreparation(true);
  present(prepared.card, date, difficulty);
  cachedAudio_ = prepared.audio;
  setAudioErrorMessage(prepared.audioErrorMessage);
  setErrorMessage(std::nullopt);
  startPreparingNextCard(prepared.card, false, connection, difficulty);
}

// Tries the cheapest source first: the card already on show, the saved card of the day, the
// prepared card, and last a new request. While a request is running the call does nothing.
void VocabularyStudyModel::loadDailyCard(QDateTime date, VocabularyStudyConnection connection,
                                         VocabularyDifficulty difficulty) {
  if (isLoading_) return;
  const QString today = vocabularyDayID(localDay(date));
  if (card_ && presentedDayID_ == today && presentedDifficulty_ == difficulty) {
    // The flag stays set after preparation has ended, so showing the view again does not repeat
    // it. It is false after a cancelled preparation, for example when a request for the next word
    // failed; a catalogue card then starts its look ahead again.
    if (hasPreloadTask_) return;
    if (card_->catalogSource) startPreparingNextCard(*card_, false, connection, difficulty);
    return;
  }
  // A saved card counts only if it comes from the source now in use: with the catalogue enabled, a
  // card saved without a catalogSource is passed over.
  if (const auto snapshot = dailyCardStore_.snapshot(localDay(date), difficulty);
      snapshot && snapshot->card.catalogSource.has_value() == catalogIsEnabled()) {
    stopAudio();
    cancelPreparation(true);
    cachedAudio_.clear();
    setAudioErrorMessage(std::nullopt);
    setErrorMessage(std::nullopt);
    setCard(snapshot->card);
    presentedDayID_ = snapshot->dayID;
    presentedDifficulty_ = snapshot->difficulty;
    startPreparingNextCard(snapshot->card, true, connection, snapshot->difficulty);
    return;
  }
  // The usual case on a new day: yesterday's prepared card becomes today's. It is used for the
  // same difficulty only, since it was made for that one.
  if (preparedNextCard_ && presentedDifficulty_ == difficulty) {
    presentPrepared(date, connection, difficulty);
    return;
  }
  startRequest(date, connection, difficulty);
}

void VocabularyStudyModel::showNextWord(VocabularyStudyConnection connection, VocabularyDifficulty difficulty) {
  if (isLoading_) return;
  // The difficulty is not compared here: a prepared card is shown as it is, and the given
  // difficulty is recorded with it.
  if (preparedNextCard_) {
    presentPrepared(dependencies_.now(), connection, difficulty);
    return;
  }
  startRequest(dependencies_.now(), connection, difficulty);
}

void VocabularyStudyModel::startRequest(QDateTime date, VocabularyStudyConnection connection,
                                        VocabularyDifficulty difficulty) {
  stopAudio();
  // The window survives while the difficulty stays the same, so request() can take the next card's
  // clips from it. After a change from one difficulty to another, or with no card shown yet, it is
  // cleared.
  cancelPreparation(!presentedDifficulty_ || *presentedDifficulty_ != difficulty);
  cachedAudio_.clear();
  setAudioErrorMessage(std::nullopt);
  setErrorMessage(std::nullopt);
  if (requestStop_) requestStop_->request_stop();
  // Callers waiting for the replaced request are let go; they do not wait for the new one.
  if (auto run = std::exchange(requestRun_, {})) run->finish();
  std::stop_source stop;
  requestStop_ = stop;
  requestToken_ = QUuid::createUuid();
  requestRun_ = std::make_shared<RequestRun>();
  // Set before the task is started: the coroutine runs inside this call up to its first suspension
  // and may already clear the flag there.
  setIsLoading(true);
  [[maybe_unused]] auto task = VocabularyStudyTasks::request(QPointer<VocabularyStudyModel>(this), requestToken_,
                                                             stop.get_token(), date, connection, difficulty, requestRun_);
}

// Replaces any earlier preparation but leaves the recorded window as it is, because prepare()
// carries over the clips of cards that are still upcoming.
void VocabularyStudyModel::startPreparingNextCard(const VocabularyStudyCard& after, bool includeCurrentAudio,
                                                  VocabularyStudyConnection connection,
                                                  VocabularyDifficulty difficulty) {
  if (preloadStop_) preloadStop_->request_stop();
  std::stop_source stop;
  preloadStop_ = stop;
  hasPreloadTask_ = true;
  preparedNextCard_.reset();
  setHasPreparedNextCard(false);
  const QUuid generation = QUuid::createUuid();
  preloadGeneration_ = generation;
  // A catalogue card shows no preparing state and yields no prepared card: its successor is taken
  // when asked for, with the clips waiting in the window.
  if (after.catalogSource) {
    setIsPreparingNextCard(false);
    [[maybe_unused]] auto task = VocabularyStudyTasks::prepareCatalog(QPointer<VocabularyStudyModel>(this), generation,
                                                                      stop.get_token(), after, difficulty);
    return;
  }
  setIsPreparingNextCard(true);
  if (includeCurrentAudio) {
    setAudioTargetsBeingPrepared({VocabularySpeechTarget::englishTerm, VocabularySpeechTarget::japaneseTerm,
                                  VocabularySpeechTarget::englishSentence, VocabularySpeechTarget::japaneseSentence});
  } else {
    setAudioTargetsBeingPrepared({});
  }
  [[maybe_unused]] auto task = VocabularyStudyTasks::prepareGenerated(QPointer<VocabularyStudyModel>(this), generation,
                                                                      stop.get_token(), connection, difficulty);
}

void VocabularyStudyModel::playAudio(VocabularySpeechTarget target, AIProvider provider) {
  if (!card_) return;
  const VocabularyStudyCard card = *card_;
  // Ends the previous sound or download and renews the audio id, so pressing a second target while
  // the first is loading plays the second alone.
  stopAudio();
  setAudioErrorMessage(std::nullopt);
  if (const auto cached = cachedAudio_.find(target); cached != cachedAudio_.end()) {
    playClip(cached.value());
    return;
  }
  if (card.catalogSource) {
    std::stop_source stop;
    audioStop_ = stop;
    const QUuid generation = QUuid::createUuid();
    audioGeneration_ = generation;
    setAudioTargetBeingGenerated(target);
    [[maybe_unused]] auto task = VocabularyStudyTasks::fetchClip(QPointer<VocabularyStudyModel>(this), generation,
                                                                 stop.get_token(), *card.catalogSource, target);
    return;
  }
  // espeak-ng reads no kanji: the Japanese term is read from its hiragana.
  QString text = speechText(card, target, provider);
  // A reading that is empty or all blanks leaves the text from speechText() in place.
  if (target == VocabularySpeechTarget::japaneseTerm && !card.japaneseReading.trimmed().isEmpty()) {
    text = card.japaneseReading.trimmed();
  }
  if (dependencies_.speaker) dependencies_.speaker->speak(text, speechVoice(target));
}

// The callback captures the audio id of this moment: a failure that arrives after a later
// stopAudio() is ignored.
void VocabularyStudyModel::playClip(const QByteArray& clip) {
  if (!dependencies_.speaker) return;
  dependencies_.speaker->play(clip, [self = QPointer<VocabularyStudyModel>(this), generation = audioGeneration_](QString failure) {
    if (self && self->audioGeneration_ == generation) self->setAudioErrorMessage(failure);
  });
}

void VocabularyStudyModel::reset() {
  // Comes first, so that no running task can put a card or a message back after the fields are
  // emptied.
  cancelAll();
  setCard(std::nullopt);
  cachedAudio_.clear();
  setErrorMessage(std::nullopt);
  setAudioErrorMessage(std::nullopt);
  presentedDayID_.reset();
  presentedDifficulty_.reset();
}

QCoro::Task<void> VocabularyStudyModel::awaitRequest() {
  // requestRun_ outlives its request, so isLoading_ decides whether there is anything to wait for.
  VocabularyRunAwaiter<RequestRun> waiting{isLoading_ ? requestRun_ : nullptr};
  co_await waiting;
}

// Returns at once when a card could be shown without a request; otherwise it waits until the
// request ends, fails, or is cancelled or replaced.
QCoro::Task<void> VocabularyStudyModel::load(VocabularyStudyConnection connection, VocabularyDifficulty difficulty,
                                             QDateTime date) {
  loadDailyCard(date, connection, difficulty);
  auto waiting = awaitRequest();
  co_await waiting;
}

QCoro::Task<void> VocabularyStudyModel::next(VocabularyStudyConnection connection, VocabularyDifficulty difficulty) {
  showNextWord(connection, difficulty);
  auto waiting = awaitRequest();
  co_await waiting;
}

}  // namespace Orvanta
