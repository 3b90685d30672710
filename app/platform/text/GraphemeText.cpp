/*
 * Finds where characters begin and end in UTF-16 text, to count, cut or split it. The counting,
 * prefix and splitting functions share one walk from the start of the text, which yields an offset
 * to cut at and the characters passed. Each walk opens its own ICU iterator, so no state is kept
 * between calls. The numeric test and the unit-bounded prefix work without it.
 */
#include "app/platform/text/GraphemeText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <limits>
#include <memory>

namespace Orvanta {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// The iterator reads the string's own buffer without copying it, so `text` must outlive it
// unchanged.
BreakIterator characterBreaks(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  BreakIterator iterator(ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()), &status));
  if (U_FAILURE(status)) return nullptr;
  return iterator;
}

// The UTF-16 offset after the first `count` characters, and how many
// characters were found up to there.
struct Walk {
  qsizetype end = 0;
  qsizetype characters = 0;
};

Walk walk(const QString& text, qsizetype count) {
  Walk result;
  if (count <= 0 || text.isEmpty()) return result;
  if (auto breaks = characterBreaks(text)) {
    ubrk_first(breaks.get());
    // Each boundary is the offset just past a character: for "e", a combining accent and "x" they
    // are 2 and 3, so a count of 1 ends at 2.
    for (int32_t boundary = ubrk_next(breaks.get()); boundary != UBRK_DONE; boundary = ubrk_next(breaks.get())) {
      result.end = boundary;
      if (++result.characters == count) break;
    }
    return result;
  }
  while (result.end < text.size() && result.characters < count) {
    const bool pair = text[result.end].isHighSurrogate() && result.end + 1 < text.size() &&
                      text[result.end + 1].isLowSurrogate();
    // A lone surrogate counts as one character, so the loop always advances.
    result.end += pair ? 2 : 1;
    ++result.characters;
  }
  return result;
}

}  // namespace

qsizetype graphemeCount(const QString& text) {
  return walk(text, std::numeric_limits<qsizetype>::max()).characters;
}

QString graphemePrefix(const QString& text, qsizetype count) { return text.left(walk(text, count).end); }

QStringList graphemes(const QString& text) {
  QStringList characters;
  qsizetype start = 0;
  while (start < text.size()) {
    // The walk's end is relative to `start`, since it sees only the remaining text.
    const qsizetype end = start + walk(text.mid(start), 1).end;
    characters.append(text.mid(start, end - start));
    start = end;
  }
  return characters;
}

bool isNumericCharacter(const QString& character) {
  if (character.isEmpty()) return false;
  const char32_t first = character.toUcs4().front();
  return u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

QString unitPrefix(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  if (limit <= 0) return {};
  // With a limit of 3, "ab" and an emoji of two units give "ab": unit 2 is a high surrogate, so
  // the cut moves back to 2.
  return text.left(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
}

}  // namespace Orvanta
