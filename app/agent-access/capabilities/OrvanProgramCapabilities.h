#pragma once
// The program and tracker capabilities: an outside agent reads, sets one
// declared input of, or presses one button of an installed module's
// interactive program, or reads and refreshes one of its trackers, without
// opening the module. A program write never runs generated code or ticks:
// it works on a copy of the running machine and saves the copy's values only
// when that evaluation left no fault. Main thread.
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

namespace Orvanta {

class ModuleCreatorModel;

namespace OrvanProgramCapabilities {

// Whether the id belongs here ("program." and "tracker." capabilities).
bool handles(const std::string& capability);

QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, ModuleCreatorModel& creator,
                                          std::stop_token stop);

}  // namespace OrvanProgramCapabilities

}  // namespace Orvanta
