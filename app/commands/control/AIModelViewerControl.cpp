// The 3D model viewer: its camera and wireframe flag through the viewer's
// own relative moves, the user's file chooser, the example mesh and
// clearing. Its open is this handler's (the chooser its help promises), not
// the shared window command. Nothing here waits for the user or a load.
#include <cmath>
#include <numbers>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/interfaces/imaging/ModelViewerAssistantControlling.h"
#include "app/interfaces/imaging/ModelViewerControlling.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Lets the assistant drive the 3D viewer through two interfaces of one object: the viewer itself
// for loading, clearing and resetting, and its assistant controls for the camera, the wireframe
// flag and the example. Both must be present before a command runs. Commands act at once and
// mostly answer with a status text read back from the viewer, so the assistant sees the values the
// viewer really took. This constant bounds the yaw to one full turn either way, in radians.
constexpr double fullTurn = 2 * std::numbers::pi;

AIAppControlError alreadyLoading() {
  return AIAppControlError::unavailable(QStringLiteral("A model is already loading."));
}

// Reads and checks all four values before the first move, so a bad zoom does not leave the camera
// half turned. Unknown fields are refused first, which keeps a misspelt name from passing as a
// view that changed nothing.
AIAppControlResult<void> changeView(ModelViewerAssistantControlling& viewer, const AIControlArguments& arguments) {
  if (const auto known = rejectUnknownFields(arguments, {"yaw", "pitch", "zoom", "wireframe"}); !known) {
    return std::unexpected(known.error());
  }
  const auto yaw = boundedNumberArgument("yaw", arguments, -fullTurn, fullTurn);
  if (!yaw) return std::unexpected(yaw.error());
  const auto pitch = boundedNumberArgument("pitch", arguments, -1.45, 1.45);
  if (!pitch) return std::unexpected(pitch.error());
  const auto zoom = boundedNumberArgument("zoom", arguments, 0.25, 8);
  if (!zoom) return std::unexpected(zoom.error());
  const auto wireframe = optionalBoolArgument("wireframe", arguments);
  if (!wireframe) return std::unexpected(wireframe.error());
  // Relative moves, so the viewer's own wrapping and clamping apply.
  if (*yaw) viewer.rotate(**yaw - viewer.yaw(), 0);
  // The wanted angle becomes a difference: from pitch 0.5 to 1.2 the move is 0.7. The zero leaves
  // the yaw alone.
  if (*pitch) viewer.rotate(0, **pitch - viewer.pitch());
  // Zoom is changed by a factor, not a difference: from 2 to 8 the factor is 4. This relies on the
  // viewer's zoom never being zero.
  if (*zoom) viewer.zoomBy(**zoom / viewer.zoom());
  if (*wireframe) viewer.setWireframe(**wireframe);
  return {};
}

}  // namespace

// Gives no text when the viewer or its assistant controls are absent; callers must test for that
// or have made the same check themselves.
std::optional<QString> modelViewerStatusText(AppModel& model) {
  ModelViewerControlling* viewer = model.modelViewer();
  ModelViewerAssistantControlling* camera = viewer ? viewer->assistantControls() : nullptr;
  if (!camera) return std::nullopt;
  // Empty while no model is loaded, in which case both counts read 0.
  const auto content = camera->content();
  return QStringLiteral("3D Model Viewer: loaded=") + AIAppData::trueFalse(content.has_value()) +
         QStringLiteral(", loading=") + AIAppData::trueFalse(viewer->isLoading()) + QStringLiteral(", vertices=") +
         QString::number(content ? content->vertices : 0) + QStringLiteral(", triangles=") +
         QString::number(content ? content->triangles : 0) + QStringLiteral(".\nView: yaw=") +
         assistantNumberText(camera->yaw()) + QStringLiteral(", pitch=") + assistantNumberText(camera->pitch()) +
         QStringLiteral(", zoom=") + assistantNumberText(camera->zoom()) + QStringLiteral(", wireframe=") +
         AIAppData::trueFalse(camera->wireframe()) +
         QStringLiteral(".\nSupported local files: OBJ, STL, PLY. Neutral mesh finish; no source textures, animation "
                        "or persistent model archive.");
}

AIAppControlResult<QString> controlModelViewer(AppModel& model, const QString& command,
                                               const AIControlArguments& arguments) {
  ModelViewerControlling* viewer = model.modelViewer();
  ModelViewerAssistantControlling* camera = viewer ? viewer->assistantControls() : nullptr;
  // This is the same test the status text makes, which is why the results below can be
  // dereferenced without another check.
  if (!camera) return std::unexpected(controlNotAvailableYet(title(DesktopModule::modelViewer)));
  if (command == QLatin1String("view")) {
    if (const auto changed = changeView(*camera, arguments); !changed) return std::unexpected(changed.error());
    return *modelViewerStatusText(model);
  }
  // View has returned by now, and no other command takes arguments, so any field is refused here.
  if (const auto none = rejectUnknownFields(arguments, {}); !none) return std::unexpected(none.error());
  if (command == QLatin1String("status") || command == QLatin1String("read")) return *modelViewerStatusText(model);
  if (command == QLatin1String("open")) {
    if (viewer->isLoading()) return std::unexpected(alreadyLoading());
    // The answer does not wait for a choice, so it tells the assistant to read the status later.
    viewer->presentOpenPanel();
    return QStringLiteral(
        "The 3D model file chooser is open. The user selects an OBJ, STL or PLY file; read status after loading.");
  }
  if (command == QLatin1String("example")) {
    if (viewer->isLoading()) return std::unexpected(alreadyLoading());
    // The status is taken right after the call, so it may still show the example as loading.
    camera->loadExample();
    return *modelViewerStatusText(model);
  }
  if (command == QLatin1String("clear")) {
    viewer->clear();
    return *modelViewerStatusText(model);
  }
  if (command == QLatin1String("reset_view")) {
    viewer->resetView();
    return *modelViewerStatusText(model);
  }
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unsupported 3D Model Viewer command; use help.")));
}

}  // namespace Orvanta
