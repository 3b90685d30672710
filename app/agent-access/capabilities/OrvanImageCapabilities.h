#pragma once
// The image editor's capabilities: the state read, the adjustment patch
// (through the assistant's image editor command), the export of the recipe
// an agent read into a new job file with its receipt, and the restore of the
// editor's saved session that runs once before any image capability.
// Main thread; the editor's worker and the artifact store do the file work.
#include <QCoro/QCoroTask>

#include <filesystem>
#include <stop_token>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

namespace Orvanta {

class AppModel;
class ImageEditorCapabilityControlling;

namespace OrvanImageCapabilities {

// The capability ids the image editor answers here.
bool handles(const std::string& capability);
// The image object with "revision" over everything but "busy".
OrvanCapabilityResult<AIJSONValue> imageState(const ImageEditorCapabilityControlling& editor);
QCoro::Task<OrvanCapabilityResult<void>> restoreStep(ImageEditorCapabilityControlling& editor);
// "image.configure.v1": the patch goes to module control's image editor
// `configure`, whose refusals are the step's; the edit is then saved.
QCoro::Task<OrvanCapabilityReply> configure(OrvanCapabilityInvocation invocation, AppModel& model,
                                            ImageEditorCapabilityControlling& editor);
QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, ImageEditorCapabilityControlling& editor,
                                          std::filesystem::path workspaceRoot, std::stop_token stop);

}  // namespace OrvanImageCapabilities

}  // namespace Orvanta
