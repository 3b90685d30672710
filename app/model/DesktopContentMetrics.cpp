/*
 * Works out how tall the desktop's two module columns and their window should be, from the model's
 * state rather than from laid-out views. Heights build up in layers: desktopModuleEstimatedHeight
 * gives one module at scale 1, desktopDashboardContentMetrics scales and sums a side,
 * desktopColumnNaturalHeight adds the notepad and the gaps and takes the taller side, and
 * desktopPanelSize caps that to the screen. The notepad is measured from its text with real font
 * metrics. The functions at the end decide which modules stand in a column and whether the column
 * is needed at all. The one thing written to the model here is the shown recorder card, which
 * later estimates read back.
 */
#include "app/model/DesktopContentMetrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QStringTokenizer>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// At scale 1, and multiplied by the layout scale where it is used; columnPadding, sectionSpacing
// and noticeHeight are added unscaled.
constexpr double createdModuleHeight = 210;
constexpr double columnPadding = 48;
constexpr double sectionSpacing = 12;
constexpr double noticeHeight = 44;
constexpr int noteLineLimit = 15;
constexpr double noteWidth = 320;
// Counted in QString's UTF-16 units. It is both the longest note measured whole and the longest
// start measured of each paragraph in a longer one.
constexpr qsizetype noteMeasuredPrefix = 8000;
// Must stay above noteLineLimit: past this many lines a long note's height is only a lower bound,
// good for comparing with a smaller limit.
constexpr int noteMeasuredLines = 40;
// The visualizer's now-playing row, while a player names what it plays.
constexpr double nowPlayingRowHeight = 51;
// Kept on the model while a card lives: a view's measure, not a setting.
constexpr char shownRecorderCardKey[] = "shownAudioRecorderCard";

bool standsOn(const DesktopLayoutPreset& layout, DesktopModule module, DesktopSide side) {
  return module != DesktopModule::rorirEvizar && layout.isVisible(module) && layout.side(module) == side;
}

// The note's 12 points are pixels at 96 dpi, as the kit's fixedFont sets
// them (the model sits below the kit).
QFont noteFont(double scale) {
  QFont font = QGuiApplication::font();
  // At scale 1 this gives 9 points, which is 12 pixels at 96 dpi.
  font.setPointSizeF(12 * scale * 72.0 / 96.0);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

// Never below 1, so a font size under the standard one leaves the modules at full height. The note
// uses the font's own scale instead.
double desktopLayoutScale(AppFontSize size) { return std::max(1.0, scale(size)); }

DesktopLayoutPreset desktopColumnLayout(const AppModel& model, DesktopDisplayContext context,
                                        const std::optional<DesktopLayoutPreset>& preset) {
  return preset ? *preset : model.desktopLayout(context);
}

// At scale 1. Three digital zones with the converter closed give 3 * 40 + 20 = 140; no zones count
// as one, 72 + 20 = 92, and zones past the fourth add nothing.
double desktopClockEstimatedHeight(const AppModel& model) {
  const auto zones = model.clockTimeZoneIdentifiers().size();
  double height = 0;
  if (model.clockStyle() == DesktopClockStyle::analog) {
    height = zones < 2 ? 164 : zones == 2 ? 126 : 88;
  } else {
    height = (zones < 2 ? 72.0 : 40.0) * static_cast<double>(std::min<qsizetype>(std::max<qsizetype>(zones, 1), 4));
  }
  // The converter takes room only with at least two zones, even if the model still has it active.
  const bool converter = model.showsTimeZoneConverter() && zones >= 2 && model.isTimeZoneConverterActive();
  return height + (converter ? 48 : 20);
}

// The caller multiplies the result by the layout scale, so a height already in screen pixels has
// to be divided by it first. None means the module adds neither height nor a section to the sum.
std::optional<double> desktopModuleEstimatedHeight(const AppModel& model, DesktopModule module) {
  const double layoutScale = desktopLayoutScale(model.appFontSize());
  switch (module) {
    case DesktopModule::clock: return desktopClockEstimatedHeight(model);
    case DesktopModule::temperature: return 125;
    case DesktopModule::systemMetrics:
      return (model.session() ? 124 : 72) + 24 * model.visibleTessarineResourceCount();
    case DesktopModule::calculator: return 252;
    case DesktopModule::audioVisualizer: {
      const auto* visualizer = model.systemAudioVisualizer();
      const bool nowPlaying = visualizer != nullptr && visualizer->hasNowPlayingItem();
      return (model.audioVisualizerIsDetached() ? 40 : 112) + (nowPlaying ? nowPlayingRowHeight : 0);
    }
    case DesktopModule::audioRecorder: {
      // Before the recorder is made: no recordings, and its first input
      // alone, as the switches start.
      const auto* recorder = model.audioRecorder();
      if (!recorder) return audioRecorderEstimatedHeight(0, 1);
      const int recordings = static_cast<int>(recorder->status().recordings.size());
      const int tracks = static_cast<int>(recorder->recordingSources().size());
      // The shown card's own height, while it is laid out for what the model holds.
      if (const QVariant stored = model.property(shownRecorderCardKey);
          stored.metaType() == QMetaType::fromType<ShownAudioRecorderCard>()) {
        const auto shown = stored.value<ShownAudioRecorderCard>();
        // A card laid out for other counts or another font size is stale, and the computed
        // estimate below is used instead.
        if (shown.recordingCount == recordings && shown.trackCount == tracks && shown.size == model.appFontSize()) {
          // Cancels the caller's multiplication: a 300 pixel card at scale 1.25 is returned as 240
          // and comes out as 300 again.
          return shown.height / layoutScale;
        }
      }
      return audioRecorderEstimatedHeight(recordings, tracks);
    }
    case DesktopModule::synthesizer: return 174;
    case DesktopModule::djDeck: return 196;
    // One not made yet is asked nothing: made now, it would be empty until
    // its archive is read.
    case DesktopModule::videoEditor: return videoEditorCompactHeight(model.madeVideoEditor());
    case DesktopModule::imageEditor: return 230;
    case DesktopModule::modelViewer: return 245;
    case DesktopModule::rorirEvizar: return std::nullopt;
    case DesktopModule::divaderaArena: return 280;
    case DesktopModule::radaRozev: return 265;
    case DesktopModule::moonLander: return 285;
    case DesktopModule::weather: return 326;
    case DesktopModule::moon: return 146;
    case DesktopModule::tides: return 151;
    // Between two and eight rows are counted, so the height stays within 126 and 318.
    case DesktopModule::earthquakes: return 62 + 32 * std::clamp(model.earthquakeDisplayCount(), 2, 8);
    case DesktopModule::flightTracker: return 160;
    case DesktopModule::xFeed: return 252;
    case DesktopModule::podcasts: return 186;
    case DesktopModule::calendar: return 156;
    // Left out of the estimates because its height comes from the text; desktopColumnNaturalHeight
    // adds it separately.
    case DesktopModule::notepad: return std::nullopt;
    case DesktopModule::todoList: {
      const auto count = model.todoItems().size();
      // The empty list is as tall as one item, 66 + 28 = 94, and growth stops at six items, 234.
      return count == 0 ? 94 : 66 + 28 * static_cast<double>(std::min<qsizetype>(count, 6));
    }
    case DesktopModule::aiChat:
      if (model.aiChatIsDetached()) return std::nullopt;
      return model.aiChatStackHeight();
    case DesktopModule::vocabularyStudy: {
      const auto stored = model.vocabularyStudyDashboardHeight();
      return stored ? *stored / layoutScale : 272;
    }
    case DesktopModule::documents: return 218;
  }
  return std::nullopt;
}

void setShownAudioRecorderCard(AppModel& model, const ShownAudioRecorderCard& card) {
  model.setProperty(shownRecorderCardKey, QVariant::fromValue(card));
}

// Sums one side without the notepad and without the gaps between sections;
// desktopColumnNaturalHeight adds both, using the section count returned here.
DesktopDashboardContentMetrics desktopDashboardContentMetrics(const AppModel& model, DesktopSide side,
                                                              DesktopDisplayContext context,
                                                              const std::optional<DesktopLayoutPreset>& preset,
                                                              std::optional<int> createdModuleCount,
                                                              const DesktopColumnExtras& extras) {
  const double layoutScale = desktopLayoutScale(model.appFontSize());
  // A count passed in overrides the one in extras for this side.
  const int created = createdModuleCount.value_or(extras.createdModules(side));
  DesktopDashboardContentMetrics metrics{created * createdModuleHeight * layoutScale + columnPadding, created};
  if (extras.updateAvailable) {
    // The update notice is counted on one side only: the right when every module counted there
    // stands on the right, otherwise the left.
    const bool noticeRight = desktopModulesAllOnRight(model, context == DesktopDisplayContext::external, preset);
    if ((side == DesktopSide::right) == noticeRight) metrics.height += noticeHeight;
  }
  // Unlike the update notice, this one is added whichever side is asked for.
  if (model.isReorderingDesktopModules()) metrics.height += noticeHeight;
  const auto layout = desktopColumnLayout(model, context, preset);
  for (auto module : declaredCases<DesktopModule>()) {
    if (!standsOn(layout, module, side)) continue;
    const auto estimate = desktopModuleEstimatedHeight(model, module);
    if (!estimate) continue;
    metrics.height += *estimate * layoutScale;
    metrics.sections += 1;
  }
  return metrics;
}

double desktopColumnNaturalHeight(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                                  const std::optional<DesktopLayoutPreset>& preset,
                                  std::optional<int> createdModuleCount, const DesktopColumnExtras& extras) {
  const auto layout = desktopColumnLayout(model, context, preset);
  const auto total = [&](DesktopDashboardContentMetrics metrics, DesktopSide of) {
    if (standsOn(layout, DesktopModule::notepad, of)) {
      // Already at the font's scale, so it must not be multiplied by the layout scale.
      metrics.height += desktopNoteSectionHeight(model);
      metrics.sections += 1;
    }
    // Four sections have three gaps, 36 in all; the lower bound keeps a column with no sections
    // from losing a gap's height.
    return metrics.height + sectionSpacing * std::max(metrics.sections - 1, 0);
  };
  const double own =
      total(desktopDashboardContentMetrics(model, side, context, preset, createdModuleCount, extras), side);
  // createdModuleCount belongs to the asked side alone, so the opposite side takes its count from
  // extras.
  const double other = total(
      desktopDashboardContentMetrics(model, opposite(side), context, preset, std::nullopt, extras), opposite(side));
  return std::max(own, other);
}

QSizeF desktopPanelSize(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                        std::optional<double> maximumHeight, const std::optional<DesktopLayoutPreset>& preset,
                        std::optional<int> createdModuleCount, const DesktopColumnExtras& extras) {
  double limit = 852;
  if (maximumHeight) {
    limit = *maximumHeight;
  } else if (const auto* screen = QGuiApplication::primaryScreen()) {
    limit = screen->availableGeometry().height() - 48.0;
  }
  // Applies to a caller's maximumHeight as well: a limit of 150 becomes 200.
  limit = std::max(limit, 200.0);
  // Capping each side and taking the taller equals capping the taller.
  return QSizeF(358, std::min(desktopColumnNaturalHeight(model, side, context, preset, createdModuleCount, extras),
                              limit));
}

// False when no module counts, so an empty desktop is treated as not being on the right. A
// detached chat is passed over.
bool desktopModulesAllOnRight(const AppModel& model, bool external, const std::optional<DesktopLayoutPreset>& preset) {
  const auto layout =
      desktopColumnLayout(model, external ? DesktopDisplayContext::external : DesktopDisplayContext::primary, preset);
  bool any = false;
  for (auto module : desktopModuleAllCases()) {
    if (!layout.isVisible(module)) continue;
    if (module == DesktopModule::aiChat && model.aiChatIsDetached()) continue;
    any = true;
    if (layout.side(module) != DesktopSide::right) return false;
  }
  return any;
}

double desktopNoteTextHeight(const QString& note, double scale) {
  const double fontSize = 12 * scale;
  QString text = note;
  // A space stands in for the empty line, here and after a final line break below, so that the
  // line has a height to measure.
  if (text.isEmpty()) {
    text = QStringLiteral(" ");
  } else if (text.endsWith(u'\n')) {
    text += u' ';
  }
  const QFontMetricsF metrics(noteFont(scale));
  const auto wrapped = [&](const QString& part) {
    return metrics.boundingRect(QRectF(0, 0, noteWidth, 1e7), Qt::TextWordWrap, part).height();
  };
  // The font size is added as padding around the text, and the result never falls under 34 at
  // scale 1.
  if (text.size() <= noteMeasuredPrefix) return std::max(fontSize + std::ceil(wrapped(text)), 34 * scale);
  // Every caller compares the height with a line limit of a few dozen lines
  // at most, so a long note is laid out only until it is past that: a whole
  // note of some hundred thousand characters, measured on every edit and
  // every fit of the columns, held the GUI thread. Its line breaks alone may
  // already say so; else each paragraph's start is measured in turn.
  const double past = desktopNoteLinesHeight(noteMeasuredLines, scale);
  // Forty breaks mean at least 41 lines even without wrapping, so the height of 41 lines is
  // returned with no text laid out.
  if (text.count(u'\n') >= noteMeasuredLines) return desktopNoteLinesHeight(noteMeasuredLines + 1, scale);
  double height = 0;
  for (const auto paragraph : QStringTokenizer(text, u'\n')) {
    const QString start = paragraph.first(std::min(paragraph.size(), noteMeasuredPrefix)).toString();
    // An empty paragraph still takes up a line, so it counts for at least the line spacing.
    height += std::max(wrapped(start), metrics.lineSpacing());
    if (fontSize + height > past) break;
  }
  return std::max(fontSize + std::ceil(height), 34 * scale);
}

double desktopNoteSectionHeight(const AppModel& model) {
  // The font's own scale, not desktopLayoutScale, so the note section can shrink below its
  // standard size.
  const double fontScale = scale(model.appFontSize());
  return 23 * fontScale + std::min(desktopNoteTextHeight(model.desktopNote(), fontScale),
                                   desktopNoteLinesHeight(noteLineLimit, fontScale));
}

double desktopNoteLinesHeight(int lines, double scale) {
  const QFontMetricsF metrics(noteFont(scale));
  // The line height is rounded up before it is multiplied: a 14.2 pixel line counts as 15, so 15
  // lines at scale 1 come to 12 + 225 = 237. Fewer than one line counts as one.
  return 12 * scale + std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()) * std::max(lines, 1);
}

// Follows the layout's module order, which sets the order in the result.
DesktopModuleOrder desktopColumnModules(const AppModel& model, DesktopSide side, DesktopDisplayContext context) {
  const auto layout = model.desktopLayout(context);
  DesktopModuleOrder modules;
  for (auto module : layout.moduleOrder) {
    if (!standsOn(layout, module, side)) continue;
    if (module == DesktopModule::aiChat && model.aiChatIsDetached()) continue;
    // A module listed twice in the order keeps its first place.
    if (!modules.contains(module)) modules.append(module);
  }
  return modules;
}

// Asks only about visibility and side, so a detached chat counts here although
// desktopColumnModules leaves it out.
bool desktopColumnHasBuiltInModules(const AppModel& model, DesktopSide side, DesktopDisplayContext context) {
  const auto layout = model.desktopLayout(context);
  return std::ranges::any_of(desktopModuleAllCases(),
                             [&](DesktopModule module) { return standsOn(layout, module, side); });
}

bool desktopColumnIsNeeded(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                           const DesktopColumnExtras& extras) {
  if (extras.createdModules(side) > 0) return true;
  // The left column carries the header's controls, which the setup's staged
  // desktop hides: empty, it would be a bare window there.
  if (side == DesktopSide::left && !model.isVoiceOnboardingDesktop()) return true;
  // While modules are being reordered, a column with nothing in it is needed too.
  if (model.isReorderingDesktopModules()) return true;
  return desktopColumnHasBuiltInModules(model, side, context);
}

}  // namespace Orvanta
