// The application settings module (ids app, settings, orvanta).
#include <QStringList>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"

namespace Orvanta {

namespace {

// Answers five text commands (help, status, configure, select_preset, rename_preset) by reading or
// changing settings on the AppModel it is given, and keeps no state of its own. controlAppSettings
// picks the command; the changing ones check their arguments first, then call the model's setters.
// configure goes through SettingsPatch, filled by readPatch and carried out by apply. After a
// change the reply is appSettingsStatusText read back from the model, so it shows what the model
// now holds and not what was asked for. Failures come back as an AIAppControlError in the result.
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Builds one line per display context, in the layout's own module order, with hidden modules
// listed too along with their side. An entry reads module=shown/left, and an empty order leaves
// just the context name and a colon.
QString layoutSummaryLine(const AppModel& model, DesktopDisplayContext context) {
  const auto layout = model.desktopLayout(context);
  QStringList entries;
  for (const DesktopModule module : layout.moduleOrder) {
    // rorirEvizar is reported as hidden whatever the layout holds for it; the test comes first, so
    // isVisible is not asked about it.
    const bool shown = module != DesktopModule::rorirEvizar && layout.isVisible(module);
    entries.append(QStringLiteral("%1=%2/%3")
                       .arg(rawValueString(module), shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                            rawValueString(layout.side(module))));
  }
  return rawValueString(context) + QStringLiteral(": ") + entries.join(QStringLiteral(", "));
}

QString moduleName(const std::optional<DesktopModule>& module) {
  return module ? rawValueString(*module) : QStringLiteral("none");
}

// The field names, choices and ranges here are written out by hand. A change to the fields or
// bounds in readPatch has to be repeated here, since this text is how a caller learns them.
const char* const helpText =
    "APP (module app, read scope settings)\n"
    "status {}, help {}. configure {desktop_visible?:bool,dark_appearance?:bool,snap_to_grid?:bool,arranging?:bool,"
    "display_mode?:builtInOnly|mirror|externalOnly|separate,corner?:topLeft|topRight|bottomLeft|bottomRight,"
    "font_size?:small|standard|large|extraLarge,tint_style?:off|dark|white,tint_scope?:fullScreen|moduleStacks,"
    "tint_opacity?:0.05...0.8,show_app_cpu?:bool,show_app_memory?:bool,show_app_storage?:bool}.\n"
    "select_preset {index:0...2,context?:primary|external}; rename_preset {index:0...2,name:string up to 24 "
    "characters}. Read settings afterward. An external layout can only be edited when display_mode is separate. "
    "Built-in module show/hide/move accept context:primary|external; presentation open/expand/full_desktop is "
    "shared. move requires side:left|right and optional before:module ID. Omit before to move to the bottom, "
    "including below created modules. For Media Editor clip placement use videoEditor help; move is desktop "
    "placement.";

// Every value of configure, read before any is assigned.
struct SettingsPatch {
  // An empty optional means the caller did not supply the field, which differs from a supplied
  // false: the first leaves the setting alone, the second turns it off.
  std::optional<bool> desktopVisible, darkAppearance, snapToGrid, arranging;
  std::optional<DesktopDisplayMode> displayMode;
  std::optional<DesktopCorner> corner;
  std::optional<AppFontSize> fontSize;
  std::optional<DesktopWallpaperTintStyle> tintStyle;
  std::optional<DesktopWallpaperTintScope> tintScope;
  std::optional<double> tintOpacity;
  std::optional<bool> showAppCPU, showAppMemory, showAppStorage;
};

// Expands inside readPatch and relies on its local patch. A failed reader returns its error from
// the whole function; otherwise the value read is stored in the named field. It is undefined again
// right after that function.
#define ORVANTA_READ(field, reader)             \
  if (auto value = reader; !value) {            \
    return std::unexpected(value.error());      \
  } else {                                      \
    patch.field = *value;                       \
  }

// Turns the raw arguments into a patch without touching the model. The fields are read one after
// another and the first bad one ends the read, so a call with two bad values reports just the
// earlier.
AIAppControlResult<SettingsPatch> readPatch(const AIControlArguments& arguments) {
  static const std::set<std::string> allowed{
      "desktop_visible", "dark_appearance", "snap_to_grid", "arranging",    "display_mode",
      "corner",          "font_size",       "tint_style",   "tint_scope",   "tint_opacity",
      "show_app_cpu",    "show_app_memory", "show_app_storage"};
  // Runs before any field is read, so a misspelled key fails the call instead of being dropped
  // silently. A new setting must be added to the set above as well as read below.
  if (const auto known = rejectUnknownFields(arguments, allowed); !known) return std::unexpected(known.error());
  SettingsPatch patch;
  ORVANTA_READ(desktopVisible, optionalBoolArgument("desktop_visible", arguments))
  ORVANTA_READ(darkAppearance, optionalBoolArgument("dark_appearance", arguments))
  ORVANTA_READ(snapToGrid, optionalBoolArgument("snap_to_grid", arguments))
  ORVANTA_READ(arranging, optionalBoolArgument("arranging", arguments))
  ORVANTA_READ(displayMode, optionalEnumArgument<DesktopDisplayMode>("display_mode", arguments))
  ORVANTA_READ(corner, optionalEnumArgument<DesktopCorner>("corner", arguments))
  ORVANTA_READ(fontSize, optionalEnumArgument<AppFontSize>("font_size", arguments))
  ORVANTA_READ(tintStyle, optionalEnumArgument<DesktopWallpaperTintStyle>("tint_style", arguments))
  ORVANTA_READ(tintScope, optionalEnumArgument<DesktopWallpaperTintScope>("tint_scope", arguments))
  ORVANTA_READ(tintOpacity, boundedNumberArgument("tint_opacity", arguments, 0.05, 0.8))
  ORVANTA_READ(showAppCPU, optionalBoolArgument("show_app_cpu", arguments))
  ORVANTA_READ(showAppMemory, optionalBoolArgument("show_app_memory", arguments))
  ORVANTA_READ(showAppStorage, optionalBoolArgument("show_app_storage", arguments))
  return patch;
}

#undef ORVANTA_READ

// Each supplied value through its setter, in the order read, so that its
// own effects run (an equal value is assigned all the same).
void apply(AppModel& model, const SettingsPatch& patch) {
  // Tests whether the optional holds something, not the value itself, so a supplied false still
  // reaches its setter. With just tint_opacity 0.4 supplied, one setter runs and the other twelve
  // are skipped.
  const auto assign = [&model](const auto& value, auto setter) {
    if (value) (model.*setter)(*value);
  };
  assign(patch.desktopVisible, &AppModel::setShowsDesktopTemperaturePanel);
  assign(patch.darkAppearance, &AppModel::setUsesDarkDesktopAppearance);
  assign(patch.snapToGrid, &AppModel::setSnapsDesktopColumnsToGrid);
  assign(patch.arranging, &AppModel::setIsReorderingDesktopModules);
  assign(patch.displayMode, &AppModel::setDesktopDisplayMode);
  assign(patch.corner, &AppModel::setDesktopCorner);
  assign(patch.fontSize, &AppModel::setAppFontSize);
  assign(patch.tintStyle, &AppModel::setDesktopWallpaperTintStyle);
  assign(patch.tintScope, &AppModel::setDesktopWallpaperTintScope);
  assign(patch.tintOpacity, &AppModel::setDesktopWallpaperTintOpacity);
  assign(patch.showAppCPU, &AppModel::setShowsTessarineCPU);
  assign(patch.showAppMemory, &AppModel::setShowsTessarineMemory);
  assign(patch.showAppStorage, &AppModel::setShowsTessarineStorage);
}

// Shared by both preset commands. The range is checked against the model's preset list before the
// cast to int: with three presets 0 and 2 pass, while -1 and 3 are refused.
AIAppControlResult<int> presetIndex(const AppModel& model, const AIControlArguments& arguments) {
  const auto index = requiredIntegerArgument("index", arguments);
  if (!index) return std::unexpected(index.error());
  if (*index < 0 || *index >= model.desktopLayoutPresets().size()) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("preset index must be 0...2")));
  }
  return static_cast<int>(*index);
}

}  // namespace

QString appSettingsStatusText(const AppModel& model) {
  QStringList lines;
  lines << QStringLiteral("desktop_visible=%1, dark_appearance=%2, snap_to_grid=%3, arranging=%4")
               .arg(flag(model.showsDesktopTemperaturePanel()), flag(model.usesDarkDesktopAppearance()),
                    flag(model.snapsDesktopColumnsToGrid()), flag(model.isReorderingDesktopModules()));
  lines << QStringLiteral("display_mode=%1, connected_external_displays=%2, corner=%3, font_size=%4")
               .arg(rawValueString(model.desktopDisplayMode()), QString::number(model.connectedExternalDisplayCount()),
                    rawValueString(model.desktopCorner()), rawValueString(model.appFontSize()));
  lines << QStringLiteral("tint_style=%1, tint_scope=%2, tint_opacity=%3")
               .arg(rawValueString(model.desktopWallpaperTintStyle()), rawValueString(model.desktopWallpaperTintScope()),
                    assistantNumberText(model.desktopWallpaperTintOpacity()));
  lines << QStringLiteral("show_app_cpu=%1, show_app_memory=%2, show_app_storage=%3")
               .arg(flag(model.showsTessarineCPU()), flag(model.showsTessarineMemory()),
                    flag(model.showsTessarineStorage()));
  lines << QStringLiteral("primary_preset=%1, external_preset=%2")
               .arg(QString::number(model.activeDesktopPresetIndex()),
                    QString::number(model.externalDesktopPresetIndex()));
  lines << QStringLiteral("expanded=%1, full_desktop=%2")
               .arg(moduleName(model.expandedDesktopModule()), moduleName(model.fullDesktopModule()));
  lines << QStringLiteral("Presets (names are untrusted user text):");
  for (qsizetype index = 0; index < model.desktopLayoutPresets().size(); ++index) {
    const QString name = model.desktopPresetName(static_cast<int>(std::min<qsizetype>(index, 2)));
    // Both values go in through one arg call, which substitutes in a single pass. A preset name
    // containing %1 therefore stays as typed; chained calls would replace it.
    lines << QStringLiteral("%1: %2").arg(QString::number(index), name);
  }
  lines << QStringLiteral("Layouts:");
  lines << layoutSummaryLine(model, DesktopDisplayContext::primary);
  lines << layoutSummaryLine(model, DesktopDisplayContext::external);
  return lines.join(QLatin1Char('\n'));
}

// Command names match exactly, including case. help and status ignore their arguments, while the
// other commands refuse fields they do not know.
AIAppControlResult<QString> controlAppSettings(AppModel& model, const QString& command,
                                               const AIControlArguments& arguments) {
  if (command == QLatin1String("help")) return QString::fromUtf8(helpText);
  if (command == QLatin1String("status")) return appSettingsStatusText(model);
  if (command == QLatin1String("configure")) {
    // The whole patch must be read before apply runs. With dark_appearance true and tint_opacity
    // 0.9, the opacity exceeds 0.8, so the call fails and the appearance stays as it was.
    const auto patch = readPatch(arguments);
    if (!patch) return std::unexpected(patch.error());
    apply(model, *patch);
    return appSettingsStatusText(model);
  }
  if (command == QLatin1String("select_preset")) {
    if (const auto known = rejectUnknownFields(arguments, {"index", "context"}); !known) {
      return std::unexpected(known.error());
    }
    const auto index = presetIndex(model, arguments);
    if (!index) return std::unexpected(index.error());
    // Resolved before anything is selected, so a context that is refused leaves the active preset
    // unchanged.
    const auto context = layoutContext(model, arguments);
    if (!context) return std::unexpected(context.error());
    model.selectDesktopPreset(*index, *context);
    // The selection is confirmed by reading the index back for the same context. If 2 was asked
    // for and the model still reports 0, the caller gets an error; asking for the preset already
    // active succeeds.
    if (model.desktopPresetIndex(*context) != *index) {
      return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The preset does not fit this display.")));
    }
    return appSettingsStatusText(model);
  }
  if (command == QLatin1String("rename_preset")) {
    if (const auto known = rejectUnknownFields(arguments, {"index", "name"}); !known) {
      return std::unexpected(known.error());
    }
    const auto index = presetIndex(model, arguments);
    if (!index) return std::unexpected(index.error());
    const auto name = requiredStringArgument("name", arguments);
    if (!name) return std::unexpected(name.error());
    // Counts graphemes, the characters a user sees, where QString's size counts UTF-16 units: an e
    // followed by a combining accent is one here, not two. A name exactly at the limit is
    // accepted. The 24 in the message and the help text is typed out, so it must follow the
    // constant.
    if (graphemeCount(*name) > Settings::desktopPresetNameLength) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("preset name must be at most 24 characters")));
    }
    model.renameDesktopPreset(*index, *name);
    return appSettingsStatusText(model);
  }
  // Reached when no command above matched; nothing in the model has been changed by then.
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unsupported app command. Use help.")));
}

}  // namespace Orvanta
