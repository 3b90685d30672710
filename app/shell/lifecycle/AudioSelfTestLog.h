#pragma once
// The audio self-test's log category, "orvanta.audioselftest".
#include <QLoggingCategory>

namespace Orvanta {
Q_DECLARE_LOGGING_CATEGORY(audioSelfTestLog)
}
