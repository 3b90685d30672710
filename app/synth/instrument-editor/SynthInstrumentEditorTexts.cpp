/*
 * Turns synth values into the short texts the editor shows, and reads a typed list of intervals
 * back into numbers. The functions keep no state, so each result depends only on the arguments and
 * the current language or locale.
 */
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"

#include <QCoreApplication>
#include <QStringList>

#include <QLocale>

#include <array>
#include <cmath>

#include "app/synth/dsp/SynthModulation.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// Free functions have no tr() of their own. The context must equal the one in the
// QT_TRANSLATE_NOOP marks below, or the titles would stay untranslated.
QString tr(const char* text) { return QCoreApplication::translate("SynthInstrumentEditor", text); }

}  // namespace

// Three effects with the arpeggiator on and chords off give "3/4 · Arp on · Chords off". The 4 is
// fixed text, and the count is not limited to it.
QString synthSoundSummary(std::size_t effectCount, const SynthNoteSettings& performance) {
  return QStringLiteral("%1/4 · %2 · %3")
      .arg(QString::number(effectCount), performance.arpEnabled ? tr("Arp on") : tr("Arp off"),
           performance.chordEnabled ? tr("Chords on") : tr("Chords off"));
}

// The display name doubles as the translation key.
QString synthPedalTitle(SynthPedalKind kind) {
  return QCoreApplication::translate("SynthPedalKind", displayName(kind).toUtf8().constData());
}

QString synthStructureTitle(SynthProceduralSource::Structure structure) {
  // Indexed by the enum's numeric value, so titles must keep the enum's order; a value past the
  // end gives an empty string.
  static constexpr std::array<const char*, 11> titles{
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Evolving spectrum"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Spectral FM"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Spectral ring"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Phase-warp spectrum"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Analog pulse / saw"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Struck resonant body"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Moving formants"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Morphing harmonics"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Spectral cloud"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Harmonic cascade"),
      QT_TRANSLATE_NOOP("SynthInstrumentEditor", "Resonant swarm")};
  const auto index = static_cast<std::size_t>(structure);
  return index < titles.size() ? tr(titles[index]) : QString();
}

QString synthRecipeHeadline(const SynthProceduralSource& source, std::uint64_t seed) {
  return synthStructureTitle(source.structure) + QStringLiteral(" · ") + QString::number(seed);
}

// Partials of 1 and 1.5 give "1.00× · 1.50×"; no partials give an empty string.
QString synthRecipeRatios(const SynthProceduralSource& source) {
  QStringList ratios;
  for (const auto& partial : source.partials) {
    // Two fraction digits whatever the user's locale.
    ratios.append(QString::number(partial.ratio, 'f', 2) + QStringLiteral("×"));
  }
  return ratios.join(QStringLiteral(" · "));
}

QString synthBeatsItem(double beats, int significantDigits) {
  return QString::fromStdString(KestrelwoodCore::formatGeneral(beats, significantDigits)) + QLatin1Char(' ') +
         tr("beats");
}

// Keeps the readable pieces in typed order, duplicates included, and drops the rest silently: "0,
// 4, x, 7" gives 0, 4 and 7. No range is checked beyond 64 bits.
std::vector<std::int64_t> synthParseIntervals(const QString& text) {
  std::vector<std::int64_t> intervals;
  const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
  for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    // Horizontal blanks only: a line break makes the piece unreadable.
    qsizetype first = 0;
    qsizetype last = piece.size();
    while (first < last && blank(piece[first])) ++first;
    while (last > first && blank(piece[last - 1])) --last;
    // Latin-1 keeps every non-digit a non-digit, so the parse refuses it.
    const QByteArray number = piece.mid(first, last - first).toLatin1();
    if (const auto value = KestrelwoodCore::parseInt64(std::string_view(number.constData(), number.size()))) {
      intervals.push_back(*value);
    }
  }
  return intervals;
}

// Steps count from 0 in code and from 1 on screen, and the percentage is cut, not rounded: index 2
// with accent 0.756 reads "3: 75".
QString synthStepAccentText(std::size_t index, double accent) {
  const auto percent = static_cast<long long>(std::trunc(accent * 100));
  return tr("%1: %2").arg(QLocale().toString(static_cast<qlonglong>(index + 1)),
                          QLocale().toString(static_cast<qlonglong>(percent)));
}

}  // namespace Orvanta
