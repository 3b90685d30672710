/*
 * Makes the workspace model without a QObject parent, so the returned pointer alone owns it.
 */
#include "app/info/astronomy/AstronomyInstallation.h"

#include "app/info/astronomy/AstronomyWorkspaceModel.h"

namespace Orvanta {

std::unique_ptr<AstronomyRestartControlling> makeAstronomyWorkspace(KestrelwoodCore::Date now) {
  return std::make_unique<AstronomyWorkspaceModel>(now);
}

}  // namespace Orvanta
