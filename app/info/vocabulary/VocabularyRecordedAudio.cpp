/*
 * Fetches the recorded clips of vocabulary cards and holds those of the cards about to show.
 * audio() asks resolve for an address, lets accepts() check it against the configured storage
 * host, downloads it and checks status, type and length before handing on the bytes. The window
 * calls audio() for each clip it lacks and keeps the results in two parallel lists, cards_ and
 * clips_. Things may change during an await, so both coroutines test the stop token again
 * afterwards, and the window also looks its card up again.
 */
#include "app/info/vocabulary/VocabularyRecordedAudio.h"

#include <QNetworkRequest>

#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

namespace {

std::unexpected<VocabularyFailure> invalidRecording() {
  return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::invalidResponse));
}

}  // namespace

VocabularyRecordedAudioClient VocabularyRecordedAudioClient::hosted(TessarineBillingClient billing,
                                                                    QNetworkAccessManager* session) {
  VocabularyRecordedAudioClient client;
  // The closure holds its own copy of billing, so the client can be copied and used after this
  // call has returned.
  client.resolve = [billing](VocabularyCatalogSource source, VocabularySpeechTarget target,
                             std::stop_token stop) -> QCoro::Task<VocabularyResult<VocabularyAudioResolution>> {
    auto request = vocabularyAudio(billing, source, target, stop);
    auto resolution = co_await request;
    if (!resolution) co_return std::unexpected(VocabularyFailure::of(resolution.error()));
    co_return VocabularyAudioResolution(*resolution);
  };
  // "host", or "host:port" for a store off the usual port.
  const QUrl store(QStringLiteral("https://") + qEnvironmentVariable("TESSARINE_VOCABULARY_AUDIO_HOST"));
  // An unset variable, or a value with a path such as "host/clips", leaves storageHost empty, and
  // accepts() then refuses every address. "host:8443" gives host "host" and port 8443; "host"
  // alone gives port 443.
  client.storageHost = store.isValid() && store.path().isEmpty() ? store.host() : QString();
  client.storagePort = store.port(443);
  client.session = session;
  return client;
}

// Every optional that audio() later dereferences (url, etag, byteCount) is checked here, so a true
// result is the precondition for the download.
bool VocabularyRecordedAudioClient::accepts(const VocabularyAudioResolution& resolution) const {
  if (!resolution.url || storageHost.isEmpty()) return false;
  const QUrl& url = *resolution.url;
  if (url.scheme() != QLatin1String("https") || url.host() != storageHost) return false;
  if (!url.path().startsWith(vocabularyClipPathPrefix) || !url.userName().isEmpty() || !url.password().isEmpty()) {
    return false;
  }
  // An address without a port counts as 443: it matches a store configured without a port and
  // fails against one on 8443.
  const int port = url.port(443);
  if (port != storagePort) return false;
  // An address that expires at exactly the current time is already refused.
  if (!resolution.expiresAt || !(*resolution.expiresAt > now())) return false;
  // 1 to 2'097'152 bytes pass; 0 and 2'097'153 do not.
  if (!resolution.byteCount || *resolution.byteCount < 1 || *resolution.byteCount > vocabularyClipMaximumBytes) {
    return false;
  }
  if (!resolution.etag || resolution.etag->isEmpty()) return false;
  return resolution.objectIdentity && !resolution.objectIdentity->isEmpty();
}

QCoro::Task<VocabularyResult<VocabularyClip>> VocabularyRecordedAudioClient::audio(VocabularyCatalogSource source,
                                                                             VocabularySpeechTarget target,
                                                                             std::stop_token stop) const {
  // The copy lives in the coroutine's frame, so the resolve closure and the host settings stay
  // valid if the caller's client is destroyed during an await.
  const VocabularyRecordedAudioClient self = *this;
  bool retried = false;
  for (;;) {
    auto resolving = self.resolve(source, target, stop);
    auto resolution = co_await resolving;
    if (!resolution) co_return std::unexpected(resolution.error());
    if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    // Tested before accepts(), so that a card without a recording is reported as missingAudio and
    // not as an invalid answer.
    if (resolution->availability == VocabularyAudioAvailability::missing) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::missingAudio));
    }
    if (!self.accepts(*resolution)) co_return invalidRecording();
    HTTPExchange exchange;
    exchange.request = QNetworkRequest(*resolution->url);
    exchange.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    exchange.request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Ties the download to the object that was resolved: if the stored clip has changed since, the
    // host answers 412 and the address is resolved again.
    exchange.request.setRawHeader("If-Match", resolution->etag->toUtf8());
    // Stored clips are fetched where they are: a redirect elsewhere is no clip.
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    exchange.maximumBodyBytes = vocabularyClipMaximumBytes;
    exchange.transferTimeout = std::chrono::milliseconds(20'000);
    auto fetching = performExchange(self.session, exchange, stop);
    auto answer = co_await fetching;
    if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    if (!answer) {
      // A body over the limit or a malformed answer says the clip is wrong, so it ends like a
      // failed check; other transport errors keep their own message.
      if (answer.error().error == HTTPExchangeError::bodyTooLarge || answer.error().error == HTTPExchangeError::badResponse) {
        co_return invalidRecording();
      }
      co_return std::unexpected(VocabularyFailure{QString::fromUtf8(message(answer.error().error)), true, false});
    }
    const int status = answer->statusCode;
    // The retry goes back through resolve, since the old address or tag is what was refused. It
    // happens once: 403 and then 200 gives the clip, 403 and then 403 falls through to
    // invalidRecording().
    if (!retried && (status == 401 || status == 403 || status == 412)) {
      retried = true;
      continue;
    }
    if (status != 200 || answer->mimeType != QLatin1String("audio/mpeg")) co_return invalidRecording();
    // The length must equal the resolved size, so a clip cut short is not played.
    if (answer->body.size() != *resolution->byteCount) co_return invalidRecording();
    co_return VocabularyClip{answer->body};
  }
}

QCoro::Task<void> VocabularyRecordedAudioWindow::prepare(QList<VocabularyStudyCard> cards,
                                                          std::shared_ptr<VocabularyRecordedAudioClient> client,
                                                          std::stop_token stop) {
  // Taken before the first await: after one, the window may be gone, and this tells so without
  // touching a member.
  const std::weak_ptr<bool> alive = alive_;
  cards = cards.mid(0, 2);
  // Builds the new clip list in the order of the new cards. With B and C held, take(B) followed by
  // prepare({C, D}) carries over C's clips and fetches those of D.
  QList<QMap<VocabularySpeechTarget, QByteArray>> clips;
  for (const auto& card : cards) {
    const auto held = cards_.indexOf(card);
    clips.append(held >= 0 ? clips_[held] : QMap<VocabularySpeechTarget, QByteArray>{});
  }
  cards_ = cards;
  clips_ = clips;
  // Walks the local list, because take(), clear() or another prepare() can change cards_ during an
  // await.
  for (const auto& card : cards) {
    if (!card.catalogSource) continue;
    for (const auto target : declaredCases<VocabularySpeechTarget>()) {
      if (stop.stop_requested() || alive.expired()) co_return;
      auto index = cards_.indexOf(card);
      if (index < 0) co_return;
      if (clips_[index].contains(target)) continue;
      auto fetching = client->audio(*card.catalogSource, target, stop);
      auto clip = co_await fetching;
      if (stop.stop_requested() || alive.expired()) co_return;
      // The index from before the await may now point at another card, so it is looked up again; a
      // card that has left the window ends the whole run.
      index = cards_.indexOf(card);
      if (index < 0) co_return;
      if (clip && !clip->bytes.isEmpty() && clip->bytes.size() <= vocabularyClipMaximumBytes) {
        clips_[index].insert(target, clip->bytes);
      }
    }
  }
}

// Removes the same index from both lists, which keeps them parallel. The clips come back even if
// some targets are still missing.
QMap<VocabularySpeechTarget, QByteArray> VocabularyRecordedAudioWindow::take(const VocabularyStudyCard& card) {
  const auto index = cards_.indexOf(card);
  if (index < 0) return {};
  cards_.removeAt(index);
  return clips_.takeAt(index);
}

void VocabularyRecordedAudioWindow::clear() {
  cards_.clear();
  clips_.clear();
}

}  // namespace Orvanta
