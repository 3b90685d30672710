#pragma once
// The broker's alert and open panel as the application shows them: a
// three-button message box and a one-file dialog, both window-modal over
// the active window and awaited. Main thread.
#include "app/ai/media-access/AIFileAccessBroker.h"

namespace Orvanta {

class AIFileAccessDialogs final : public AIFileAccessPrompting {
 public:
  QCoro::Task<AIFileAccessConsent> askConsent(QString informativeText) override;
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel panel) override;
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString message, QString informativeText,
                                                        QString alwaysTitle) override;
};

}  // namespace Orvanta
