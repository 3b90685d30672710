#pragma once
// Which module cards a run's stored settings show; the end-to-end suites and
// the desktop benchmarks share it.
#include <QString>

#include "app/platform/settings/UserDefaults.h"

namespace OrvantaTest {

// Every module's card hidden but the one whose "shows…Module" key is `shown`.
inline void showOnlyModule(Orvanta::UserDefaults& defaults, const char* shown) {
  for (const char* key : {"showsClockModule", "showsTemperatureModule", "showsSystemMetricsModule",
                          "showsCalculatorModule", "showsAudioVisualizerModule", "showsAudioRecorderModule",
                          "showsSynthesizerModule", "showsDJDeckModule", "showsVideoEditorModule",
                          "showsImageEditorModule", "showsRorirEvizarModule", "showsDivaderaArenaModule",
                          "showsRadaRozevModule", "showsMoonLanderModule", "showsWeatherModule", "showsMoonModule",
                          "showsTidesModule", "showsEarthquakesModule", "showsFlightTrackerModule", "showsXFeedModule",
                          "showsPodcastsModule", "showsCalendarModule", "showsNotepadModule", "showsTodoListModule",
                          "showsAIChatModule", "showsVocabularyStudyModule", "showsDocumentsModule",
                          "showsModelViewerModule"}) {
    defaults.set(QString::fromLatin1(key), false);
  }
  defaults.set(QString::fromLatin1(shown), true);
}

}  // namespace OrvantaTest
