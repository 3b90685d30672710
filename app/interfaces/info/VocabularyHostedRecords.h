#pragma once
// What the hosted vocabulary catalogue hands the vocabulary study: pages of
// word cards with where each came from, and where a card's recorded audio
// can be fetched. Plain values; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Which part of a card is spoken; sent by its case name.
enum class VocabularySpeechTarget { englishTerm, japaneseTerm, englishSentence, japaneseSentence };

template <>
struct RawValues<VocabularySpeechTarget> {
  static constexpr std::array<std::string_view, 4> values{"englishTerm", "japaneseTerm", "englishSentence",
                                                          "japaneseSentence"};
};

// Whether the service holds a recording for a resolution; any other value
// fails the resolution's decoding.
enum class VocabularyAudioAvailability { available, missing };

template <>
struct RawValues<VocabularyAudioAvailability> {
  static constexpr std::array<std::string_view, 2> values{"available", "missing"};
};

struct VocabularyCatalogSource {
  QString source;
  std::int64_t sourceRecordID = 0;
  QString revision;
  std::int64_t frequencyBand = 0;
  friend bool operator==(const VocabularyCatalogSource&, const VocabularyCatalogSource&) = default;
};

struct VocabularyStudyCard {
  QString englishWord;
  QString japaneseTranslation;
  QString japaneseReading;
  QString englishSentence;
  QString japaneseSentence;
  std::optional<VocabularyCatalogSource> catalogSource;
  friend bool operator==(const VocabularyStudyCard&, const VocabularyStudyCard&) = default;
};

struct VocabularyCatalogPage {
  QString revision;
  std::optional<std::int64_t> nextOffset;  // none: the level's last page
  QList<VocabularyStudyCard> cards;
  friend bool operator==(const VocabularyCatalogPage&, const VocabularyCatalogPage&) = default;
};

struct VocabularyAudioResolution {
  VocabularyAudioAvailability availability = VocabularyAudioAvailability::missing;
  std::optional<QUrl> url;
  std::optional<QDateTime> expiresAt;
  std::optional<QString> objectIdentity;
  std::optional<QString> etag;
  std::optional<std::int64_t> byteCount;
  std::optional<QString> audioSourceText;
  friend bool operator==(const VocabularyAudioResolution&, const VocabularyAudioResolution&) = default;
};

}  // namespace Orvanta
