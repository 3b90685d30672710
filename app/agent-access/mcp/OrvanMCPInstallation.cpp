/*
 * Wires the endpoint into the application: the control is built with the modal alert as its
 * consent question, later attached to the model, and remembered for the settings window. The
 * remembered pointer does not own the control.
 */
#include "app/agent-access/mcp/OrvanMCPInstallation.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Orvanta {

namespace {

// QPointer turns null when the control is destroyed, so a later lookup gets null and not a
// dangling pointer.
QPointer<OrvanMCPControl>& installedControl() {
  static QPointer<OrvanMCPControl> control;
  return control;
}

}  // namespace

bool askMCPConsent() {
  QMessageBox alert;
  alert.setTextFormat(Qt::PlainText);
  alert.setText(QStringLiteral("Allow external assistants to control Orvanta?"));
  alert.setInformativeText(QStringLiteral(
      "Connected assistants can read module data and edit your media, notes, tasks and settings. Information "
      "returned by tools is shared with that assistant. File imports and visual inspection keep their local "
      "permission prompts. Disable MCP access here at any time."));
  QPushButton* allow = alert.addButton(QStringLiteral("Enable MCP access"), QMessageBox::AcceptRole);
  alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  alert.setDefaultButton(allow);
  alert.exec();
  // Only a click on the allow button counts as consent; Cancel, Escape and closing the window all
  // give false.
  return alert.clickedButton() == allow;
}

std::unique_ptr<OrvanMCPControl> makeMCPControl(const std::filesystem::path& workspaceRoot, UserDefaults& defaults,
                                               std::shared_ptr<KeychainStore> keychain) {
  return std::make_unique<OrvanMCPControl>(
      OrvanMCPEnvironment{workspaceRoot, &defaults, askMCPConsent, std::move(keychain)});
}

void installMCPServer(OrvanMCPControl& control, AppModel& model, std::weak_ptr<OrvanCapabilityAccess> access) {
  // Attaching precedes restore(), which may start serving at once and needs the model and access
  // in place for the requests that follow.
  control.attach(model, std::move(access));
  installedControl() = &control;
  control.restore();
}

OrvanMCPControl* installedMCPControl() { return installedControl().data(); }

}  // namespace Orvanta
