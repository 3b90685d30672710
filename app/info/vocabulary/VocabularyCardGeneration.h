#pragma once
// AI-written vocabulary cards: the prompt, the reply read into a card (the
// reading turned from katakana to hiragana and checked to be kana), and the
// generation procedure: at most four replies, a retry after 0.25, 0.65 and
// 1.25 s for failures worth retrying, a word already studied asked for
// again at once with that word to avoid.
// Thread: main thread; the replies and delays resume on it.
// Failures: VocabularyFailure, whose text is shown as it stands.
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/info/vocabulary/VocabularyStudyRecords.h"
#include "app/platform/clocks/Clock.h"
#include "app/model/AppModel.h"

namespace Orvanta {

struct VocabularyFailure {
  QString message;
  // Worth asking again: an invalid or repeated card, a network failure, a
  // provider's 408, 429 or 5xx, an invalid or empty reply.
  bool retryable = false;
  bool cancelled = false;

  static VocabularyFailure of(VocabularyStudyError error) { return {Orvanta::message(error), true, false}; }
  static VocabularyFailure of(VocabularyCatalogError error) { return {Orvanta::message(error), false, false}; }
  static VocabularyFailure cancellation() { return {{}, false, true}; }
  // A hosted request's error: transport failures and the provider layer's
  // passing errors are worth a retry, the service's own answers are not.
  static VocabularyFailure of(const TessarineHostedError& error);
  // A provider request's text, as the provider layer words it.
  static VocabularyFailure ofProviderText(const QString& text);
  static bool isRetryableStatus(int status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }
};

template <typename T>
using VocabularyResult = std::expected<T, VocabularyFailure>;

// Waits on a Clock, so tests drive the retry delays by hand. Resumes false
// when `stop` was requested meanwhile.
struct VocabularyClockDelay {
  std::shared_ptr<Clock> clock;
  double seconds = 0;
  std::stop_token stop;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting);
  bool await_resume() const noexcept { return !stop.stop_requested(); }

  std::shared_ptr<std::unique_ptr<ClockTimer>> timer = std::make_shared<std::unique_ptr<ClockTimer>>();
};

struct VocabularyStudyClient {
  std::function<QCoro::Task<VocabularyResult<QString>>(QString prompt, std::stop_token stop)> managedReply;
  std::function<QCoro::Task<VocabularyResult<QString>>(VocabularyStudyConnection connection, QString prompt,
                                                       std::stop_token stop)>
      personalReply;
  std::function<QCoro::Task<bool>(double seconds, std::stop_token stop)> retryDelay;

  // The hosted chat with `billing`, the user's provider, delays on `clock`.
  static VocabularyStudyClient standard(TessarineBillingClient billing, std::shared_ptr<Clock> clock);

  static QString prompt(VocabularyDifficulty difficulty, const std::optional<QString>& avoiding);
  static VocabularyResult<VocabularyStudyCard> card(const QString& reply);
};

// The reading trimmed of blanks and parentheses, katakana made hiragana.
QString normalizedVocabularyReading(const QString& reading);

QCoro::Task<VocabularyResult<VocabularyStudyCard>> generateVocabularyCard(
    VocabularyStudyClient client, VocabularyStudyConnection connection, VocabularyDifficulty difficulty,
    std::shared_ptr<VocabularyWordHistoryStore> history, std::stop_token stop);

}  // namespace Orvanta
