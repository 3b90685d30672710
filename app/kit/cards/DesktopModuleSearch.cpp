/*
 * Turns each offered module kind into a list of folded terms and ranks those against a query
 * folded the same way. The constructor gathers the terms through searchTerms and stores them with
 * the kind's position; results() folds the query, takes the best rank over a kind's terms and
 * sorts the hits. Index and query must go through foldedSearchText under the same locale, which is
 * why the index keeps its own copy. After construction nothing changes, so lookups only read.
 */
#include "app/kit/cards/DesktopModuleSearch.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "app/kit/cards/ModuleDiscovery.h"

namespace Orvanta {

QStringList utf8List(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list.append(QString::fromUtf8(text));
  return list;
}

namespace {

// A language tag that ICU rejects gives the root locale, so folding goes on with language-neutral
// rules.
icu::Locale icuLocale(const QLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
  return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

// The rank of one folded term for the folded query, none when it does not match.
std::optional<int> termRank(const QString& term, const QString& query) {
  // The tests run from strictest to loosest and the first that holds decides. For the term "world
  // clock", "world clock" gives 0, "wor" 1, "clo" 2 and "lock" 3. The query must not be empty,
  // since every term starts with an empty string; results() returns before that.
  if (term == query) return 0;
  if (term.startsWith(query)) return 1;
  // Only the plain space separates a term's words here.
  for (const auto& word : term.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word.startsWith(query)) return 2;
  }
  if (term.contains(query)) return 3;
  return std::nullopt;
}

}  // namespace

// Rows are found by the enumerator's numeric value, so their order must follow the enum's. A row
// too many does not compile, but one too few leaves an empty list at the end.
const QStringList& searchKeywords(DesktopModule module) {
  static const std::array<QStringList, 28> keywords{
      utf8List({"time", "world clock"}),
      utf8List({"battery", "thermal", "temperature", "trend"}),
      utf8List({"cpu", "memory", "disk", "metrics"}),
      utf8List({"math", "arithmetic"}),
      utf8List({"audio", "visualizer", "spectrum", "equalizer"}),
      utf8List({"record", "recorder", "microphone", "system audio"}),
      utf8List({"midi", "synth", "instrument"}),
      utf8List({"dj", "deck", "turntable"}),
      utf8List({"media editor", "video editor", "audio editor", "audio clip editor", "movie", "timeline", "clips",
                "trim", "waveform"}),
      utf8List({"image", "photo", "picture", "crop", "markup"}),
      utf8List({"3d", "model", "mesh", "obj", "stl", "ply", "wireframe", "3Dモデル"}),
      utf8List({"knight", "sword", "skeleton", "loot", "chest", "game", "diablo", "adventure"}),
      utf8List({"fighter", "fighting", "smash", "brawl", "platform", "arena", "multiplayer", "divadera"}),
      utf8List({"race", "racing", "car", "vehicle", "suspension", "downhill", "buggy", "dune"}),
      utf8List({"game", "lander", "apollo", "lem", "landing", "starship", "starship catch", "booster"}),
      utf8List({"forecast", "radar", "rain", "wind"}),
      utf8List({"lunar", "astronomy", "moon phase and solar system"}),
      utf8List({"tide", "ocean"}),
      utf8List({"earthquake", "quake", "seismic"}),
      utf8List({"flight", "airplane", "aviation"}),
      utf8List({"twitter", "social"}),
      utf8List({"podcast", "rss", "episodes"}),
      utf8List({"calendar", "date", "month"}),
      utf8List({"note", "notes"}),
      utf8List({"todo", "to do", "task", "tasks", "checklist"}),
      utf8List({"ai", "chat", "assistant", "ivra"}),
      utf8List({"vocabulary", "words", "language", "study"}),
      utf8List({"documents", "forms", "paperwork", "inbox", "receipts"}),
  };
  return keywords[static_cast<std::size_t>(module)];
}

QStringList searchTerms(DesktopModule module) {
  // A phrase that occurs twice here does no harm, as results() keeps just the lowest rank per
  // kind.
  QStringList terms{title(module), rawValueString(module)};
  terms.append(searchKeywords(module));
  terms.append(taskKeywords(module));
  return terms;
}

QString foldedSearchText(const QString& text, const QLocale& locale) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* decomposition = icu::Normalizer2::getNFKDInstance(status);
  const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
  // One check covers both lookups: ICU calls return at once when the status already holds a
  // failure. The fallback folds case but keeps accents.
  if (U_FAILURE(status)) return trimmed.toCaseFolded();
  icu::UnicodeString folded(reinterpret_cast<const UChar*>(trimmed.utf16()), static_cast<int32_t>(trimmed.size()));
  // Case first, under the locale's rules ("I" is dotless in Turkish), so the
  // accents that lower-casing adds are stripped with the rest.
  folded.toLower(icuLocale(locale));
  // Folding goes further than lower-casing: "ß" becomes "ss", so "Straße" and "STRASSE" meet.
  folded.foldCase();
  // Splits "é" into "e" and a separate accent, which the loop below can then drop.
  const icu::UnicodeString decomposed = decomposition->normalize(folded, status);
  if (U_FAILURE(status)) return trimmed.toCaseFolded();
  icu::UnicodeString bare;
  // Steps by whole code points, one or two UTF-16 units, so a surrogate pair is never split.
  for (int32_t index = 0; index < decomposed.length();) {
    const UChar32 character = decomposed.char32At(index);
    // The Japanese voicing mark is such a mark too: "3Dモデル" ends up as "3dモテル", in index and query
    // alike.
    if (u_charType(character) != U_NON_SPACING_MARK) bare.append(character);
    index += U16_LENGTH(character);
  }
  // Joins again what decomposition split but the loop kept, such as Korean syllables.
  const icu::UnicodeString result = composition->normalize(bare, status);
  if (U_FAILURE(status)) return trimmed.toCaseFolded();
  return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

QStringList whitespaceSeparatedWords(const QString& text) {
  QStringList words;
  QString word;
  for (const QChar character : text) {
    if (character.isSpace()) {
      // The check keeps a run of spaces from adding empty words.
      if (!word.isEmpty()) words.append(word);
      word.clear();
    } else {
      word.append(character);
    }
  }
  // The last word has no space after it to close it.
  if (!word.isEmpty()) words.append(word);
  return words;
}

DesktopModuleSearchIndex::DesktopModuleSearchIndex(const QLocale& locale) : locale_(locale) {
  int order = 0;
  for (auto module : desktopModuleAllCases()) {
    DesktopModuleSearchEntry entry{module, order++, {}, {}};
    for (const auto& term : searchTerms(module)) entry.terms.append(foldedSearchText(term, locale_));
    // A query word holds no white space, so it cannot match across the seam between two terms.
    entry.text = entry.terms.join(QLatin1Char(' '));
    entries_.append(std::move(entry));
  }
}

DesktopModuleOrder DesktopModuleSearchIndex::results(const QString& query) const {
  const QString folded = foldedSearchText(query, locale_);
  if (folded.isEmpty()) return {};
  const QStringList words = whitespaceSeparatedWords(folded);
  struct Hit {
    int rank;
    int order;
    DesktopModule module;
  };
  std::vector<Hit> hits;
  for (const auto& entry : entries_) {
    std::optional<int> best;
    for (const auto& term : entry.terms) {
      const auto rank = termRank(term, folded);
      if (rank && (!best || *rank < *best)) best = rank;
    }
    // A single word found anywhere has already got rank 3 or better, so this is for several words
    // that no term holds as one phrase. "seismic quake" can thus match the separate keywords
    // "quake" and "seismic", in either order.
    if (!best && words.size() >= 2 &&
        std::ranges::all_of(words, [&](const QString& word) { return entry.text.contains(word); })) {
      best = 4;
    }
    if (best) hits.push_back({*best, entry.order, entry.module});
  }
  // Each entry has its own order number, so no two hits tie and an unstable sort is enough: (1, 5)
  // comes before (2, 0).
  std::ranges::sort(hits, [](const Hit& a, const Hit& b) { return std::tie(a.rank, a.order) < std::tie(b.rank, b.order); });
  DesktopModuleOrder modules;
  for (const auto& hit : hits) modules.append(hit.module);
  return modules;
}

const DesktopModuleSearchIndex& desktopModuleSearchIndex() {
  static const DesktopModuleSearchIndex index;
  return index;
}

DesktopModuleOrder desktopModuleSearchResults(const QString& query) { return desktopModuleSearchIndex().results(query); }

}  // namespace Orvanta
