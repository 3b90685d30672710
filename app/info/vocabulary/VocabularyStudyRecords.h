#pragma once
// The vocabulary study's own values: the level texts, the card's JSON form,
// the card of the day and its store, the seen-word history (in a defaults
// file of its own, so a new word rewrites only that file), the errors and
// the text each speech target reads.
// Thread: main thread (the stores write user defaults); the pure helpers
// any thread.
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/assistant/providers/AIProvider.h"
#include "app/interfaces/info/VocabularyDifficulty.h"
#include "app/interfaces/info/VocabularyHostedRecords.h"
#include "core/JSONCoding.h"

namespace Orvanta {

class UserDefaults;

QString title(VocabularyDifficulty difficulty);
QString promptDescription(VocabularyDifficulty difficulty);

enum class VocabularyStudyError { invalidCard, duplicateCard };
enum class VocabularySpeechError { playbackFailed };
enum class VocabularyCatalogError { invalidResponse, missingAudio, exhausted };
QString message(VocabularyStudyError error);
QString message(VocabularySpeechError error);
QString message(VocabularyCatalogError error);

// Keys englishWord, japaneseTranslation, japaneseReading, englishSentence,
// japaneseSentence, catalogSource (only when present).
nlohmann::ordered_json encodeJSON(const VocabularyStudyCard& card);
std::expected<VocabularyStudyCard, KestrelwoodCore::DecodingError> decodeVocabularyStudyCard(const nlohmann::json& value);

// "%04d-%02d-%02d" of the local calendar day.
QString vocabularyDayID(const QDate& day);

struct VocabularyDailyCardSnapshot {
  QString dayID;
  VocabularyDifficulty difficulty = VocabularyDifficulty::beginner;
  VocabularyStudyCard card;
  friend bool operator==(const VocabularyDailyCardSnapshot&, const VocabularyDailyCardSnapshot&) = default;
};

class VocabularyDailyCardStore {
 public:
  static inline const QString standardKey = QStringLiteral("VocabularyStudy.dailyCard.v1");
  VocabularyDailyCardStore(UserDefaults& defaults, QString key = standardKey);
  // The stored snapshot when it belongs to that day and level.
  std::optional<VocabularyDailyCardSnapshot> snapshot(const QDate& day, VocabularyDifficulty difficulty) const;
  void save(const VocabularyDailyCardSnapshot& snapshot);

 private:
  UserDefaults& defaults_;
  QString key_;
};

// Folded (case, diacritics, width) and cut to letters, marks and digits:
// "Café", "cafe" and "CAFE" share "cafe"; "give up" and "give-up" "giveup".
QString vocabularyWordID(const QString& text);

class VocabularyWordHistoryStore {
 public:
  static inline const QString standardSuiteName = QStringLiteral("com.kestrelwood.Tessarine.VocabularyHistory");
  static inline const QString standardKey = QStringLiteral("VocabularyStudy.seenWordIDs.v1");
  VocabularyWordHistoryStore(std::shared_ptr<UserDefaults> defaults, QString key = standardKey);
  // Records the word; false when its id is empty or already recorded.
  bool insert(const QString& text);
  bool contains(const QString& text) const;
  const QSet<QString>& seenWordIDs() const { return seenWordIDs_; }

 private:
  std::shared_ptr<UserDefaults> defaults_;
  QString key_;
  QSet<QString> seenWordIDs_;
};

// The reading without the blanks and parentheses (ASCII and full width)
// around it.
QString trimmedVocabularyReading(const QString& reading);
// The translation followed by its reading in parentheses, the reading
// written once even when the translation already ends in it.
QString japaneseTermWithReading(const VocabularyStudyCard& card);
QString speechText(const VocabularyStudyCard& card, VocabularySpeechTarget target, AIProvider provider);
// "en-us" or "ja": the speech voice of the target's language.
QString speechVoice(VocabularySpeechTarget target);

}  // namespace Orvanta
