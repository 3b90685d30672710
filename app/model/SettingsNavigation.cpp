/*
 * Builds a settings request with a fresh random UUID each time.
 */
#include "app/model/SettingsNavigation.h"

namespace Orvanta {

ModuleSettingsRequest ModuleSettingsRequest::make(DesktopModule module) { return {QUuid::createUuid(), module}; }

}  // namespace Orvanta
