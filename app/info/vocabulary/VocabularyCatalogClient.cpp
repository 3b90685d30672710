/*
 * Deals study cards from a paged catalogue, with separate progress for each difficulty, and stores
 * the position and revision reached in the defaults. nextCard consumes: it takes cards off the
 * held page, moves the position on and fetches the next page once the held one is empty.
 * upcomingCards looks ahead on copies and leaves the position, the offsets and the history as they
 * were. Both pass over cards whose key the history already has, and both check a fetched page
 * before they use it.
 */
#include "app/info/vocabulary/VocabularyCatalogClient.h"

#include "app/assistant/hosted/TessarineVocabularyRequests.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

// The revision is part of the key, so the same record in a new revision counts as a new card:
// record 17 of "a" in "r2" gives "a-r2-17".
QString vocabularyCatalogWordKey(const VocabularyCatalogSource& source) {
  return source.source + QLatin1Char('-') + source.revision + QLatin1Char('-') + QString::number(source.sourceRecordID);
}

VocabularyCatalogClient::VocabularyCatalogClient(PageSource fetchPage, UserDefaults& defaults)
    : fetchPage_(std::move(fetchPage)), defaults_(defaults) {}

VocabularyCatalogClient::PageSource VocabularyCatalogClient::hostedPages(TessarineBillingClient billing) {
  return [billing](VocabularyDifficulty difficulty, std::int64_t offset,
                   std::stop_token stop) -> QCoro::Task<VocabularyResult<VocabularyCatalogPage>> {
    auto request = vocabularyCatalog(billing, difficulty, offset, stop);
    auto page = co_await request;
    if (!page) co_return std::unexpected(VocabularyFailure::of(page.error()));
    co_return VocabularyCatalogPage(*page);
  };
}

QString VocabularyCatalogClient::offsetKey(VocabularyDifficulty difficulty) {
  return QStringLiteral("VocabularyCatalog.offset.") + rawValueString(difficulty);
}

QString VocabularyCatalogClient::revisionKey(VocabularyDifficulty difficulty) {
  return QStringLiteral("VocabularyCatalog.revision.") + rawValueString(difficulty);
}

// A page is taken whole or not at all: one bad card refuses it. The next offset must lie beyond
// the requested one, or the loop could ask for the same page again: from 100, a next offset of 100
// is refused.
bool VocabularyCatalogClient::acceptsStrictly(const VocabularyCatalogPage& page, std::int64_t offset) {
  if (page.revision.isEmpty() || page.cards.size() > vocabularyCatalogPageCards) return false;
  for (const auto& card : page.cards) {
    const auto& source = card.catalogSource;
    if (!source || source->source != vocabularyCatalogSourceName || source->sourceRecordID < 1 ||
        source->revision != page.revision || source->frequencyBand < 1 || source->frequencyBand > 11) {
      return false;
    }
    for (const QString* text : {&card.englishWord, &card.japaneseTranslation, &card.englishSentence,
                                &card.japaneseSentence}) {
      if (text->trimmed().isEmpty()) return false;
    }
  }
  return !page.nextOffset || (*page.nextOffset > offset && *page.nextOffset <= vocabularyCatalogLastOffset);
}

bool VocabularyCatalogClient::acceptsLightly(const VocabularyCatalogPage& page, std::int64_t offset,
                                             const std::optional<QString>& storedRevision) {
  if (page.revision.isEmpty() || page.cards.size() > vocabularyCatalogPageCards) return false;
  for (const auto& card : page.cards) {
    if (!card.catalogSource || card.catalogSource->revision != page.revision) return false;
  }
  if (page.nextOffset && (*page.nextOffset <= offset || *page.nextOffset > vocabularyCatalogLastOffset)) return false;
  // The look-ahead cannot restart a level, so a page of another revision than the stored one is
  // refused here. With none stored, any revision passes.
  return !storedRevision || *storedRevision == page.revision;
}

// An offset held in memory is the start of the next page. Without one the stored position serves,
// which counts single cards: after three cards from offset 0, a new client asks from 3.
std::int64_t VocabularyCatalogClient::requestOffset(VocabularyDifficulty difficulty) const {
  if (const auto found = offsets_.find(difficulty); found != offsets_.end()) return found->second;
  return defaults_.integer(offsetKey(difficulty));
}

QCoro::Task<VocabularyResult<VocabularyStudyCard>> VocabularyCatalogClient::nextCard(
    VocabularyDifficulty difficulty, std::shared_ptr<VocabularyWordHistoryStore> history, std::stop_token stop) {
  // Expires with the client. After the await it is tested before any member is touched, as the
  // client may be gone by then.
  const std::weak_ptr<bool> alive = alive_;
  int acceptedPages = 0;
  for (;;) {
    auto& held = pages_[difficulty];
    while (!held.isEmpty()) {
      const VocabularyStudyCard card = held.takeFirst();
      // The position moves on for a card the history already has as well, so known cards are not
      // fetched again after a restart.
      const std::int64_t position = ++positions_[difficulty];
      defaults_.set(offsetKey(difficulty), DefaultsValue(position));
      if (card.catalogSource && history->insert(vocabularyCatalogWordKey(*card.catalogSource))) co_return card;
    }
    // A level is marked completed when its last page arrives, so this test must follow the loop
    // above, or that page's cards would never be dealt.
    if (completed_.contains(difficulty)) co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::exhausted));
    const std::int64_t offset = requestOffset(difficulty);
    auto fetching = fetchPage_(difficulty, offset, stop);
    auto page = co_await fetching;
    if (alive.expired()) co_return std::unexpected(VocabularyFailure::cancellation());
    if (!page) co_return std::unexpected(page.error());
    if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    if (!acceptsStrictly(*page, offset)) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::invalidResponse));
    }
    // Read before the next line overwrites it, as the comparison below needs the old revision.
    const auto stored = defaults_.string(revisionKey(difficulty));
    defaults_.set(revisionKey(difficulty), page->revision);
    // With "r1" stored and offset 40, a page of "r2" is dropped and the next turn asks from 0.
    // There this test is false, so the page is kept and the restart happens once.
    if (offset != 0 && stored != page->revision) {
      // Another revision: the level starts again at its first card.
      offsets_[difficulty] = 0;
      defaults_.set(offsetKey(difficulty), DefaultsValue(std::int64_t{0}));
    } else {
      // The position is that of the page's first card; taking the card makes it offset + 1.
      positions_[difficulty] = offset;
      pages_[difficulty] = page->cards;
      if (page->nextOffset) {
        offsets_[difficulty] = *page->nextOffset;
      } else {
        completed_.insert(difficulty);
      }
    }
    // Each accepted page counts, also one dropped for a restart, so the loop ends even when the
    // history knows every card.
    if (++acceptedPages >= vocabularyCatalogPagesPerCard) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::exhausted));
    }
  }
}

QCoro::Task<VocabularyResult<QList<VocabularyStudyCard>>> VocabularyCatalogClient::upcomingCards(
    VocabularyDifficulty difficulty, std::shared_ptr<VocabularyWordHistoryStore> history, std::stop_token stop) {
  const std::weak_ptr<bool> alive = alive_;
  // A copy, so the cards looked at here stay on the held page for nextCard to deal.
  QList<VocabularyStudyCard> cards = pages_[difficulty];
  std::int64_t offset = requestOffset(difficulty);
  bool done = completed_.contains(difficulty);
  QList<VocabularyStudyCard> upcoming;
  int fetchedPages = 0;
  for (;;) {
    for (const auto& card : cards) {
      if (stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
      if (!card.catalogSource) co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::invalidResponse));
      if (history->contains(vocabularyCatalogWordKey(*card.catalogSource))) continue;
      upcoming.append(card);
      // Two cards are enough. When the level ends first, the list comes back shorter, or empty,
      // and that is no failure.
      if (upcoming.size() == 2) co_return upcoming;
    }
    if (done) co_return upcoming;
    auto fetching = fetchPage_(difficulty, offset, stop);
    auto page = co_await fetching;
    if (alive.expired() || stop.stop_requested()) co_return std::unexpected(VocabularyFailure::cancellation());
    if (!page) co_return std::unexpected(page.error());
    if (!acceptsLightly(*page, offset, defaults_.string(revisionKey(difficulty)))) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::invalidResponse));
    }
    if (fetchedPages >= vocabularyCatalogPagesPerLookAhead) {
      co_return std::unexpected(VocabularyFailure::of(VocabularyCatalogError::exhausted));
    }
    ++fetchedPages;
    // Only the local offset moves on. After a last page the loop still looks through its cards,
    // then ends on `done`.
    if (page->nextOffset) offset = *page->nextOffset;
    done = !page->nextOffset;
    cards = page->cards;
  }
}

}  // namespace Orvanta
