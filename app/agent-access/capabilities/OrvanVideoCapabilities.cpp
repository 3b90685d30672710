/*
 * Serves both video capabilities in one coroutine, working through the agent access that the
 * current editor offers. Both requests wait for the projects to load, then look the access up
 * again because the model may have gone meanwhile. A state read ends there with JSON; an export
 * goes on to check its arguments, obtain a copy, render it and have a worker write the receipt.
 * Once the copy exists, the returns that follow come after its shutdown.
 */
#include "app/agent-access/capabilities/OrvanVideoCapabilities.h"

#include <QPointer>

#include "app/commands/control/AIControlArguments.h"
#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"
#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/model/AppModel.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta::OrvanVideoCapabilities {

namespace {

// A failure without a code carries only its text, as a system error; one with a code keeps it, so
// the agent can tell the cases apart.
std::unexpected<OrvanCapabilityError> videoFailure(const VideoEditorAgentFailure& failure) {
  if (failure.code.isEmpty()) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{failure.message.toStdString()});
  return capabilityFailure(failure.code.toStdString(), failure.message.toStdString());
}

// Null both without an editor and with an editor that gives no agent access, so callers test one
// pointer.
VideoEditorAgentAccess* videoAccess(AppModel& model) {
  VideoEditorControlling* editor = model.videoEditor();
  return editor ? editor->agentAccess() : nullptr;
}

// The clips start as an array, so a project without any still answers an empty list. An export
// names the same revision and project_id in its own arguments.
AIJSONValue videoStateValue(const VideoEditorAgentProjectState& state) {
  AIJSONValue clips = AIJSONValue::array();
  for (const auto& clip : state.clips) {
    clips.push_back(AIJSONValue{{"id", OrvanNativeCapabilities::uuidText(clip.id)},
                                {"title", clip.title.toStdString()},
                                {"kind", clip.kind.toStdString()},
                                {"duration", clip.duration}});
  }
  AIJSONValue value = AIJSONValue::object();
  value["revision"] = state.revision.toStdString();
  value["project_id"] = OrvanNativeCapabilities::uuidText(state.projectID);
  value["name"] = state.name.toStdString();
  value["duration"] = state.duration;
  value["busy"] = state.busy;
  value["clips"] = std::move(clips);
  return value;
}

}  // namespace

bool handles(const std::string& capability) {
  return capability == "state.video.v1" || capability == "video.export.v1";
}

QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, AppModel& model,
                                          std::filesystem::path workspaceRoot, std::stop_token stop) {
  // Has to come before the wait: a non-null access also proves that videoEditor() can be
  // dereferenced below.
  if (!videoAccess(model)) co_return capabilityFailure("unavailable", "This capability is not available in this build of Orvanta.");
  // Until its archive is read the editor shows a placeholder project.
  const QPointer<AppModel> held(&model);
  auto loading = model.videoEditor()->untilProjectsLoad();
  co_await loading;
  // Tested before the access, so a step stopped during the load ends as cancelled even if the
  // model has gone too.
  if (stop.stop_requested()) co_return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
  // The reference would dangle once the model is destroyed, so the guarded pointer decides whether
  // it may be used.
  VideoEditorAgentAccess* access = held ? videoAccess(model) : nullptr;
  if (!access) co_return capabilityFailure("unavailable", "This capability is not available in this build of Orvanta.");
  if (invocation.capability == "state.video.v1") {
    auto state = access->agentProjectState();
    if (!state) co_return videoFailure(state.error());
    co_return OrvanCapabilityValue{videoStateValue(*state)};
  }

  const AIJSONValue& inputs = invocation.inputs;
  // The first bad argument decides the reply. No copy or file exists yet, so these refusals have
  // nothing to undo.
  const auto projectID = requiredUUIDArgument("project_id", inputs);
  if (!projectID) co_return refused(projectID);
  const auto expected = requiredStringArgument("expected_revision", inputs);
  if (!expected) co_return refused(expected);
  const auto chosen = optionalStringArgument("resolution", inputs);
  if (!chosen) co_return refused(chosen);
  const QString resolution = chosen->value_or(QStringLiteral("1080p"));
  auto copy = access->makeAgentExportCopy(*projectID, *expected);
  if (!copy) co_return videoFailure(copy.error());
  OrvanArtifactStore store(workspaceRoot);
  // Read while the copy is still open, since the receipt needs it after shutdown: true gives mp4
  // and video/mp4, false gives m4a and audio/mp4.
  const bool movie = (*copy)->hasVideoClips();
  auto url = store.exportURL(invocation, movie ? "mp4" : "m4a");
  if (!url) {
    (*copy)->shutdown();
    co_return std::unexpected(url.error());
  }
  auto exporting = (*copy)->exportForAgent(QString::fromStdString(url->string()), resolution, stop);
  auto exported = co_await exporting;
  (*copy)->shutdown();
  if (!exported) {
    // A stop reaches the exporter through its token and returns as this code; it is turned back
    // into a cancellation rather than reported as an error.
    if (exported.error().code == QStringLiteral("cancelled")) co_return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
    co_return videoFailure(exported.error());
  }
  // Up to 4 GiB to hash: on a worker, never on the GUI thread.
  ThreadPoolWork<OrvanCapabilityResult<AIJSONValue>> sealing{
      [root = workspaceRoot, file = *url, revision = expected->toStdString(), movie, stop] {
        // Works on captured copies and its own store, so the worker shares no object with the GUI
        // thread.
        return OrvanArtifactStore(root).writeReceipt(file, revision, movie ? "video/mp4" : "audio/mp4", stop);
      }};
  auto receipt = co_await sealing;
  if (!receipt) co_return std::unexpected(receipt.error());
  co_return OrvanCapabilityValue{std::move(*receipt)};
}

}  // namespace Orvanta::OrvanVideoCapabilities
