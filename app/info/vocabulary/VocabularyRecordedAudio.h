#pragma once
// The recorded pronunciations of catalogue cards: the hosted service
// resolves a card's record and a target into a short-lived address with an
// entity tag and an exact size; the clip is then fetched from the one
// storage host (https, the clips' own path, no credentials in the address)
// with If-Match, and must be exactly that many bytes of audio/mpeg. A 401,
// 403 or 412 from the storage host is answered by resolving once more. The
// window holds the clips of the next one or two cards before they show.
// Thread: main thread.
// Failures: the resolution's own errors, VocabularyCatalogError
// (missingAudio, invalidResponse), the download's transport failures.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>

#include <functional>
#include <memory>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/info/vocabulary/VocabularyCardGeneration.h"

namespace Orvanta {

inline constexpr qint64 vocabularyClipMaximumBytes = 2'097'152;
inline const QString vocabularyClipPathPrefix = QStringLiteral("/ios/self-test-audio/");

// One downloaded clip. A struct of its own: a task's result of
// std::expected<QByteArray, ...> trips GCC 12 on QCoro's handle assertion.
struct VocabularyClip {
  QByteArray bytes;
};

struct VocabularyRecordedAudioClient {
  using Resolve = std::function<QCoro::Task<VocabularyResult<VocabularyAudioResolution>>(
      VocabularyCatalogSource source, VocabularySpeechTarget target, std::stop_token stop)>;
  Resolve resolve;
  // The storage host clips come from (configuration: the environment's
  // TESSARINE_VOCABULARY_AUDIO_HOST); none accepts no address.
  QString storageHost;
  int storagePort = 443;
  QNetworkAccessManager* session = nullptr;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

  static VocabularyRecordedAudioClient hosted(TessarineBillingClient billing, QNetworkAccessManager* session);
  // Whether the resolution names a clip this client may fetch.
  bool accepts(const VocabularyAudioResolution& resolution) const;

  QCoro::Task<VocabularyResult<VocabularyClip>> audio(VocabularyCatalogSource source, VocabularySpeechTarget target,
                                                  std::stop_token stop = {}) const;
};

class VocabularyRecordedAudioWindow {
 public:
  // Keeps the first two cards (their clips so far kept), then fetches their
  // missing clips one after another; failures leave a clip missing.
  QCoro::Task<void> prepare(QList<VocabularyStudyCard> cards, std::shared_ptr<VocabularyRecordedAudioClient> client,
                            std::stop_token stop);
  // The card's clips, leaving the window; empty when it is not held.
  QMap<VocabularySpeechTarget, QByteArray> take(const VocabularyStudyCard& card);
  void clear();
  const QList<VocabularyStudyCard>& cards() const { return cards_; }

 private:
  QList<VocabularyStudyCard> cards_;
  QList<QMap<VocabularySpeechTarget, QByteArray>> clips_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Orvanta
