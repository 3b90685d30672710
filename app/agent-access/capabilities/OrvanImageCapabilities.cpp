/*
 * Answers the image editor's state read, adjustment patch and export, and runs the session
 * restore. Edits and exports start from imageState(), whose revision lets them refuse a request
 * based on an outdated read. An edit goes through module control, is read back and then saved. An
 * export holds the editor, reserves a file, lets the editor write it and has the receipt written
 * as pool work. These steps are coroutines on the main thread, so the editor can change while one
 * of them is suspended unless it is held.
 */
#include "app/agent-access/capabilities/OrvanImageCapabilities.h"

#include <cmath>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"
#include "app/interfaces/imaging/ImageEditorCapabilityControlling.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta::OrvanImageCapabilities {

namespace {

// Keeps the message and drops the failure's kind, so a caller that gives a kind its own code has
// to test it before calling this.
OrvanCapabilityError editorError(const ImageEditorCapabilityFailure& failure) {
  return AIAppControlError::unavailable(failure.message);
}

}  // namespace

// Matches whole ids, version included. The caller still has to send image.configure.v1 to
// configure(), because perform() treats whatever is not state.image.v1 as an export.
bool handles(const std::string& capability) {
  return capability == "state.image.v1" || capability == "image.configure.v1" || capability == "image.export.v1";
}

// The invocation is taken by value, so inputs stays valid across suspensions; model and editor are
// references the caller keeps alive until the task ends.
QCoro::Task<OrvanCapabilityReply> configure(OrvanCapabilityInvocation invocation, AppModel& model,
                                            ImageEditorCapabilityControlling& editor) {
  auto current = imageState(editor);
  if (!current) co_return std::unexpected(current.error());
  const AIJSONValue& inputs = invocation.inputs;
  if (auto checked = OrvanNativeCapabilities::checkExpectedRevision(inputs, *current); !checked)
    co_return std::unexpected(checked.error());
  const AIJSONValue patch = inputs.contains("patch") ? inputs["patch"] : AIJSONValue::object();
  auto configuring = performModuleControl(QStringLiteral("imageEditor"), QStringLiteral("configure"), patch, model, {});
  const auto configured = co_await configuring;
  if (!configured) co_return std::unexpected<OrvanCapabilityError>(configured.error());
  // Read before the save suspends, so the answer shows this edit's result and not a change made
  // during the save. A failed save replaces it with an error.
  auto after = imageState(editor);
  if (!after) co_return std::unexpected(after.error());
  auto saving = editor.saveSessionForCapability();
  const auto saved = co_await saving;
  if (!saved) co_return std::unexpected(editorError(saved.error()));
  co_return OrvanCapabilityValue{std::move(*after)};
}

OrvanCapabilityResult<AIJSONValue> imageState(const ImageEditorCapabilityControlling& editor) {
  const ImageEditorCapabilityState state = editor.capabilityState();
  if (state.recipeError) return std::unexpected(capabilityEncodingError(*state.recipeError));
  auto recipe = KestrelwoodCore::parseOrderedJSON(state.recipeJSON);
  if (!recipe || !recipe->is_object())
    return std::unexpected<OrvanCapabilityError>(OrvanSystemError{"The image recipe could not be read back."});
  AIJSONValue value = AIJSONValue::object();
  value["document_id"] = OrvanNativeCapabilities::uuidText(state.documentID);
  value["loaded"] = state.loaded;
  value["width"] = double(state.width);
  value["height"] = double(state.height);
  value["recipe"] = std::move(*recipe);
  auto revised = OrvanNativeCapabilities::stateWithRevision(std::move(value));
  // Added after the revision is computed, so an editor that merely turns busy keeps its revision,
  // while a new document, size or recipe changes what the revision is computed from.
  if (!revised) return revised;
  (*revised)["busy"] = state.busy;
  return revised;
}

// An editor already restored returns at once, so this can run ahead of each image capability. A
// restore under way gets its own code, image_busy; other failures carry the editor's message.
QCoro::Task<OrvanCapabilityResult<void>> restoreStep(ImageEditorCapabilityControlling& editor) {
  if (editor.didRestore()) co_return OrvanCapabilityResult<void>{};
  auto restoring = editor.restoreForCapability();
  auto restored = co_await restoring;
  if (restored) co_return OrvanCapabilityResult<void>{};
  if (restored.error().kind == ImageEditorCapabilityFailure::Kind::busy)
    co_return capabilityFailure("image_busy", "Image restoration is already in progress.");
  co_return std::unexpected(editorError(restored.error()));
}

QCoro::Task<OrvanCapabilityReply> perform(OrvanCapabilityInvocation invocation, ImageEditorCapabilityControlling& editor,
                                          std::filesystem::path workspaceRoot, std::stop_token stop) {
  // Nothing suspends between this read and the hold below, so the revision checked here still
  // describes the image when the export begins.
  auto current = imageState(editor);
  if (!current) co_return std::unexpected(current.error());
  // Answered ahead of the revision and busy checks, so a read works with no image loaded or while
  // the editor is busy.
  if (invocation.capability == "state.image.v1") co_return OrvanCapabilityValue{std::move(*current)};

  const AIJSONValue& inputs = invocation.inputs;
  if (auto checked = OrvanNativeCapabilities::checkExpectedRevision(inputs, *current); !checked)
    co_return std::unexpected(checked.error());
  const ImageEditorCapabilityState state = editor.capabilityState();
  if (state.busy || !state.loaded)
    co_return capabilityFailure("image_unavailable", "Load an image and wait for the editor to become available.");
  const auto width = requiredIntegerArgument("width", inputs);
  if (!width) co_return std::unexpected<OrvanCapabilityError>(width.error());
  const auto format = requiredStringArgument("format", inputs);
  if (!format) co_return std::unexpected<OrvanCapabilityError>(format.error());
  const auto quality = requiredNumberArgument("quality", inputs);
  if (!quality) co_return std::unexpected<OrvanCapabilityError>(quality.error());
  const bool jpeg = *format == QLatin1String("jpeg");
  // Busy from before the destination is reserved until the receipt seals it.
  if (!editor.holdForCapabilityExport())
    co_return capabilityFailure("image_unavailable", "Load an image and wait for the editor to become available.");
  // Declared only once the hold has succeeded, so a refused hold releases nothing and each later
  // return, with a receipt or an error, gives the editor back.
  const struct Release {
    ImageEditorCapabilityControlling& editor;
    ~Release() { editor.releaseCapabilityExport(); }
  } release{editor};
  OrvanArtifactStore store(workspaceRoot);
  auto destination = store.exportURL(invocation, jpeg ? "jpg" : "png");
  if (!destination) co_return std::unexpected(destination.error());
  if (stop.stop_requested()) co_return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
  // The clamp makes the 64-bit width fit an int: 4096 passes unchanged, 5,000,000,000 becomes
  // 1,000,000.
  auto exporting = editor.exportForCapability(*destination, int(std::clamp<std::int64_t>(*width, 0, 1'000'000)), jpeg,
                                              *quality);
  auto exported = co_await exporting;
  if (!exported) {
    if (exported.error().kind == ImageEditorCapabilityFailure::Kind::unavailable)
      co_return capabilityFailure("image_unavailable", "Load an image and wait for the editor to become available.");
    co_return std::unexpected(editorError(exported.error()));
  }
  const std::string revision = current->value("revision", std::string());
  // The work captures copies and makes its own store, so it touches nothing in this coroutine's
  // frame.
  ThreadPoolWork<OrvanCapabilityResult<AIJSONValue>> sealing{
      [root = workspaceRoot, url = *destination, revision, jpeg, stop] {
        return OrvanArtifactStore(root).writeReceipt(url, revision, jpeg ? "image/jpeg" : "image/png", stop);
      }};
  auto receipt = co_await sealing;
  if (!receipt) co_return std::unexpected(receipt.error());
  co_return OrvanCapabilityValue{std::move(*receipt)};
}

}  // namespace Orvanta::OrvanImageCapabilities
