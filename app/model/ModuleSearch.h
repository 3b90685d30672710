#pragma once
// Substring search under a locale's folding: letter case and diacritics are
// ignored ("cafe" is found in "Café au lait"), the way the platform's
// localized standard search compares text. Built on ICU's collator at
// primary strength with the locale's rules.
//
// Owner: whoever asks; a matcher keeps one prepared query, so build it once
// per search and ask it for each candidate text.
// Thread: any; one matcher is used by one thread at a time.
// Failures: none reported. A query that is empty after trimming white space
// and newlines matches nothing; should ICU refuse the locale, matching falls
// back to a case-insensitive comparison.
#include <QLocale>
#include <QString>

#include <memory>

namespace Orvanta {

class LocalizedTextMatcher {
 public:
  explicit LocalizedTextMatcher(const QString& query, const QLocale& locale = QLocale());
  ~LocalizedTextMatcher();
  LocalizedTextMatcher(const LocalizedTextMatcher&) = delete;
  LocalizedTextMatcher& operator=(const LocalizedTextMatcher&) = delete;

  // The query trimmed of white space and newlines.
  const QString& query() const { return query_; }
  bool foundIn(const QString& text);

 private:
  struct Collation;
  QString query_;
  QString fallbackQuery_;
  std::unique_ptr<Collation> collation_;
};

// One-off form of the matcher.
bool localizedStandardContains(const QString& text, const QString& query, const QLocale& locale = QLocale());

}  // namespace Orvanta
