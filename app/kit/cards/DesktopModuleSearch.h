#pragma once
// The one search for built-in module kinds, used by the desktop's search
// field, the module launcher (through the model, which adds created
// modules) and the settings window. A kind is found by its title, its
// identifier, its fixed keywords and its task phrases, all folded so that
// case, accents and character width do not count, and ranked from an exact
// term (0) to "every word occurs somewhere" (4); ties go by catalogue order.
//
// Owner: the process keeps one index, built on the first search under the
// language and locale of that moment and never rebuilt; tests build their
// own for a given locale.
// Thread: any; the shared index is built once even when first searches race.
// Failures: none. A blank query finds nothing.
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <initializer_list>

#include "app/common/DesktopModule.h"

namespace Orvanta {

// The UTF-8 texts as strings: the search phrases and keywords are written so.
QStringList utf8List(std::initializer_list<const char*> texts);

// The fixed search keywords of a kind (at least two each).
const QStringList& searchKeywords(DesktopModule module);

// Title, identifier, keywords, then task phrases; unfolded.
QStringList searchTerms(DesktopModule module);

// Trimmed of white space and newlines, then lower-cased and case-folded
// under `locale`, reduced to compatibility forms (full-width letters become
// ordinary ones) and stripped of combining marks.
QString foldedSearchText(const QString& text, const QLocale& locale);

// The pieces of `text` between white-space characters (any of Unicode's),
// empty pieces dropped.
QStringList whitespaceSeparatedWords(const QString& text);

struct DesktopModuleSearchEntry {
  DesktopModule module = DesktopModule::clock;
  int order = 0;        // position among the offered kinds
  QStringList terms;    // folded, in term order
  QString text;         // the folded terms joined by single spaces
};

class DesktopModuleSearchIndex {
 public:
  explicit DesktopModuleSearchIndex(const QLocale& locale = QLocale());

  // One entry per offered kind, in catalogue order.
  const QList<DesktopModuleSearchEntry>& entries() const { return entries_; }
  // Best match first; no kind twice.
  DesktopModuleOrder results(const QString& query) const;

 private:
  QLocale locale_;
  QList<DesktopModuleSearchEntry> entries_;
};

// The process-wide index.
const DesktopModuleSearchIndex& desktopModuleSearchIndex();
// `DesktopModule.searchResults(for:)` over the process-wide index.
DesktopModuleOrder desktopModuleSearchResults(const QString& query);

}  // namespace Orvanta
