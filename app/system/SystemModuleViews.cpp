/*
 * Ties each desktop module kind to a function that builds its view, so the shell can create one
 * from a model and a parent widget without knowing the concrete class. A single call does all the
 * work: it installs the maker of the calendar sync service first, then registers the six views.
 */
#include "app/system/SystemModuleViews.h"

#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/system/DesktopCalculatorModule.h"
#include "app/system/DesktopCalendarModule.h"
#include "app/system/DesktopClockModule.h"
#include "app/system/DesktopNoteContent.h"
#include "app/system/CalendarSyncServiceLoader.h"
#include "app/system/SystemMetricsModuleView.h"
#include "app/system/TemperatureModuleView.h"
#include "app/interfaces/system/CalendarSyncServicing.h"

namespace Orvanta {

void installSystemModuleViews() {
  // Each utility module adds its registerModuleView(...) line here.
  installCalendarSyncServiceMaker(makeEvolutionCalendarSyncService);
  // The lambda captures nothing: model and parent arrive with each call, and the new view takes p
  // as its Qt parent, which then deletes it.
  registerModuleView(DesktopModule::temperature, [](AppModel& m, QWidget* p) { return new TemperatureModuleView(m, p); });
  registerModuleView(DesktopModule::systemMetrics,
                     [](AppModel& m, QWidget* p) { return new SystemMetricsModuleView(m, p); });
  registerModuleView(DesktopModule::notepad, [](AppModel& m, QWidget* p) { return new DesktopNoteContent(m, 15, p); });
  registerModuleView(DesktopModule::calendar, [](AppModel& m, QWidget* p) { return new DesktopCalendarModule(m, p); });
  registerModuleView(DesktopModule::clock, [](AppModel& m, QWidget* p) { return new DesktopClockModule(m, p); });
  registerModuleView(DesktopModule::calculator,
                     [](AppModel& m, QWidget* p) { return new DesktopCalculatorModule(m, p); });
}

}  // namespace Orvanta
