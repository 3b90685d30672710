/*
 * Wires the capability runtime to the application and supplies the consent dialog that access
 * uses. The runtime needs an executor that can ask for the current grant, yet the access that
 * knows the grant is built from the runtime, so a shared holder is filled in afterwards.
 */
#include "app/agent-access/capabilities/OrvanCapabilityInstallation.h"

#include "app/created-modules/creator/ModuleCreatorModel.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/model/AppModel.h"

namespace Orvanta {

// Blocks in a modal dialog until the user answers. Only a click on the allow button gives true;
// cancelling or closing the dialog gives false.
bool askAgentAccessConsent(const std::vector<std::string>& capabilities) {
  QStringList lines;
  for (const auto& id : capabilities) lines << qtext(id);
  QMessageBox alert;
  alert.setTextFormat(Qt::PlainText);
  alert.setText(QStringLiteral("Allow a local agent to use Orvanta?"));
  alert.setInformativeText(
      QStringLiteral("Local software with your account and access token can invoke these operations, including when "
                     "their views are closed. This grant persists until disabled.\n\n") +
      lines.join(QLatin1Char('\n')));
  QPushButton* allow = alert.addButton(QStringLiteral("Allow Selected Operations"), QMessageBox::AcceptRole);
  alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  alert.setDefaultButton(allow);
  alert.exec();
  return alert.clickedButton() == allow;
}

std::shared_ptr<OrvanCapabilityAccess> installCapabilityRuntime(AppModel& model, UserDefaults& defaults,
                                                                const std::filesystem::path& workspaceRoot,
                                                                std::shared_ptr<AIWorkspaceService> workspace) {
  // The executor asks the access for the grant in force; the access comes after the runtime.
  auto accessHolder = std::make_shared<std::weak_ptr<OrvanCapabilityAccess>>();
  OrvanCapabilityBridgeEnvironment bridge{&model, std::move(workspace), workspaceRoot,
                                          [accessHolder]() -> std::optional<std::string> {
                                            // The holder is weak because access owns the runtime,
                                            // which owns this function; a strong pointer would
                                            // keep all of them alive for good. While the holder is
                                            // empty no owner is reported, and agent-owned steps
                                            // are refused.
                                            const auto access = accessHolder->lock();
                                            if (!access || !access->capabilityGrant()) return std::nullopt;
                                            return access->capabilityGrant()->owner;
                                          },
                                          nullptr};
  auto runtime = std::make_shared<OrvanCapabilityRuntime>(workspaceRoot / "Capability Jobs",
                                                          makeCapabilityExecutor(std::move(bridge)));
  auto access = std::make_shared<OrvanCapabilityAccess>(
      OrvanCapabilityAccessEnvironment{workspaceRoot, &defaults, askAgentAccessConsent}, std::move(runtime));
  *accessHolder = access;
  // The holder is filled before this point, so a step started from here on can already find the
  // grant's owner.
  installCapabilityCommandRunner(access);
  access->restoreCapabilityAccess();
  return access;
}

}  // namespace Orvanta
