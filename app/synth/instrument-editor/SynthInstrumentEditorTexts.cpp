#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

namespace Orvanta {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("SynthInstrumentEditor", text); }

}  // namespace

QString synthSoundSummary(std::size_t effectCount, const SynthNoteSettings& performance) {
  return QStringLiteral("%1/4 · %2 · %3")
      .arg(QString::number(effectCount), performance.arpEnabled ? tr("Arp on") : tr("Arp off"),
           performance.chordEnabled ? tr("Chords on") : tr("Chords off"));
}

QString synthStructureTitle(SynthProceduralSource::Structure structure) {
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

QString synthRecipeRatios(const SynthProceduralSource& source) {
  QStringList ratios;
  for (const auto& partial : source.partials) {
    // Two fraction digits whatever the user's locale.
    ratios.append(QString::number(partial.ratio, 'f', 2) + QStringLiteral("×"));
  }
  return ratios.join(QStringLiteral(" · "));
}

}  // namespace Orvanta
