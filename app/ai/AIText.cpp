/*
 * Counts and cuts text at character boundaries found by an ICU iterator that is opened anew for
 * each call. When none can be opened, counting and cutting both step by code points, so the two
 * still agree with each other.
 */
#include "app/ai/AIText.h"

#include <QList>

#include <memory>

#include <unicode/ubrk.h>

namespace Orvanta {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// The iterator reads the string's own UTF-16 buffer without copying it, so `text` must outlive it
// unchanged. Null means ICU failed.
BreakIterator characterBreaks(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  BreakIterator iterator(ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()), &status));
  if (U_FAILURE(status)) return nullptr;
  return iterator;
}

// The UTF-16 offset after `count` characters, or the text's length.
qsizetype offsetAfter(const QString& text, qsizetype count) {
  if (count <= 0) return 0;
  if (auto breaks = characterBreaks(text)) {
    ubrk_first(breaks.get());
    qsizetype seen = 0;
    for (int32_t next = ubrk_next(breaks.get()); next != UBRK_DONE; next = ubrk_next(breaks.get())) {
      // Boundaries are UTF-16 offsets: for "e", a combining accent and "x", a count of 1 returns
      // 2.
      if (++seen == count) return next;
    }
    return text.size();
  }
  qsizetype offset = 0;
  for (qsizetype seen = 0; seen < count && offset < text.size(); ++seen) {
    // A surrogate pair advances by two units and is never split; a high surrogate at the very end
    // advances by one.
    offset += (text.at(offset).isHighSurrogate() && offset + 1 < text.size()) ? 2 : 1;
  }
  return offset;
}

}  // namespace

qsizetype characterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  if (auto breaks = characterBreaks(text)) {
    ubrk_first(breaks.get());
    qsizetype count = 0;
    while (ubrk_next(breaks.get()) != UBRK_DONE) ++count;
    return count;
  }
  return static_cast<qsizetype>(text.toUcs4().size());
}

QString leadingCharacters(const QString& text, qsizetype count) { return text.left(offsetAfter(text, count)); }

QString trimmedText(const QString& text) { return text.trimmed(); }

}  // namespace Orvanta
