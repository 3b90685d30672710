// The overview, module lines, modules, clocks and vocabulary scopes: how the
// desktop is configured rather than what was fetched.
#include <QStringList>

#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"
#include "app/interfaces/system/ClockSettingsTypes.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

QString loaded(bool present) { return present ? QStringLiteral("loaded") : QStringLiteral("not loaded"); }
QString available(bool present) { return present ? QStringLiteral("available") : QStringLiteral("unavailable"); }

// The last non-empty piece of the identifier, "_" as spaces; the identifier
// itself when it has none.
QString zoneLabel(const QString& identifier) {
  // Skipping empty pieces makes a trailing or doubled slash harmless.
  // "America/Argentina/Buenos_Aires" splits into three pieces and gives "Buenos Aires", "UTC"
  // gives itself, and "/" leaves no pieces, so it is returned unchanged.
  const QStringList pieces = identifier.split(u'/', Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return identifier;
  QString label = pieces.back();
  label.replace(u'_', u' ');
  return label;
}

// Both branches of the vocabulary text print this one list, so the target names stay the same
// whether or not a card is loaded.
QString vocabularyTargets() {
  return QStringLiteral("englishTerm, japaneseTerm, englishSentence, japaneseSentence");
}

}  // namespace

// Each cache is tested for presence and none of its contents are printed; the values themselves
// belong to the individual scopes. The coordinates are written with four decimals. The private
// modules are named without saying whether they hold anything.
QString overviewAppDataText(const AppModel& model) {
  const auto& sample = model.latestSample();
  // The battery counts as available when there is a latest sample and that sample carries a
  // battery reading; a sample without one still reports "unavailable". The sample is tested first
  // because the reading is reached through it.
  return QStringLiteral("Weather location: ") + model.weatherLocationName() + QStringLiteral(" (") +
         fixed(model.weatherLatitude(), 4) + QStringLiteral(", ") + fixed(model.weatherLongitude(), 4) +
         QStringLiteral(")\nCached modules: weather ") + loaded(model.cachedWeatherForecast != nullptr) +
         QStringLiteral("; radar ") + loaded(model.cachedRadarFrame != nullptr) + QStringLiteral("; tides ") +
         loaded(model.cachedTideForecast != nullptr) + QStringLiteral("; earthquakes ") +
         loaded(model.cachedEarthquakeFeed != nullptr) +
         QStringLiteral("; moon available (calculated locally); battery temperature ") +
         available(sample && sample->batteryCelsius) + QStringLiteral("; system metrics ") +
         available(model.systemMetrics().has_value()) + QStringLiteral(".\nKeep-awake session: ") +
         (model.session() ? QStringLiteral("active") : QStringLiteral("inactive")) +
         QStringLiteral(
             ".\nPrivate local modules: calendar, note, todos, and vocabulary are available only through their "
             "individual scopes.");
}

// One line of the modules scope. `position` counts from zero and is printed from one, so the first
// module of the order reads "- order 1". Visibility comes from the `shown` set passed in, while
// side and size are asked of the model.
QString moduleLayoutLine(const AppModel& model, int position, DesktopModule module, const DesktopModuleSet& shown) {
  // rorirEvizar is reported hidden even when the set contains it; for the other modules membership
  // in the set decides.
  const bool visible = module != DesktopModule::rorirEvizar && shown.contains(module);
  const QString side = model.side(module) == DesktopSide::right ? QStringLiteral("right") : QStringLiteral("left");
  // The full-desktop test comes first, so a module that is both the full-desktop one and expanded
  // is reported by the former.
  const QString layout = model.fullDesktopModule() == module ? QStringLiteral("rado redozuz")
                         : model.isModuleExpanded(module)     ? QStringLiteral("expanded")
                                                              : QStringLiteral("compact");
  return QStringLiteral("- order ") + QString::number(position + 1) + QStringLiteral("; ") + rawValueString(module) +
         QStringLiteral(" (") + title(module) + QStringLiteral("): ") +
         (visible ? QStringLiteral("visible") : QStringLiteral("hidden")) + QStringLiteral(", ") + side +
         QStringLiteral(", ") + layout;
}

// Order and visibility are taken from the primary display's layout. The created-modules listing
// follows on its own line after the existing modules; without one the text simply ends in a
// newline.
QString modulesAppDataText(const AppModel& model, const std::optional<QString>& createdModulesListing) {
  const DesktopLayoutPreset layout = model.desktopLayout(DesktopDisplayContext::primary);
  QStringList lines;
  // Hidden modules are listed too, since the walk follows the order and not the visible set. The
  // index becomes the printed order number, so skipping an entry here would leave a gap in the
  // numbering.
  for (qsizetype index = 0; index < layout.moduleOrder.size(); ++index) {
    lines.append(moduleLayoutLine(model, static_cast<int>(index), layout.moduleOrder[index], layout.visibleModules));
  }
  return QStringLiteral(
             "Add existing modules with show {}; move {side:left|right} changes placement only and does not show "
             "hidden modules.\n") +
         lines.join(u'\n') + u'\n' + createdModulesListing.value_or(QString());
}

// Picks one reference instant, then the zones to show, then renders that same instant once per
// zone. The displayed clocks therefore agree with each other, whether they show the present or the
// converter's chosen time.
QString clocksAppDataText(const AppModel& model, const QDateTime& now) {
  QDateTime reference = now;
  // The converter replaces the present only when it is active and has an anchor date; an active
  // converter without an anchor leaves `now` in place.
  if (model.isTimeZoneConverterActive() && model.timeZoneConverterAnchorDate()) {
    // The offset may hold a fraction of a minute, so it is scaled to milliseconds and rounded
    // before the integer cast: 90.5 minutes becomes 5430000 ms. A negative offset moves the
    // reference back.
    reference = model.timeZoneConverterAnchorDate()->addMSecs(
        static_cast<qint64>(std::llround(model.timeZoneConverterOffsetMinutes() * 60000.0)));
  }
  QStringList zones;
  for (const QString& identifier : model.clockTimeZoneIdentifiers()) {
    // The limit is tested against the zones already accepted, so an invalid identifier is passed
    // over without using up a place.
    if (zones.size() == DesktopClockTimeZones::maximumClockCount) break;
    if (DesktopClockTimeZones::isValidIdentifier(identifier)) zones.append(identifier);
  }
  // With no valid identifier configured, the system's zone stands in, so the list under "Displayed
  // clocks" has at least one line.
  if (zones.isEmpty()) zones.append(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
  QStringList lines;
  for (const QString& identifier : zones) {
    lines.append(QStringLiteral("- ") + zoneLabel(identifier) + QStringLiteral(": ") +
                 timestampText(reference, zoneOrSystem(identifier)));
  }
  // The converter's visibility, offset and activity are reported separately. The offset is printed
  // even while the converter is inactive and has no effect on the times below it.
  return QStringLiteral("Style: ") + rawValueString(model.clockStyle()) + QStringLiteral("; format: ") +
         rawValueString(model.clockFormat()) + QStringLiteral("; analog_face: ") +
         rawValueString(model.analogClockFace()) + QStringLiteral("; font_design: ") +
         rawValueString(model.clockFontDesign()) + QStringLiteral("; font_weight: ") +
         rawValueString(model.clockFontWeight()) + QStringLiteral("\nConverter visible: ") +
         trueFalse(model.showsTimeZoneConverter()) + QStringLiteral("; offset_minutes: ") +
         plain(model.timeZoneConverterOffsetMinutes()) + QStringLiteral("\nTime-zone converter active: ") +
         yesNo(model.isTimeZoneConverterActive()) + QStringLiteral("\nDisplayed clocks:\n") +
         lines.join(u'\n');
}

QString vocabularyAppDataText(const AppModel& model) {
  const QString difficulty = rawValueString(model.vocabularyDifficulty());
  const auto card = model.vocabularyStudyCard();
  // The difficulty and the audio targets are given without a card as well; the word and example
  // fields need one, so this return must stay ahead of the dereferences below.
  if (!card) {
    return QStringLiteral("Difficulty: ") + difficulty +
           QStringLiteral(". No vocabulary card is currently loaded. Audio targets: ") + vocabularyTargets();
  }
  // The reading is set in full-width parentheses (U+FF08 and U+FF09) directly after the Japanese
  // word, with no space between.
  return QStringLiteral("Difficulty: ") + difficulty + QStringLiteral("\nAudio targets: ") + vocabularyTargets() +
         QStringLiteral("\nEnglish: ") + card->englishWord + QStringLiteral("\nJapanese: ") +
         card->japaneseTranslation + QStringLiteral("\uFF08") + card->japaneseReading +
         QStringLiteral("\uFF09\nEnglish example: ") + card->englishSentence + QStringLiteral("\nJapanese example: ") +
         card->japaneseSentence;
}

}  // namespace Orvanta
