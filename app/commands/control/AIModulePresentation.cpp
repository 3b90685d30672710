// The ten presentation commands every built-in module understands.
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Every name listed here needs its own branch in controlModulePresentation, except "move", which
// is handled by the final else. A name added to this list alone would be carried out as a move and
// fail for lack of a "side" argument.
bool isPresentationCommand(const QString& command) {
  for (const char* name : {"show", "hide", "launch", "open", "expand", "expanded", "compact", "full_desktop",
                           "fullscreen", "move"}) {
    if (command == QLatin1String(name)) return true;
  }
  return false;
}

// With no validator installed, every layout counts as fitting, so the overflow test in the move
// branch can never refuse anything. The validator is given a sanitized copy, not the layout as
// passed.
bool fits(const AppModel& model, const DesktopLayoutPreset& layout, DesktopDisplayContext context) {
  return !model.desktopLayoutFitValidator || model.desktopLayoutFitValidator(layout.sanitized(), context);
}

// Any number of modules may be visible at once, so showing asks for no
// room: a column that already overflows scrolls. The model refuses only a
// module that is never shown on the dashboard.
AIAppControlResult<void> show(AppModel& model, DesktopModule module, DesktopDisplayContext context) {
  if (!model.setModule(module, true, context)) {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The dashboard has no room to show %1.").arg(title(module))));
  }
  // Sent only once setModule has accepted the change, so a refused module is never asked to be
  // revealed.
  emit model.desktopModuleRevealRequested(module);
  return {};
}

QString presentationLine(const AppModel& model, DesktopModule module, DesktopDisplayContext context) {
  const auto layout = model.desktopLayout(context);
  // The module excluded here is reported as hidden whatever the layout says about it.
  const bool visible = module != DesktopModule::rorirEvizar && layout.isVisible(module);
  const QString side = layout.side(module) == DesktopSide::left ? QStringLiteral("left") : QStringLiteral("right");
  QString presentation = QStringLiteral("compact");
  // Full desktop is tested before expansion, so a module in both states is reported by the full
  // desktop wording.
  if (model.fullDesktopModule() == module) {
    presentation = QStringLiteral("rado redozuz");
  } else if (model.isModuleExpanded(module)) {
    presentation = QStringLiteral("expanded");
  }
  // The multi-argument arg() replaces all markers in one pass, so a title that itself contains
  // "%2" is not filled in by a later argument.
  return QStringLiteral("%1: %2, %3, %4.")
      .arg(title(module), visible ? QStringLiteral("visible") : QStringLiteral("hidden"), side, presentation);
}

}  // namespace

// Has three outcomes: an empty optional when the command is not a presentation command and remains
// for the caller to handle, an error when it is one but was refused, and otherwise the line
// describing the module's resulting state.
AIAppControlResult<std::optional<QString>> controlModulePresentation(AppModel& model, DesktopModule module,
                                                                     const QString& command,
                                                                     const AIControlArguments& arguments) {
  if (!isPresentationCommand(command)) return std::optional<QString>{};
  const auto context = layoutContext(model, arguments);
  if (!context) return std::unexpected(context.error());
  // Only visibility and column placement are kept per display context. For example, "hide" with
  // the external context goes ahead, while "expand" with the same context is refused before
  // anything changes.
  const bool shared = command != QLatin1String("show") && command != QLatin1String("hide") &&
                      command != QLatin1String("move");
  if (*context == DesktopDisplayContext::external && shared) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("Presentation is shared; omit context for window controls")));
  }
  const auto is = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (command == QLatin1String(name)) return true;
    }
    return false;
  };
  if (is({"show"})) {
    if (const auto shown = show(model, module, *context); !shown) return std::unexpected(shown.error());
  } else if (is({"hide"})) {
    model.setModule(module, false, *context);
  } else if (is({"launch"})) {
    model.openModuleFromMenu(module);
  } else if (is({"open", "expand", "expanded"})) {
    // Showing comes first, so a refusal returns with the expansion and full desktop state still
    // untouched.
    if (const auto shown = show(model, module, *context); !shown) return std::unexpected(shown.error());
    // Only this module's own full desktop is left here; without that step presentationLine would
    // go on reporting full desktop instead of expanded.
    if (model.fullDesktopModule() == module) model.exitFullDesktop();
    // Every other module collapses, a detached chat docking with them.
    model.expandModule(module, false);
  } else if (is({"compact"})) {
    model.collapseModule(module);
    if (model.fullDesktopModule() == module) model.exitFullDesktop();
  } else if (is({"full_desktop", "fullscreen"})) {
    if (const auto shown = show(model, module, *context); !shown) return std::unexpected(shown.error());
    model.showFullDesktop(module);
  } else {
    // Only "move" reaches this branch. Side and "before" are both checked before the model is
    // touched, so a bad argument leaves the layout as it was.
    const auto sideText = requiredStringArgument("side", arguments);
    if (!sideText) return std::unexpected(sideText.error());
    const QString sideKey = normalizedControlName(*sideText);
    if (sideKey != QLatin1String("left") && sideKey != QLatin1String("right")) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("side must be left or right")));
    }
    const DesktopSide side = sideKey == QLatin1String("left") ? DesktopSide::left : DesktopSide::right;
    const auto beforeText = optionalStringArgument("before", arguments);
    if (!beforeText) return std::unexpected(beforeText.error());
    std::optional<DesktopModule> before;
    if (*beforeText) {
      const auto resolved = resolveControlModule(**beforeText);
      if (!resolved) return std::unexpected(resolved.error());
      before = *resolved;
    }
    // The move is tried on a copy first, with the same module, target and side that moveModule
    // receives later.
    const auto current = model.desktopLayout(*context);
    auto layout = current;
    layout.move(module, before, side);
    // Columns that already overflow scroll: only a move that makes a fitting
    // desktop overflow is refused.
    const bool overflows = !fits(model, layout, *context) && fits(model, current, *context);
    // Short-circuiting matters: moveModule changes the real layout, so it runs only when the trial
    // copy has passed. Its own refusal gives the same error.
    if (overflows || !model.moveModule(module, before, side, *context)) {
      return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("The module could not be moved because the target layout does not fit.")));
    }
  }
  // Read back from the model after the change, so the reply describes the state reached rather
  // than the one requested.
  return std::optional<QString>{presentationLine(model, module, *context)};
}

}  // namespace Orvanta
