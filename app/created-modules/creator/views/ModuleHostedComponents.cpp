/*
 * Supplies the widgets for recipe components that need more than plain drawing. A hosted view is a
 * set of three functions: one gives an identity string, one makes the widget, one brings a made
 * widget up to date. A changed identity stands for a new widget, while ink, text size and the like
 * go through the update. Programs, worlds and crawler controls are defined here, and other kinds
 * come from a registry filled at run time. Where a maker returns null, the fallback may offer a
 * short note instead. Saves run as creator tasks that nobody waits for.
 */
#include "app/created-modules/creator/views/ModuleHostedComponents.h"

#include <QVBoxLayout>

#include <map>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/creator/views/ModuleLineChart.h"
#include "app/created-modules/programs/ModuleProgram.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/created-modules/worlds/ModuleWorldSession.h"
#include "app/created-modules/worlds/views/ModuleCrawlerControls.h"
#include "app/created-modules/worlds/views/ModuleWorldView.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Kind = ModuleComponentKind;

// Made on the first call, so a registration that runs during static initialisation finds the map
// ready.
std::map<Kind, HostedComponentView>& registeredViews() {
  static std::map<Kind, HostedComponentView> views;
  return views;
}

QFont hostedFont(const QWidget* parent, double points, double scale) {
  QFont font = parent ? parent->font() : QFont();
  setLayoutPointSize(font, points * scale);
  return font;
}

// An absent value gives an empty string. The keys of an nlohmann::json object are sorted, so the
// order they were written in does not change the identity.
QString jsonIdentity(const std::optional<nlohmann::json>& value) { return value ? QString::fromStdString(value->dump()) : QString(); }

// The program view's accent: the application's theme where there is one.
QColor programAccent(const HostedComponentContext& context) {
  return context.app ? appThemeColor(*context.app) : context.accent;
}

// The card's ink is its palette's: light ink is the dark wallpaper's.
bool inkIsForDarkWallpaper(const HostedComponentContext& context) { return context.ink.lightnessF() >= 0.5; }

AppFontSize hostedFontSize(const HostedComponentContext& context) {
  if (context.app) return context.app->appFontSize();
  // A draft's form has no application: its font scale is the size's.
  for (const auto size : declaredCases<AppFontSize>())
    if (scale(size) == context.fontScale) return size;
  // Reached when the font scale equals none of the declared sizes exactly.
  return AppFontSize::standard;
}

// Starts the creator's save only for an installed module with the
// application at hand; errors are the creator's to show.
void saveHosted(const HostedComponentContext& context, std::function<QCoro::Task<void>(ModuleCreatorModel&)> change) {
  if (!context.installed() || !context.app) return;
  if (auto* creator = createdModuleCreator(*context.app)) startCreatorOperation(change(*creator));
}

// Gives a runtime to an installed module's full view with a program, and null to drafts and
// compact cards. The cast also gives null for a runtime of another type, so callers must be ready
// for null. The bare pointer does not own the runtime.
ModuleProgramRuntime* creatorProgramRuntime(const HostedComponentContext& c) {
  if (!c.installed() || !c.creator || c.compact || !c.component.program) return nullptr;
  return dynamic_cast<ModuleProgramRuntime*>(c.creator->programRuntime(*c.installedModuleID, *c.component.program).get());
}

// A program drawn as the card is: its ink, contrast and text size.
ModuleProgramViewOptions programLook(const HostedComponentContext& c) {
  ModuleProgramViewOptions look;
  look.accent = programAccent(c);
  look.paletteInk = c.ink;
  look.isForDarkWallpaper = inkIsForDarkWallpaper(c);
  look.contrast = c.contrast;
  look.fontSize = hostedFontSize(c);
  return look;
}

void followCardLook(ModuleProgramView& view, const HostedComponentContext& c) {
  view.setColours(programAccent(c), c.ink, inkIsForDarkWallpaper(c), c.contrast);
  view.setFontSize(hostedFontSize(c));
}

// A saved program is a new program: the next lookup stops the runtime and
// starts a fresh one from the saved values, in a new view.
HostedComponentView programView() {
  // The identity has three forms. With a runtime it is the serial, as in "runtime3", so a fresh
  // runtime brings a new view while edits to the recipe text alone do not. A draft's preview is
  // named by its colours and its program. The rest, compact cards and installed modules without a
  // runtime, use the form, the interactive flag and the program, as in "compact1" followed by the
  // JSON.
  return {
      [](const HostedComponentContext& c) {
        // A program view takes a new ink in place; a draft's preview is made anew.
        if (const auto* runtime = creatorProgramRuntime(c))
          return QStringLiteral("runtime") + QString::number(runtime->serial());
        if (!c.compact && !c.installed())
          return QStringLiteral("preview") + c.ink.name() + programAccent(c).name() + jsonIdentity(c.component.program);
        const QString form = c.compact ? QStringLiteral("compact") : QStringLiteral("installed");
        return form + QString::number(c.interactive) + jsonIdentity(c.component.program);
      },
      [](const HostedComponentContext& c, QWidget* parent) -> QWidget* {
        if (!c.component.program) return nullptr;
        const auto program = decodeModuleProgram(*c.component.program);
        // A program that is missing or cannot be decoded gives no widget.
        if (!program) return nullptr;
        // The same test as in the identity function; the two must agree, or a preview would be
        // kept under the identity of a live view.
        if (!c.compact && !c.installed()) return new ModuleProgramPreview(*program, programLook(c), parent);
        ModuleProgramRuntime* runtime = creatorProgramRuntime(c);
        ModuleProgramViewOptions options = programLook(c);
        options.enabled = c.interactive;
        // The program the runtime runs now: a save takes it as its own.
        options.save = [c = HostedComponentContext(c), id = c.component.id,
                        held = QPointer<ModuleProgramRuntime>(runtime)](const std::vector<double>& values) {
          // A compact card has no runtime, and a replaced runtime clears the pointer; in both
          // cases the values are dropped. The check must precede the read of installedModuleID
          // below, which is certain to be set once a runtime was found.
          if (!held) return;
          saveHosted(c, [moduleID = *c.installedModuleID, id, program = held->program(), values](ModuleCreatorModel& creator) {
            return creator.saveModuleValues(moduleID, id, program, values);
          });
        };
        return new ModuleProgramView(*program, runtime, std::move(options), parent);
      },
      [](const HostedComponentContext& c, QWidget* made) {
        // A preview stays disabled; both follow a new contrast or text size.
        if (auto* preview = qobject_cast<ModuleProgramPreview*>(made)) {
          followCardLook(preview->view(), c);
        } else if (auto* view = qobject_cast<ModuleProgramView*>(made)) {
          // For views named by their runtime the interactive flag is not part of the identity, so
          // it has to be passed on here.
          view->setInteractive(c.interactive);
          followCardLook(*view, c);
        }
      },
  };
}

// The made widget is a holder that owns both the session and the view, so the two go together and
// the update has to search the holder for the view.
HostedComponentView worldView() {
  return {
      // A changed world is a new view with a new session; a new ink or text size is taken in place.
      [](const HostedComponentContext& c) { return jsonIdentity(c.component.world); },
      [](const HostedComponentContext& c, QWidget* parent) -> QWidget* {
        // A compact card gets no world; hostedFallbackNote has the line shown in its place.
        if (!c.component.world || c.compact) return nullptr;
        const auto world = decodeModuleWorld(*c.component.world);
        if (!world) return nullptr;
        auto* holder = new QWidget(parent);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // Each view runs a session of its own, which lives as long as the view.
        const std::int64_t seed = c.app ? c.app->desktopAnimatedWallpaper().terrainSeed : 1;
        auto* session = new ModuleWorldSession(*world, seed, nullptr, holder);
        ModuleWorldViewOptions options;
        // A draft's world is drawn but not playable. The update function repeats this condition,
        // and the two must stay the same or the first update would change what the maker set.
        options.enabled = c.interactive && c.installed();
        options.accent = c.accent;
        options.paletteInk = c.ink;
        options.isForDarkWallpaper = inkIsForDarkWallpaper(c);
        options.fontSize = hostedFontSize(c);
        options.save = [c = HostedComponentContext(c), id = c.component.id](const ModuleWorld& tuned) {
          saveHosted(c, [moduleID = *c.installedModuleID, id, json = encodeJSON(tuned)](ModuleCreatorModel& creator) {
            return creator.saveWorld(moduleID, id, json);
          });
        };
        layout->addWidget(new ModuleWorldView(session, std::move(options), holder));
        return holder;
      },
      [](const HostedComponentContext& c, QWidget* made) {
        if (auto* view = made->findChild<ModuleWorldView*>()) {
          view->setInteractive(c.interactive && c.installed());
          view->setColours(c.accent, c.ink, inkIsForDarkWallpaper(c));
          view->setFontSize(hostedFontSize(c));
        }
      },
  };
}

HostedComponentView crawlerView() {
  return {
      [](const HostedComponentContext& c) {
        // A limit of 12 gives "12installed" or "12note", so both a new limit and an installation
        // lead to a new widget.
        return QString::number(c.component.maximum) +
               (c.installed() && c.app ? QStringLiteral("installed") : QStringLiteral("note"));
      },
      [](const HostedComponentContext& c, QWidget* parent) -> QWidget* {
        if (!c.installed() || !c.app) return nullptr;
        auto* controls =
            new ModuleCrawlerControls(*c.app, *c.installedModuleID, c.component.maximum, hostedFontSize(c), parent);
        controls->setInk(c.ink);
        return controls;
      },
      [](const HostedComponentContext& c, QWidget* made) {
        if (auto* controls = qobject_cast<ModuleCrawlerControls*>(made)) controls->setInk(c.ink);
      },
  };
}

// The conditions mirror those of the makers above: a world has its note when compact, a crawler
// when it is not installed or has no application. A change to one side needs the same change on
// the other, or a component could show nothing. Kinds without a note give null.
QWidget* hostedFallbackNote(const HostedComponentContext& c, QWidget* parent) {
  // Secondary texts are the ink at the preview's secondary strength.
  const QColor secondary = withAlpha(c.ink, moduleSecondaryInkOpacity);
  switch (c.component.kind) {
    case Kind::nativeWorld:
      if (!c.compact || !c.component.world) return nullptr;
      return plainTextLabel(QObject::tr("Native terrain world · expand to play"), hostedFont(parent, 11, c.fontScale),
                            c.ink, parent);
    case Kind::terrainCrawler:
      if (c.installed() && c.app) return nullptr;
      return plainTextLabel(QObject::tr("Native terrain crawler · speed limit ") +
                                localizedRecipeNumber(c.component.maximum) +
                                QObject::tr(" m/s. Install, then choose Start crawler to drive on the background terrain."),
                            hostedFont(parent, 11, c.fontScale), c.ink, parent);
    case Kind::tracker: {
      auto* column = new QWidget(parent);
      auto* layout = new QVBoxLayout(column);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(3);
      // Without tracking data the first line is empty and the note below it still appears.
      layout->addWidget(plainTextLabel(c.component.tracking ? c.component.tracking->query : QString(),
                                       hostedFont(parent, 12, c.fontScale), c.ink, column));
      auto* note = plainTextLabel(QObject::tr("Tracker preview · updates start after installation"),
                                  hostedFont(parent, 10, c.fontScale), secondary, column);
      note->setObjectName(QStringLiteral("trackerInstallationNote"));
      layout->addWidget(note);
      return column;
    }
    default: return nullptr;
  }
}

}  // namespace

// Registering a kind again replaces its earlier view. An entry for a program, world or crawler has
// no effect, since the lookup answers those kinds before it reaches the registry.
void registerHostedComponentView(ModuleComponentKind kind, HostedComponentView view) {
  registeredViews()[kind] = std::move(view);
}

std::optional<HostedComponentView> hostedComponentView(ModuleComponentKind kind) {
  switch (kind) {
    case Kind::interactive: return programView();
    case Kind::nativeWorld: return worldView();
    case Kind::terrainCrawler: return crawlerView();
    case Kind::nativeEngine:
    case Kind::dataExplorer:
    case Kind::tracker:
    case Kind::remoteValue:
    case Kind::backendAction:
    case Kind::audio:
      // The result is a copy, so a later registration does not alter a view already handed out. A
      // kind nobody has registered yet gives nullopt, just like the kinds that are not hosted.
      if (const auto found = registeredViews().find(kind); found != registeredViews().end()) return found->second;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Opaque black at scale 1 gives "#ff000000@1". The alpha is part of the name, so a change in the
// ink's strength alone also counts as a new look.
QString hostedFallbackLook(const HostedComponentContext& context) {
  return context.ink.name(QColor::HexArgb) + QLatin1Char('@') + QString::number(context.fontScale);
}

QWidget* hostedComponentFallback(const HostedComponentContext& c, QWidget* parent) {
  QWidget* note = hostedFallbackNote(c, parent);
  // Notes have no update function. The look they were made in is stored on the widget, so that
  // comparing it with the current one tells whether the note is out of date.
  if (note) note->setProperty("hostedFallbackLook", hostedFallbackLook(c));
  return note;
}

// Joins the kind, address, path and body by line breaks and ends with whether a token is needed; a
// token itself does not enter the string. An empty path still leaves its line, which keeps the
// parts from running together. Without a connection the kind stands alone.
QString connectionViewIdentity(const ModuleRecipe::Component& component) {
  QString identity = rawValueString(component.kind);
  if (const auto& c = component.connection) {
    identity += u'\n' + c->url + u'\n' + c->path + u'\n' + c->body +
                (c->requiresToken ? QStringLiteral("\ntoken") : QStringLiteral("\nopen"));
  }
  return identity;
}

}  // namespace Orvanta
