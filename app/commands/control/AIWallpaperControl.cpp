/*
 * Turns wallpaper commands into a new desktop wallpaper configuration and describes the saved one
 * in words. A command is first worked out on a copy of the current configuration, which gives
 * either a complete result or an error. The model is written only with a complete result, so a
 * refused command changes nothing. The reply is then built by reading the model back after the
 * write.
 */
#include <QStringList>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

AIAppControlError wallpaperInvalid(const QString& text) { return AIAppControlError::invalid(text); }

QString wallpaperNumberText(double value) {
  return QString::fromStdString(KestrelwoodCore::doubleDescription(value));
}

}  // namespace

AIAppControlResult<DesktopAnimatedWallpaperConfiguration> applyWallpaperCommand(
    const QString& command, const AIControlArguments& arguments,
    const DesktopAnimatedWallpaperConfiguration& configuration) {
  // Whatever a command does not set keeps its current value through this copy. That includes a
  // saved scene: configuring another animation leaves it in place, so aiGenerated can be selected
  // again later without a new generate.
  DesktopAnimatedWallpaperConfiguration next = configuration;
  if (command == QLatin1String("generate")) {
    auto scene = AIGeneratedWallpaper::fromArguments(arguments);
    if (!scene) return std::unexpected(wallpaperInvalid(scene.error()));
    // A new scene starts from fixed values, not from the current ones: with speed at 0.3, a
    // generate that names no speed gives 0.45, while a configure that names none passes 0.3 back
    // in.
    auto speed = wallpaperNumberArgument(arguments, "speed", 0.05, 1.0, 0.45);
    if (!speed) return std::unexpected(wallpaperInvalid(speed.error()));
    auto opacity = wallpaperNumberArgument(arguments, "opacity", 0.05, 0.65, 0.65);
    if (!opacity) return std::unexpected(wallpaperInvalid(opacity.error()));
    next.generatedScene = std::move(*scene);
    next.isEnabled = true;
    next.animation = DesktopWallpaperAnimation::aiGenerated;
    next.speed = *speed;
    next.opacity = *opacity;
    return next;
  }
  if (command == QLatin1String("configure")) {
    // The result holds an error when a field outside the list is present, so the negated test is
    // the refusal.
    if (auto unknown = rejectUnknownWallpaperFields(arguments, {"speed", "opacity", "animation"}); !unknown) {
      return std::unexpected(wallpaperInvalid(unknown.error()));
    }
    auto speed = wallpaperNumberArgument(arguments, "speed", 0.05, 1.0, configuration.speed);
    if (!speed) return std::unexpected(wallpaperInvalid(speed.error()));
    auto opacity = wallpaperNumberArgument(arguments, "opacity", 0.05, 0.65, configuration.opacity);
    if (!opacity) return std::unexpected(wallpaperInvalid(opacity.error()));
    next.speed = *speed;
    next.opacity = *opacity;
    if (arguments.is_object() && arguments.contains("animation")) {
      auto name = wallpaperStringArgument(arguments, "animation");
      if (!name) return std::unexpected(wallpaperInvalid(name.error()));
      const auto animation = fromRawValue<DesktopWallpaperAnimation>(*name);
      if (!animation) return std::unexpected(wallpaperInvalid(QStringLiteral("Unknown wallpaper animation")));
      next.animation = *animation;
    }
  } else if (command == QLatin1String("show") || command == QLatin1String("hide")) {
    if (auto unknown = rejectUnknownWallpaperFields(arguments, {}); !unknown) {
      return std::unexpected(wallpaperInvalid(unknown.error()));
    }
    // Show and hide change this flag alone; animation, speed, opacity and scene stay for the next
    // show.
    next.isEnabled = command == QLatin1String("show");
  } else {
    return std::unexpected(wallpaperInvalid(QStringLiteral("Wallpaper supports generate, configure, show, hide")));
  }
  // The check looks at the resulting configuration, not at the arguments, so it also covers a show
  // whose stored animation is aiGenerated while no scene is saved. Generate has returned before
  // this point with its scene already set.
  if (next.animation == DesktopWallpaperAnimation::aiGenerated && !next.generatedScene) {
    return std::unexpected(wallpaperInvalid(QStringLiteral("Generate a wallpaper scene before selecting aiGenerated")));
  }
  return next;
}

AIAppControlResult<QString> performWallpaperCommand(AppModel& model, const QString& command,
                                                    const AIControlArguments& arguments) {
  auto next = applyWallpaperCommand(command, arguments, model.desktopAnimatedWallpaper());
  if (!next) return std::unexpected(next.error());
  // The setter must come before the status text, which reads the model and would otherwise report
  // the old configuration.
  model.setDesktopAnimatedWallpaper(*next);
  return QStringLiteral("Wallpaper saved locally. ") + animatedWallpaperStatusText(model);
}

QString animatedWallpaperStatusText(const AppModel& model) {
  const auto& configuration = model.desktopAnimatedWallpaper();
  return QStringLiteral("Animated wallpaper enabled: ") +
         (configuration.isEnabled ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral("; animation: ") + rawValueString(configuration.animation) + QStringLiteral("; speed: ") +
         wallpaperNumberText(configuration.speed) + QStringLiteral("; opacity: ") +
         wallpaperNumberText(configuration.opacity) + QStringLiteral(".\nSaved generated scene: ") +
         (configuration.generatedScene ? configuration.generatedScene->jsonText() : QStringLiteral("none")) +
         QStringLiteral("\nRendering requires the desktop monitor to be visible; it pauses when occluded, asleep, "
                        "locked, or Reduce Motion is enabled. This is a local procedural wallpaper, not a video file "
                        "or generated photograph.");
}

}  // namespace Orvanta
