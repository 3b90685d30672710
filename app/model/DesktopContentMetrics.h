#pragma once
// How tall a desktop column is, estimated from the model alone (no view is
// laid out): a fixed estimate per module kind scaled by the text size, the
// rows that depend on settings, and the fit of both columns of a screen to
// one height. Also which modules a column lists and whether a column is
// needed at all. Main thread (reads the model); never fails.
#include <QSizeF>
#include <QString>


#include <optional>

#include "app/model/settings-store/AppFontSize.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"

namespace Orvanta {

class AppModel;

struct DesktopDashboardContentMetrics {
  double height = 0;
  int sections = 0;

  friend bool operator==(const DesktopDashboardContentMetrics&, const DesktopDashboardContentMetrics&) = default;
};

// What the column estimates need beyond the model: the created modules per
// side and whether an update is available (both from later services; none
// and false until they exist).
struct DesktopColumnExtras {
  int leftCreatedModules = 0;
  int rightCreatedModules = 0;
  bool updateAvailable = false;

  int createdModules(DesktopSide side) const {
    return side == DesktopSide::left ? leftCreatedModules : rightCreatedModules;
  }
};

// 1.0 for small and standard, 1.18, 1.36: module estimates never shrink.
double desktopLayoutScale(AppFontSize size);

// The layout a context shows, or `preset` when given.
DesktopLayoutPreset desktopColumnLayout(const AppModel& model, DesktopDisplayContext context,
                                        const std::optional<DesktopLayoutPreset>& preset);

// A module's estimate before scaling; none for the notepad (the panel size
// adds it), rorirEvizar and a detached chat.
std::optional<double> desktopModuleEstimatedHeight(const AppModel& model, DesktopModule module);
double desktopClockEstimatedHeight(const AppModel& model);

// The compact recorder card as shown: its height in pixels and the counts
// and text size it was laid out for. Its rows may need more than its
// estimate; while the counts and the size are the model's, the column
// reserves what the card takes.
struct ShownAudioRecorderCard {
  int recordingCount = 0;
  int trackCount = 0;
  AppFontSize size = AppFontSize::standard;
  double height = 0;
};
void setShownAudioRecorderCard(AppModel& model, const ShownAudioRecorderCard& card);

// One side without the note and without spacing.
DesktopDashboardContentMetrics desktopDashboardContentMetrics(const AppModel& model, DesktopSide side,
                                                              DesktopDisplayContext context,
                                                              const std::optional<DesktopLayoutPreset>& preset,
                                                              std::optional<int> createdModuleCount,
                                                              const DesktopColumnExtras& extras = {});

// Both sides with the note and 12 points between sections, each capped at
// the limit (the maximum height, else the main screen's, at least 200); the
// panel is 358 wide and as tall as the taller side.
QSizeF desktopPanelSize(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                        std::optional<double> maximumHeight, const std::optional<DesktopLayoutPreset>& preset,
                        std::optional<int> createdModuleCount, const DesktopColumnExtras& extras = {});

// The taller of both sides' totals without the cap: what a column would
// need to show everything.
double desktopColumnNaturalHeight(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                                  const std::optional<DesktopLayoutPreset>& preset,
                                  std::optional<int> createdModuleCount, const DesktopColumnExtras& extras = {});

// True when at least one shown module remains (a detached chat left out)
// and all of them stand on the right.
bool desktopModulesAllOnRight(const AppModel& model, bool external, const std::optional<DesktopLayoutPreset>& preset);

// The note's wrapped height; a long note is measured only until it is past
// 40 lines (every caller caps it at fewer).
double desktopNoteTextHeight(const QString& note, double scale);
// The notepad's section: its title row and the note, at most 15 lines.
double desktopNoteSectionHeight(const AppModel& model);
double desktopNoteLinesHeight(int lines, double scale);

// The built-in modules of one column in stack order: visible, on `side`,
// never rorirEvizar, no detached chat.
DesktopModuleOrder desktopColumnModules(const AppModel& model, DesktopSide side, DesktopDisplayContext context);

bool desktopColumnHasBuiltInModules(const AppModel& model, DesktopSide side, DesktopDisplayContext context);
// The left column always, but on the setup's staged desktop only as the
// right one: when a module stands in it or while the stacks are rearranged.
bool desktopColumnIsNeeded(const AppModel& model, DesktopSide side, DesktopDisplayContext context,
                           const DesktopColumnExtras& extras = {});

}  // namespace Orvanta
