#pragma once
// "What can I create?": the draft panel's fold-out overview of what a
// created module can do, what tracker updates can and cannot do, what is not
// supported and how to describe a module well. Fixed texts only; it starts
// collapsed each time the panel is built.
// Owner: the draft panel. Thread: main thread only.
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"

namespace Orvanta {

struct ModuleCreatorCapability {
  QString title;
  QString body;
};

// The five sections in the order they are shown, and the closing hint.
QList<ModuleCreatorCapability> moduleCreatorCapabilities();
QString moduleCreatorDescriptionHint();

class ModuleCreatorCapabilitiesView : public ModuleCreatorDisclosure {
  Q_OBJECT
 public:
  ModuleCreatorCapabilitiesView(double fontScale, const QColor& ink, QWidget* parent = nullptr);
};

}  // namespace Orvanta
