/*
 * Makes cards and pages from record numbers alone, so a test can name the word it expects, and
 * gives each test its own stores under a temporary config home. Both stores open on first use and
 * then stay the same objects, so a test and the code it drives can share one word history. The
 * history's defaults pointer is null until the history has been asked for once.
 */
#pragma once
// What the vocabulary suites share: a fresh defaults suite, catalogue cards
// and pages as the service sends them, and running a task to its end.
#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include "app/info/vocabulary/VocabularyCatalogClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

inline Orvanta::VocabularyStudyCard catalogCard(std::int64_t record, const QString& revision = QStringLiteral("r1"),
                                                std::int64_t band = 3) {
  const QString word = QStringLiteral("word%1").arg(record);
  return {word, QStringLiteral("訳%1").arg(record), QStringLiteral("やく"), word + QStringLiteral(" in a sentence."),
          QStringLiteral("例文。"), Orvanta::VocabularyCatalogSource{QStringLiteral("pd-reference-382"), record, revision, band}};
}

inline Orvanta::VocabularyCatalogPage catalogPage(std::int64_t firstRecord, int count, std::optional<std::int64_t> nextOffset,
                                                  const QString& revision = QStringLiteral("r1")) {
  Orvanta::VocabularyCatalogPage page{revision, nextOffset, {}};
  // Records run on from firstRecord: catalogPage(25, 2, 26) holds word25 and word26, both under
  // the page's own revision.
  for (int i = 0; i < count; ++i) page.cards.append(catalogCard(firstRecord + i, revision));
  return page;
}

class VocabularyFixture : public ::testing::Test {
 protected:
  Orvanta::UserDefaults& defaults() {
    if (!defaults_) defaults_ = std::move(*Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path()));
    return *defaults_;
  }
  std::shared_ptr<Orvanta::VocabularyWordHistoryStore> history() {
    if (!history_) {
      historyDefaults_ = std::shared_ptr<Orvanta::UserDefaults>(
          std::move(*Orvanta::UserDefaults::open(Orvanta::VocabularyWordHistoryStore::standardSuiteName, home_.path())));
      history_ = std::make_shared<Orvanta::VocabularyWordHistoryStore>(historyDefaults_);
    }
    return history_;
  }

  // Declared first and so destroyed last, after the stores opened inside it.
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> defaults_;
  std::shared_ptr<Orvanta::UserDefaults> historyDefaults_;
  std::shared_ptr<Orvanta::VocabularyWordHistoryStore> history_;
};

}  // namespace OrvantaTest
