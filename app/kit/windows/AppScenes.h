#pragma once
// The application's windows: the main group, the temperature history, the
// earthquake map, one documentation window per module kind, and the
// settings window. Each scene's content is made by a factory that the
// subsystem owning that view installs; a scene without one opens nothing.
// Every window's content gets the user's text size and, where the scene
// asks for it, the theme colour as its tint, and follows both as they change.
//
// Owner: the application, for the life of the process; the windows delete
// themselves when closed. Thread: main thread only. Opening fails by
// returning nullptr (unknown identifier, or no content installed).
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/model/settings-store/AppFontScale.h"
#include "app/common/DesktopModule.h"

class QAction;

namespace Orvanta {

class AppModel;
struct TessarineThemeColor;

enum class AppScene { tessarineMain, temperatureHistory, earthquakeMap, moduleDocumentation, settings };

enum class AppSceneKind {
  windowGroup,   // a new window on each open (one per value when it takes one)
  singleWindow,  // at most one window
  settings,      // reached through the settings command, no identifier
};

struct AppSceneDescription {
  AppScene scene;
  AppSceneKind kind;
  const char* identifier;  // empty for the settings scene
  const char* title;       // untranslated; empty for the settings scene
  QSize defaultSize;       // empty: the toolkit's default
  bool takesModule;        // the window presents one DesktopModule
  bool tinted;             // the content's tint is the theme colour
};

// In declaration order.
const std::array<AppSceneDescription, 5>& appSceneDescriptions();
const AppSceneDescription& description(AppScene scene);
std::optional<AppScene> sceneForIdentifier(const QString& identifier);
// The localized title; empty for the settings scene.
QString title(const AppSceneDescription& scene);

// The theme colour as an opaque sRGB colour.
QColor tintColor(const TessarineThemeColor& color);

// The window-content wrapper: the text-size factor and type size as the
// properties "appFontScale" and "dynamicTypeSize", and the application's
// font scaled by that factor for everything inside that sets no font.
void applyingAppFontSize(QWidget& content, AppFontSize size);
// The same by the text size's factor alone (a view that is handed the
// factor), without the type size.
void applyingAppFontScale(QWidget& content, double factor);
// The same for the model's text size, now and at each change of it (the
// content of a panel that is no scene's window).
void followingAppFontSize(QWidget& content, AppModel& model);
// The factor applied to `widget` or its nearest wrapped ancestor.
double appFontScale(const QWidget& widget);

// The open-settings action views reach, as the toolkit's environment would
// give it; it does nothing until the application installs one.
void installOpenSettingsAction(std::function<void()> action);
void openSettingsWindow();
class AppScenes;
// The process's scenes for views that are given none (the status item's
// rows): installed by the lifecycle while they exist, else none.
void installSharedScenes(AppScenes* scenes);
AppScenes* sharedScenes();

// A scene's window: the content, wrapped, under the scene's title.
class AppSceneWindow : public QWidget {
  Q_OBJECT
 public:
  AppSceneWindow(AppModel& model, const AppSceneDescription& scene, std::optional<DesktopModule> module,
                 QWidget* content);
  AppScene scene() const { return scene_; }
  std::optional<DesktopModule> module() const { return module_; }
  QWidget* content() const { return content_; }
  // Whether the theme colour is applied (never for an empty documentation window).
  bool isTinted() const { return tinted_; }
  std::function<void()> onContentAppear;
  // Centred on the main screen as it first shows, at the size its content
  // has taken by then.
  void placeOnMainScreenWhenShown() { placesOnMainScreen_ = true; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyAppearance();
  void centreOnMainScreen();

  bool placesOnMainScreen_ = false;
  // Where it was centred; while it stands there, its content's growth keeps
  // it centred.
  std::optional<QPoint> centredAt_;
  AppModel& model_;
  AppScene scene_;
  std::optional<DesktopModule> module_;
  QWidget* content_;
  bool tinted_;
};

class AppScenes : public QObject {
  Q_OBJECT
 public:
  // Makes the content of a new window; the value is the presented kind for
  // the documentation scene and none elsewhere. Ownership goes to the window.
  using ContentFactory = std::function<QWidget*(AppModel& model, std::optional<DesktopModule> module)>;

  explicit AppScenes(AppModel& model, QObject* parent = nullptr);
  ~AppScenes() override;

  void installContent(AppScene scene, ContentFactory factory);
  bool hasContent(AppScene scene) const;

  // Opens a window of the scene, or brings forward the one that already
  // shows it (single windows; documentation windows of the same kind).
  AppSceneWindow* openWindow(AppScene scene, std::optional<DesktopModule> module = std::nullopt);
  // By identifier; `value` is the presented kind's coded form, and one that
  // names no kind presents none.
  AppSceneWindow* openWindow(const QString& identifier, const std::optional<QString>& value = std::nullopt);
  AppSceneWindow* openSettings();

  // The open windows of a scene, oldest first.
  std::vector<AppSceneWindow*> windows(AppScene scene) const;

  // Runs each time the content of a main-group window appears.
  std::function<void()> onMainContentAppear;
  // Commands every main-group window carries (their shortcuts work there).
  void addMainWindowCommand(QAction* action);

 private:
  AppModel& model_;
  std::map<AppScene, ContentFactory> factories_;
  std::vector<std::pair<AppScene, QPointer<AppSceneWindow>>> windows_;
  std::vector<QPointer<QAction>> mainCommands_;
};

}  // namespace Orvanta
