#pragma once
// The sections of the module documents written so far: those of the modules
// this build has. Constant English text; any thread.
#include <QList>

#include "app/common/DesktopModule.h"
#include "app/shell/settings/ModuleDocumentation.h"

namespace Orvanta {

// The kind's sections in order; none for a module not built yet.
QList<ModuleDocumentationSection> moduleDocumentationSections(DesktopModule module);

}  // namespace Orvanta
