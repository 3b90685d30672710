/*
 * Describes the application's kinds of window and opens, reuses, styles and places them. AppScenes
 * holds one content factory for a scene and weak references to the open windows; openWindow either
 * brings back a matching window or builds content and wraps it in an AppSceneWindow. That window
 * follows the model's text size and theme colour through signals and stores the scale as a
 * property, which appFontScale finds by walking up the parents. A scene's factory must be
 * installed before the scene can open.
 */
#include "app/kit/windows/AppScenes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/kit/hover/ControlHover.h"
#include "app/model/AppModel.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

constexpr const char* scaleProperty = "appFontScale";
constexpr const char* typeSizeProperty = "dynamicTypeSize";

// description() indexes this table by the enum's value, so each row must stand at the position of
// its AppScene. The settings row has no identifier, title or size; the code below handles each of
// those gaps. Titles are only marked for translation here and translated in title().
constexpr std::array<AppSceneDescription, 5> descriptions{{
    {AppScene::tessarineMain, AppSceneKind::windowGroup, "tessarine-main", QT_TRANSLATE_NOOP("Orvanta::AppScenes", "Orvanta"),
     QSize(390, 560), false, false},
    {AppScene::temperatureHistory, AppSceneKind::singleWindow, "temperature-history",
     QT_TRANSLATE_NOOP("Orvanta::AppScenes", "Temperature History"), QSize(980, 680), false, true},
    {AppScene::earthquakeMap, AppSceneKind::singleWindow, "earthquake-map",
     QT_TRANSLATE_NOOP("Orvanta::AppScenes", "Earthquake Map"), QSize(640, 500), false, true},
    {AppScene::moduleDocumentation, AppSceneKind::windowGroup, "module-documentation",
     QT_TRANSLATE_NOOP("Orvanta::AppScenes", "Module Documentation"), QSize(760, 720), true, true},
    {AppScene::settings, AppSceneKind::settings, "", "", QSize(), false, false},
}};

// A local static is built on first use, so installing the action does not depend on the order in
// which globals are initialised.
std::function<void()>& openSettingsAction() {
  static std::function<void()> action;
  return action;
}

// clamp would pass NaN through, so anything not finite becomes 0 first; 1.2 becomes 1.
double component(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

// The windows' buttons of the platform style take the hover look as each is
// first polished, so that pages built later take it too. A button that
// brings its own colours (a style sheet, a label colour) keeps them.
class SceneButtonHover final : public QObject {
 public:
  // Each scene window calls this, but one filter on the application already sees the events of all
  // its widgets, so later calls return early.
  static void install() {
    static SceneButtonHover* filter = nullptr;
    if (filter || !qApp) return;
    filter = new SceneButtonHover(qApp);
    qApp->installEventFilter(filter);
  }

  // Returns false on every path, so the button still receives its polish event.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Polish) return false;
    auto* button = qobject_cast<QPushButton*>(object);
    if (!button || button->property(givenProperty).isValid() || !qobject_cast<AppSceneWindow*>(button->window()))
      return false;
    // Marked before the colour check, so a button is judged once even if polished again. A button
    // outside a scene window is left unmarked and can still be taken up later.
    button->setProperty(givenProperty, true);
    if (!button->styleSheet().isEmpty() || ownsLabelColour(*button)) return false;
    giveHoverLook(*button);
    return false;
  }

 private:
  using QObject::QObject;
  static constexpr const char* givenProperty = "sceneButtonHoverGiven";

  static bool ownsLabelColour(const QWidget& button) {
    const auto mask = button.palette().resolveMask();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      // The mask has one bit for each role within each colour group. Active is group 0 and
      // ButtonText is role 8, so that pair is bit 8; a set bit means the colour was given
      // explicitly.
      const auto bit = static_cast<int>(group) * static_cast<int>(QPalette::NColorRoles) + QPalette::ButtonText;
      if (mask & (QPalette::ResolveMask(1) << bit)) return true;
    }
    return false;
  }
};

}  // namespace

const std::array<AppSceneDescription, 5>& appSceneDescriptions() { return descriptions; }

const AppSceneDescription& description(AppScene scene) {
  return descriptions[static_cast<std::size_t>(scene)];
}

std::optional<AppScene> sceneForIdentifier(const QString& identifier) {
  // The settings row's identifier is empty, so an empty string would otherwise match it.
  if (identifier.isEmpty()) return std::nullopt;
  for (const auto& scene : descriptions) {
    if (identifier == QLatin1String(scene.identifier)) return scene.scene;
  }
  return std::nullopt;
}

QString title(const AppSceneDescription& scene) {
  if (*scene.title == '\0') return {};
  return QCoreApplication::translate("Orvanta::AppScenes", scene.title);
}

QColor tintColor(const TessarineThemeColor& color) {
  // Stored components are not clamped; the display colour has to be.
  return QColor::fromRgbF(static_cast<float>(component(color.red)), static_cast<float>(component(color.green)),
                          static_cast<float>(component(color.blue)), 1.0F);
}

void applyingAppFontSize(QWidget& content, AppFontSize size) {
  content.setProperty(typeSizeProperty, static_cast<int>(dynamicTypeSize(size)));
  applyingAppFontScale(content, scale(size));
}

void applyingAppFontScale(QWidget& content, double factor) {
  content.setProperty(scaleProperty, factor);
  // Starts from the application font, not the content's, so that changes do not compound: a 10
  // point body goes to 12 at 1.2 and back to 10 at 1.0. A font set in pixels keeps its size.
  QFont font = QApplication::font();
  // The body text times the factor; the styles below go by it.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * factor);
  content.setFont(font);
  followRelativeTextSizes(content, font.pointSizeF());
}

void followingAppFontSize(QWidget& content, AppModel& model) {
  applyingAppFontSize(content, model.appFontSize());
  // With the content as context, the connection ends when the content is destroyed, and the
  // captured reference is not used after that.
  QObject::connect(&model, &AppModel::appFontSizeChanged, &content,
                   [&content, &model] { applyingAppFontSize(content, model.appFontSize()); });
}

// The nearest scale wins, starting with the widget itself. A widget not yet placed under a scaled
// parent gets the default, so ask after parenting.
double appFontScale(const QWidget& widget) {
  for (const QWidget* current = &widget; current; current = current->parentWidget()) {
    if (const QVariant value = current->property(scaleProperty); value.isValid()) return value.toDouble();
  }
  return AppFontScaleKey::defaultValue;
}

void installOpenSettingsAction(std::function<void()> action) { openSettingsAction() = std::move(action); }

void openSettingsWindow() {
  if (const auto& action = openSettingsAction()) action();
}

namespace {
// The pointer clears itself when the scenes are destroyed, so sharedScenes() then returns null.
QPointer<AppScenes>& sharedScenesSlot() {
  static QPointer<AppScenes> scenes;
  return scenes;
}
}  // namespace

void installSharedScenes(AppScenes* scenes) { sharedScenesSlot() = scenes; }

AppScenes* sharedScenes() { return sharedScenesSlot().data(); }

AppSceneWindow::AppSceneWindow(AppModel& model, const AppSceneDescription& scene, std::optional<DesktopModule> module,
                               QWidget* content)
    : QWidget(nullptr, Qt::Window),
      model_(model),
      scene_(scene.scene),
      module_(module),
      content_(content),
      // An empty documentation window carries no tint.
      tinted_(scene.tinted && (!scene.takesModule || module.has_value())) {
  // Closing destroys the window, which is why AppScenes checks its references for null before
  // using them.
  setAttribute(Qt::WA_DeleteOnClose);
  SceneButtonHover::install();
  const QString identifier = QLatin1String(scene.identifier);
  setObjectName(identifier.isEmpty() ? QStringLiteral("settings") : identifier);
  setWindowTitle(scene.scene == AppScene::settings ? tr("Settings") : title(scene));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content_) layout->addWidget(content_);
  // The main window's size follows its content's limits.
  if (scene.scene == AppScene::tessarineMain) layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  if (scene.defaultSize.isValid()) resize(scene.defaultSize);
  connect(&model, &AppModel::appFontSizeChanged, this, &AppSceneWindow::applyAppearance);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &AppSceneWindow::applyAppearance);
  // The signals report only changes, so the current values are applied once by hand.
  applyAppearance();
}

void AppSceneWindow::applyAppearance() {
  applyingAppFontSize(*this, model_.appFontSize());
  if (tinted_) {
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, tintColor(model_.tessarineThemeColor()));
    setPalette(colours);
  }
}

void AppSceneWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore from minimized, and does
  // not count as the content appearing.
  if (!event->spontaneous() && onContentAppear) onContentAppear();
  // Before the window is mapped, at the size its content has taken by now.
  if (std::exchange(placesOnMainScreen_, false)) {
    // Applies the layout's pending size limits first; centring would otherwise use a size about to
    // change.
    if (QLayout* box = layout()) box->activate();
    centreOnMainScreen();
  }
}

void AppSceneWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Content whose limits moved past the window's height after it showed (the
  // menu's sections fill in as the model connects) moves it off centre; a
  // size the user dragged to is at neither limit, or the window moved.
  const int grown = event->size().height() - event->oldSize().height();
  // Growing from 560 to 700 with a minimum height of 700 counts as following the content; a drag
  // to 650 between the limits does not. centredAt_ is empty until the first placement, so windows
  // that were not centred are left alone.
  const bool followedContent =
      (grown > 0 && height() == minimumHeight()) || (grown < 0 && height() == maximumHeight());
  if (centredAt_ && geometry().topLeft() == *centredAt_ && followedContent) centreOnMainScreen();
}

// Centred on the main screen, where a new window is looked for: clear of the
// desktop's columns at its edges. Without a window manager nothing else would
// place it, and the toolkit's corner lies over the left column.
void AppSceneWindow::centreOnMainScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The content's rectangle: a window manager's frame goes round it.
  QRect area(QPoint(), size());
  // moveCenter keeps the size: 390 by 560 on an available area of 1920 by 1080 at the origin lands
  // at 765, 260.
  area.moveCenter(screen->availableGeometry().center());
  setGeometry(area);
  centredAt_ = area.topLeft();
}

AppScenes::AppScenes(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

AppScenes::~AppScenes() {
  // The windows have no parent, so they are deleted here; for one already closed the pointer is
  // null and delete does nothing.
  for (auto& [scene, window] : windows_) delete window.data();
}

// An empty factory withdraws the scene, after which openWindow returns null for it.
void AppScenes::installContent(AppScene scene, ContentFactory factory) {
  if (factory) {
    factories_[scene] = std::move(factory);
  } else {
    factories_.erase(scene);
  }
}

bool AppScenes::hasContent(AppScene scene) const { return factories_.contains(scene); }

std::vector<AppSceneWindow*> AppScenes::windows(AppScene scene) const {
  std::vector<AppSceneWindow*> open;
  for (const auto& [kind, window] : windows_) {
    // Closed windows leave null entries until the next openWindow clears them out.
    if (kind == scene && window) open.push_back(window.data());
  }
  return open;
}

AppSceneWindow* AppScenes::openWindow(AppScene scene, std::optional<DesktopModule> module) {
  const auto found = factories_.find(scene);
  if (found == factories_.end()) return nullptr;
  const auto& described = description(scene);
  // A stray module would make the comparison below miss the scene's open window and open a second
  // one.
  if (!described.takesModule) module.reset();
  std::erase_if(windows_, [](const auto& entry) { return entry.second.isNull(); });

  // A plain window group, such as the main window, opens a new window each time. Single windows
  // and settings are reused, and documentation is reused for the same module; two absent modules
  // compare equal, so the empty documentation window is reused too.
  const bool reuses = described.kind != AppSceneKind::windowGroup || described.takesModule;
  if (reuses) {
    for (auto* window : windows(scene)) {
      if (window->module() != module) continue;
      // A minimized window comes back first: raising it alone shows nothing.
      if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      window->show();
      window->raise();
      window->activateWindow();
      return window;
    }
  }

  // Documentation without a kind shows an empty window.
  QWidget* content = described.takesModule && !module ? new QWidget() : found->second(model_, module);
  auto* window = new AppSceneWindow(model_, described, module, content);
  if (scene == AppScene::tessarineMain) {
    // Set before show() below, which runs showEvent. The outer callback is read when the window
    // appears, so it may be installed or replaced until then.
    window->onContentAppear = [this] {
      if (onMainContentAppear) onMainContentAppear();
    };
    for (const auto& action : mainCommands_) {
      if (action) window->addAction(action);
    }
    window->placeOnMainScreenWhenShown();
  }
  // Recorded before show(), so that code run by the appear callback already finds the window in
  // windows().
  windows_.emplace_back(scene, window);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

// An unknown identifier opens nothing. Settings cannot be reached this way, as its identifier is
// empty; openSettings is its way in.
AppSceneWindow* AppScenes::openWindow(const QString& identifier, const std::optional<QString>& value) {
  const auto scene = sceneForIdentifier(identifier);
  if (!scene) return nullptr;
  std::optional<DesktopModule> module;
  if (value) module = fromRawValue<DesktopModule>(*value);
  return openWindow(*scene, module);
}

AppSceneWindow* AppScenes::openSettings() { return openWindow(AppScene::settings); }

void AppScenes::addMainWindowCommand(QAction* action) {
  // Kept for main windows opened later; the loop below covers those already open.
  mainCommands_.emplace_back(action);
  for (auto* window : windows(AppScene::tessarineMain)) window->addAction(action);
}

}  // namespace Orvanta
