/*
 * Prepares the query once as an ICU string search and then points that search at each candidate
 * text. When an ICU step in the constructor fails, collation_ stays null and foundIn compares
 * case-folded text instead.
 */
#include "app/model/ModuleSearch.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

namespace Orvanta {

namespace {

icu::UnicodeString unicodeString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

}  // namespace

// The search uses the collator without owning it; members are destroyed in reverse order, so the
// collator must stay declared first.
struct LocalizedTextMatcher::Collation {
  std::unique_ptr<icu::RuleBasedCollator> collator;
  std::unique_ptr<icu::StringSearch> search;
};

LocalizedTextMatcher::LocalizedTextMatcher(const QString& query, const QLocale& locale)
    : query_(query.trimmed()), fallbackQuery_(query_.toCaseFolded()) {
  if (query_.isEmpty()) return;
  UErrorCode status = U_ZERO_ERROR;
  const auto icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
  if (U_FAILURE(status)) return;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
  auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
  if (U_FAILURE(status) || ruleBased == nullptr) return;
  // Primary strength: base letters only, so case and accents do not count.
  ruleBased->setStrength(icu::Collator::PRIMARY);
  auto collation = std::make_unique<Collation>();
  collation->collator.reset(ruleBased);
  collator.release();
  // The search needs some text to start with; the query itself will do.
  const auto pattern = unicodeString(query_);
  collation->search = std::make_unique<icu::StringSearch>(pattern, pattern, collation->collator.get(), nullptr, status);
  if (U_FAILURE(status)) return;
  // Stored last, so a non-null collation_ means that collator and search are both ready.
  collation_ = std::move(collation);
}

// Defined here because unique_ptr needs the complete Collation to delete it.
LocalizedTextMatcher::~LocalizedTextMatcher() = default;

bool LocalizedTextMatcher::foundIn(const QString& text) {
  if (query_.isEmpty() || text.isEmpty()) return false;
  if (collation_) {
    UErrorCode status = U_ZERO_ERROR;
    collation_->search->setText(unicodeString(text), status);
    if (U_SUCCESS(status)) {
      const int32_t position = collation_->search->first(status);
      // A match at the very start has position 0, so the test is against USEARCH_DONE.
      if (U_SUCCESS(status)) return position != USEARCH_DONE;
    }
  }
  // Case is ignored here but accents are not: cafe matches CAFE, yet not café written with a
  // single é.
  return text.toCaseFolded().contains(fallbackQuery_);
}

bool localizedStandardContains(const QString& text, const QString& query, const QLocale& locale) {
  return LocalizedTextMatcher(query, locale).foundIn(text);
}

}  // namespace Orvanta
