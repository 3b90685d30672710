#pragma once
// The media editor's two capabilities: "state.video.v1" reads the open
// project with its revision; "video.export.v1" checks the agent's revision,
// exports a private copy of the project into the step's artifact file and
// answers the file's receipt. Main thread; the export awaits the copy.
#include <QCoro/QCoroTask>

#include <filesystem>
#include <stop_token>
#include <string>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

namespace Orvanta {

class AppModel;

namespace OrvanVideoCapabilities {

bool handles(const std::string& capability);
QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, AppModel& model,
                                          std::filesystem::path workspaceRoot, std::stop_token stop);

}  // namespace OrvanVideoCapabilities

}  // namespace Orvanta
