#pragma once
// The hosted word catalogue as a stream of cards per level: pages fetched
// in order, checked strictly (24 cards at most, source "pd-reference-382",
// band 1 to 11, the page's own revision, a forward nextOffset), cards the
// history has seen skipped, the position of the next card saved after
// every card taken. A new revision starts the level again from 0. The look
// ahead for the recorded clips reads the same order and changes nothing.
// Thread: main thread; callers await it. Between its awaits it runs one
// step at a time, so overlapping calls take each card once.
// Failures: the page source's, VocabularyCatalogError (invalid page, end
// of the level, the page guards).
#include <QList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/info/vocabulary/VocabularyCardGeneration.h"

namespace Orvanta {

class UserDefaults;

inline constexpr qsizetype vocabularyCatalogPageCards = 24;
inline constexpr std::int64_t vocabularyCatalogLastOffset = 20'000;
inline constexpr int vocabularyCatalogPagesPerCard = 850;
inline constexpr int vocabularyCatalogPagesPerLookAhead = 849;
inline const QString vocabularyCatalogSourceName = QStringLiteral("pd-reference-382");

// source-revision-record: how the history names a catalogue card.
QString vocabularyCatalogWordKey(const VocabularyCatalogSource& source);

class VocabularyCatalogClient {
 public:
  using PageSource = std::function<QCoro::Task<VocabularyResult<VocabularyCatalogPage>>(
      VocabularyDifficulty difficulty, std::int64_t offset, std::stop_token stop)>;

  VocabularyCatalogClient(PageSource fetchPage, UserDefaults& defaults);
  // The hosted catalogue over `billing`.
  static PageSource hostedPages(TessarineBillingClient billing);

  static bool acceptsStrictly(const VocabularyCatalogPage& page, std::int64_t offset);
  static bool acceptsLightly(const VocabularyCatalogPage& page, std::int64_t offset,
                             const std::optional<QString>& storedRevision);

  QCoro::Task<VocabularyResult<VocabularyStudyCard>> nextCard(VocabularyDifficulty difficulty,
                                                              std::shared_ptr<VocabularyWordHistoryStore> history,
                                                              std::stop_token stop = {});
  // The next 0 to 2 unseen cards, taking nothing.
  QCoro::Task<VocabularyResult<QList<VocabularyStudyCard>>> upcomingCards(
      VocabularyDifficulty difficulty, std::shared_ptr<VocabularyWordHistoryStore> history, std::stop_token stop = {});

  static QString offsetKey(VocabularyDifficulty difficulty);
  static QString revisionKey(VocabularyDifficulty difficulty);

 private:
  std::int64_t requestOffset(VocabularyDifficulty difficulty) const;

  PageSource fetchPage_;
  UserDefaults& defaults_;
  std::map<VocabularyDifficulty, QList<VocabularyStudyCard>> pages_;
  std::map<VocabularyDifficulty, std::int64_t> offsets_;
  std::set<VocabularyDifficulty> completed_;
  std::map<VocabularyDifficulty, std::int64_t> positions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Orvanta
