#pragma once
// The two fixed blocks of the system prompts: the todo list as user data,
// and the capability manifest of a provider. Pure text builders; any thread.
#include <QList>
#include <QString>

#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIText.h"
#include "app/interfaces/info/DesktopTodoItem.h"

namespace Orvanta {

// At most the first 100 items, one line each, cut to 300 characters.
QString todoListContext(const QList<DesktopTodoItem>& items);
// The block, then a blank line and the trimmed instructions (left out when blank).
QString todoListContext(const QList<DesktopTodoItem>& items, const QString& instructions);

QString capabilityManifest(const AIImageGenerationProfile& profile);


}  // namespace Orvanta
