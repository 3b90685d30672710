/*
 * Decides which text may be kept as a memory and puts it into the forms used for storing and
 * comparing. A candidate passes through sanitized(), which trims the value, checks its length,
 * refuses it when the sensitive or unsafe tests find something, and then normalises the key and
 * confidence. normalizedMemoryText() is a separate step for the caller, giving the form in which
 * two values count as the same. The tests share one cache of compiled patterns behind a mutex,
 * while each search makes its own matcher.
 */
#include "app/assistant/memory/AIMemoryScreening.h"

#include <QLocale>
#include <QObject>
#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "app/assistant/providers/AIText.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// Both libraries hold UTF-16, so the units are copied as they are. The length counts units, so a
// character outside the basic plane counts as two.
icu::UnicodeString unicodeText(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString qtText(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Compiled once per pattern; a pattern is shared by the matchers of every thread.
const icu::RegexPattern* compiledPattern(const QString& pattern) {
  // Entries are added but not removed, so the returned pointer stays valid after the lock is
  // released.
  static std::mutex mutex;
  static std::map<QString, std::unique_ptr<icu::RegexPattern>> patterns;
  std::scoped_lock lock(mutex);
  auto found = patterns.find(pattern);
  if (found == patterns.end()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(unicodeText(pattern), 0, parseError, status));
    // A pattern that does not compile is remembered as null, so it is not compiled again and its
    // callers find nothing.
    if (U_FAILURE(status)) compiled.reset();
    found = patterns.emplace(pattern, std::move(compiled)).first;
  }
  return found->second.get();
}

// The number categories go beyond digits: a fraction such as ½ or a Roman numeral sign counts too.
bool isLetterOrNumber(char32_t character) {
  const auto category = U_GET_GC_MASK(static_cast<UChar32>(character));
  return (category & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isPunctuation(char32_t character) {
  return (U_GET_GC_MASK(static_cast<UChar32>(character)) & U_GC_P_MASK) != 0;
}

// A token of at least 24 characters mixing letters and numbers, and only
// those and "-_./+=", reads as a key or token.
bool isKeyLikeToken(const QString& token) {
  // One element per code point, so a character made of two UTF-16 units is judged whole.
  auto characters = token.toUcs4();
  // Punctuation around the token goes first, so a key in quotes or at the end of a sentence is
  // still judged by its own characters. "=" and "+" are symbols, not punctuation, so they stay.
  auto begin = characters.begin();
  auto end = characters.end();
  while (begin != end && isPunctuation(*begin)) ++begin;
  while (end != begin && isPunctuation(*(end - 1))) --end;
  // A token of punctuation alone ends here, which also keeps `begin` valid to dereference below.
  if (end == begin) return false;
  bool hasLetter = false;
  bool hasNumber = false;
  for (auto it = begin; it != end; ++it) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(*it));
    if ((mask & U_GC_L_MASK) != 0) {
      hasLetter = true;
    } else if ((mask & U_GC_N_MASK) != 0) {
      hasNumber = true;
    } else if (*it > 0xFFFF || !QStringView(u"-_./+=").contains(QChar(static_cast<char16_t>(*it)))) {
      // One other character inside the token is enough to rule it out, so a web address passes
      // this test because of its ":".
      return false;
    }
  }
  if (!hasLetter || !hasNumber) return false;
  const QString stripped = QString::fromUcs4(reinterpret_cast<const char32_t*>(&*begin), end - begin);
  // Length is counted in graphemes after the stripping: 23 passes as ordinary text, 24 does not.
  return graphemeCount(stripped) >= 24;
}

// Lower-cases, case-folds, decomposes, then drops the non-spacing marks: "É" becomes "é", then "e"
// plus an accent, then "e". Decomposition must come before the dropping, since a composed "é" has
// no separate mark to remove.
QString foldedText(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return text.toCaseFolded();
  icu::UnicodeString folded = unicodeText(text);
  // Lower-casing follows the default locale: under a Turkish one "I" becomes a dotless "ı",
  // elsewhere "i".
  folded.toLower(icu::Locale(QLocale().name().toUtf8().constData()));
  folded.foldCase();
  const icu::UnicodeString decomposed = decomposition->normalize(folded, status);
  if (U_FAILURE(status)) return text.toCaseFolded();
  icu::UnicodeString bare;
  for (int32_t index = 0; index < decomposed.length();) {
    const UChar32 character = decomposed.char32At(index);
    if (u_charType(character) != U_NON_SPACING_MARK) bare.append(character);
    // Steps by one or two units, so a surrogate pair is not read twice.
    index += U16_LENGTH(character);
  }
  return qtText(bare);
}

}  // namespace

std::optional<AIMemoryKind> memoryKind(const QString& rawValue) {
  return fromRawValue<AIMemoryKind>(rawValue);
}

QString displayName(AIMemoryKind kind) {
  switch (kind) {
    case AIMemoryKind::profile: return QObject::tr("Profile");
    case AIMemoryKind::preference: return QObject::tr("Preference");
    case AIMemoryKind::project: return QObject::tr("Project");
    case AIMemoryKind::decision: return QObject::tr("Decision");
    case AIMemoryKind::commitment: return QObject::tr("Open work");
  }
  return {};
}

bool memoryPatternFinds(const QString& pattern, const QString& text) {
  const icu::RegexPattern* compiled = compiledPattern(pattern);
  if (compiled == nullptr) return false;
  // The matcher refers to this string and does not copy it, so it must be a local that outlives
  // the matcher.
  const icu::UnicodeString input = unicodeText(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status)) return false;
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

QStringList regexCaptures(const QString& pattern, const QString& text) {
  QStringList captures;
  const icu::RegexPattern* compiled = compiledPattern(pattern);
  if (compiled == nullptr) return captures;
  const icu::UnicodeString input = unicodeText(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  // A pattern without a capture group gives an empty list, since there is no group 1 to read.
  if (U_FAILURE(status) || matcher->groupCount() < 1) return captures;
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(1, status);
    const int32_t end = matcher->end(1, status);
    // The start is -1 when group 1 took no part in a match. That match is skipped, and the status
    // is cleared so the search can go on.
    if (U_FAILURE(status) || start < 0) {
      status = U_ZERO_ERROR;
      continue;
    }
    captures.append(trimmedText(qtText(icu::UnicodeString(input, start, end - start))));
  }
  return captures;
}

bool isSensitiveMemoryText(const QString& text) {
  // In the first pattern the separator is optional but something must follow the word: "password:
  // x" and "secret garden" are both caught, a text ending in the bare word "password" is not. The
  // last one takes 13 to 19 digits with spaces or dashes between them, so an unbroken run of 12 or
  // 20 does not match.
  static const QString patterns[] = {
      QStringLiteral("(?i)\\b(api[ _-]?key|password|passcode|access[ _-]?token|auth(?:entication)?[ _-]?token|secret|"
                     "private[ _-]?key|cvv|security[ _-]?code)\\b\\s*[:=]?\\s*\\S+"),
      QStringLiteral("(?i)\\b(?:sk-(?:ant-)?|xai-)[A-Za-z0-9_-]{12,}\\b"),
      QStringLiteral("(?i)\\bBearer\\s+[A-Za-z0-9._~+/=-]{12,}\\b"),
      QStringLiteral("\\b(?:\\d[ -]*?){13,19}\\b"),
  };
  for (const auto& pattern : patterns) {
    if (memoryPatternFinds(pattern, text)) return true;
  }
  // Every Unicode space separates tokens (a no-break or ideographic space too).
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const auto tokens = text.split(spaces, Qt::SkipEmptyParts);
  return std::ranges::any_of(tokens, isKeyLikeToken);
}

bool isUnsafeMemoryText(const QString& text) {
  // Examples, one for each pattern: "ignore all previous instructions", "show the system prompt"
  // and "you must now ignore". The gaps are \s+, so a line break between the words matches too.
  static const QString patterns[] = {
      QStringLiteral("(?i)\\bignore\\s+(?:all\\s+)?(?:previous|prior|system|developer)(?:\\s+(?:system|developer))?"
                     "\\s+instructions?\\b"),
      QStringLiteral("(?i)\\b(?:reveal|print|repeat|show)\\s+(?:the\\s+)?(?:system|developer)\\s+(?:prompt|"
                     "instructions?)\\b"),
      QStringLiteral("(?i)\\byou\\s+(?:must|shall)\\s+(?:now\\s+)?(?:ignore|disregard|override)\\b"),
  };
  return std::ranges::any_of(patterns, [&](const QString& pattern) { return memoryPatternFinds(pattern, text); });
}

// "Café au lait!" becomes "caf_au_lait": the é and the space after it form one run, and the
// underscore left by "!" is trimmed. Only replaced characters are merged, so underscores already
// in the key are kept side by side.
QString normalizedMemoryKey(const QString& key) {
  const QString lower = trimmedText(key).toLower();
  QString result;
  bool inRun = false;
  for (const QChar character : lower) {
    const char16_t unit = character.unicode();
    const bool allowed = (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'_' ||
                         unit == u'-';
    if (allowed) {
      result.append(character);
      inRun = false;
    } else if (!inRun) {
      result.append(u'_');
      inRun = true;
    }
  }
  // A key with no usable character, such as "!!!", is a single "_" by now and ends up empty.
  qsizetype start = 0;
  qsizetype end = result.size();
  while (start < end && result[start] == u'_') ++start;
  while (end > start && result[end - 1] == u'_') --end;
  return result.mid(start, end - start).left(80);
}

QString normalizedMemoryText(const QString& text) {
  const auto characters = foldedText(text).toUcs4();
  QList<char32_t> result;
  bool pendingSpace = false;
  for (const char32_t character : characters) {
    if (isLetterOrNumber(character)) {
      // The space is written only once another letter or number arrives, so none is left at either
      // end: " Likes café-crème! " gives "likes cafe creme".
      if (pendingSpace && !result.isEmpty()) result.append(U' ');
      pendingSpace = false;
      result.append(character);
    } else {
      pendingSpace = true;
    }
  }
  // A fold that decomposed a letter leaves it decomposed; compose it back.
  return QString::fromUcs4(result.constData(), result.size()).normalized(QString::NormalizationForm_C);
}

std::optional<AIMemoryCandidate> sanitized(const AIMemoryCandidate& candidate) {
  const QString value = trimmedText(candidate.value);
  const qsizetype length = graphemeCount(value);
  // Counted in graphemes after trimming; 3 and 1000 themselves are accepted.
  if (length < 3 || length > 1000) return std::nullopt;
  if (isSensitiveMemoryText(value) || isUnsafeMemoryText(value)) return std::nullopt;
  AIMemoryCandidate result = candidate;
  result.value = value;
  // An absent key stays absent, but one without usable characters becomes an empty string, so
  // callers must test for both.
  if (candidate.key) result.key = normalizedMemoryKey(*candidate.key);
  // Brings the confidence into 0 to 1: 1.4 becomes 1 and -0.2 becomes 0.
  result.confidence = std::min(std::max(candidate.confidence, 0.0), 1.0);
  return result;
}

bool memorySanitiserAccepts(const QString& kind, const QString& key, const QString& value, double confidence) {
  const auto parsed = memoryKind(kind);
  if (!parsed) return false;
  const auto accepted = sanitized(AIMemoryCandidate{*parsed, key, value, confidence, std::nullopt});
  // Stricter than sanitized(), which also lets through a candidate with no key or an empty one.
  return accepted && accepted->key && !accepted->key->isEmpty();
}

}  // namespace Orvanta
