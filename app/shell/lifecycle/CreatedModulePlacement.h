#pragma once
// The assistant's move in the desktop order that built-in and created
// modules share: the main display's stacks as the dashboard builds them,
// one module moved, the built-in order and the created modules' places
// saved, the destination side's new order returned.
//
// Thread: main thread; waits for the library write.
#include "app/commands/control/AIModuleHandlers.h"

namespace Orvanta {

class AppModel;

QCoro::Task<AIAppControlResult<QStringList>> moveInterleavedModule(QPointer<AppModel> model, QString moved,
                                                                   std::optional<QString> before, DesktopSide side);

}  // namespace Orvanta
