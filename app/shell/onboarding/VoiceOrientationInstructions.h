#pragma once
// The instruction text of the voice orientation's realtime session: its
// header line (by which the voice offers only the read, control and two
// memory tools), the voice prompt's preference and speech rules, the guide
// and the offered module ids. Constant; any thread.
#include <QString>

namespace Orvanta {

QString voiceOrientationInstructions();

}  // namespace Orvanta
