/*
 * Finds the font size for a form value by measuring its glyphs instead of estimating.
 * fittingFormFontSize steps down from 12 points and stops at the first size that fits, comparing
 * one measured width for a single-line field and the word-wrapped height for a multiline one. The
 * font file is looked up once per process and shared by later calls, while the QRawFont is rebuilt
 * for each size tried.
 */
#include "app/info/documents/DocumentDraftWriter.h"

#include <QRawFont>
#include <QTextBoundaryFinder>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace Orvanta {

namespace {

// The sans the drafts' Helvetica stands for, as fontconfig finds it:
// Liberation Sans has Helvetica's widths; without it fontconfig's nearest
// regular sans measures instead. Empty when fontconfig finds no file.
QString measuringFontFile() {
  // An empty result is kept too, so a font installed while the process runs is not noticed.
  static const QString file = [] {
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:style=Regular:scalable=true")), &FcPatternDestroy);
    if (!pattern) return QString();
    // Both substitutions have to precede FcFontMatch, which expects a pattern with the configured
    // rules and defaults already applied.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                        &FcPatternDestroy);
    FcChar8* path = nullptr;
    // The path string belongs to the match pattern, so it is copied into a QString before that
    // pattern is destroyed.
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(path));
  }();
  return file;
}

double measuredWidth(const QRawFont& font, const QString& text) {
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  double width = 0;
  for (const QPointF& advance : font.advancesForGlyphIndexes(glyphs)) width += advance.x();
  return width;
}

// Greedy word wrap in `width`; the height of the lines it takes. A word
// wider than the line is broken between its characters, as a text layout
// in that width breaks it.
double wrappedHeight(const QRawFont& font, const QString& text, double width) {
  const double lineHeight = font.ascent() + font.descent() + font.leading();
  const double space = measuredWidth(font, QStringLiteral(" "));
  int lines = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    // A paragraph counts one line even when empty, so "a\n\nb" is three lines high.
    ++lines;
    double used = 0;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      const double wordWidth = measuredWidth(font, word);
      if (wordWidth > width) {
        if (used > 0) ++lines;
        used = 0;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
        qsizetype start = 0;
        for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
          const double piece = measuredWidth(font, word.mid(start, end - start));
          start = end;
          // Without the `used > 0` test, a single character wider than the field would add an
          // empty line before itself.
          if (used > 0 && used + piece > width) {
            ++lines;
            used = 0;
          }
          used += piece;
        }
      } else if (used > 0 && used + space + wordWidth > width) {
        ++lines;
        used = wordWidth;
      } else {
        // With a width of 100 and a space of 5, words of 60 and 30 share a line at 95; a third of
        // 20 would reach 120 and opens the next line.
        used += (used > 0 ? space : 0) + wordWidth;
      }
    }
  }
  return lines * lineHeight;
}

}  // namespace

std::optional<double> fittingFormFontSize(const QString& value, const QSizeF& rect, bool multiline) {
  const double width = std::max(rect.width() - 4, 1.0);
  const double height = std::max(rect.height() - 2, 1.0);
  for (int step = 0; step <= 10; ++step) {
    const double size = 12 - 0.5 * step;
    const QRawFont font(measuringFontFile(), size);
    // No font file ends here as well, so a caller sees the same empty result as for text that is
    // too long.
    if (!font.isValid()) return std::nullopt;
    const double lineHeight = font.ascent() + font.descent() + font.leading();
    const bool fits = multiline ? wrappedHeight(font, value, width) <= height
                                : measuredWidth(font, value) <= width && lineHeight <= height;
    if (fits) return size;
  }
  return std::nullopt;
}

}  // namespace Orvanta
