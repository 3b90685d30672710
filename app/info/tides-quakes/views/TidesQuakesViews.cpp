/*
 * Connects the earthquake card and map window to the places that build them. The card's factory
 * runs per card and wires it to its client's area notices; the window's installer also hands the
 * card module an opener that brings the map window forward.
 */
#include "app/info/tides-quakes/views/TidesQuakesViews.h"

#include <QPointer>

#include "app/info/tides-quakes/views/DesktopEarthquakeModule.h"
#include "app/info/tides-quakes/views/EarthquakeDetailView.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installTidesQuakesViews() {
  registerModuleView(DesktopModule::earthquakes, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto client = std::dynamic_pointer_cast<RegionalEarthquakeClient>(model.earthquakeFeedClient);
    // Without its client (a test's model) the card is its empty frame.
    if (!client) return new QWidget(parent);
    // Read before the client is moved into the card, as the local pointer is empty afterwards.
    auto* notices = client->areaNotices();
    auto* card = new DesktopEarthquakeModule(model, std::move(client), parent);
    // A feed chosen without the area map may not be the place's.
    if (notices) {
      // The card is the connection's context, so the connection ends with it.
      QObject::connect(notices, &JMAForecastAreaNotices::arrived, card, [card] {
        if (card->isVisible()) card->refresh();
      });
    }
    return card;
  });
}

void installEarthquakeMapWindow(AppScenes& scenes) {
  scenes.installContent(AppScene::earthquakeMap, [](AppModel& model, std::optional<DesktopModule>) -> QWidget* {
    return new EarthquakeDetailView(model);
  });
  // The opener is stored beyond this call; the QPointer turns it into a no-op once the scenes are
  // gone.
  DesktopEarthquakeModule::installMapOpener([scenes = QPointer<AppScenes>(&scenes)] {
    if (!scenes) return;
    if (AppSceneWindow* window = scenes->openWindow(AppScene::earthquakeMap)) {
      window->raise();
      window->activateWindow();
    }
  });
}

}  // namespace Orvanta
