/*
 * Builds the widget for a module kind from makers registered beforehand, and carries what a view
 * and the card around it tell each other. The makers live in function-local statics shared by the
 * whole process and are looked up when a widget is built, so a maker registered later does not
 * change widgets already made. Titles, accessories and flags travel as dynamic properties on the
 * view, which lets any QWidget carry them without a common base class. Content heights go the
 * other way, up the parent chain to the nearest ancestor that holds a keeper.
 */
#include "app/kit/module-views/ModuleViewFactory.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/module-views/WeatherWorkspaceRow.h"

namespace Orvanta {

// The notepad's height is returned as it comes, without the layout scale applied to the others. A
// module with no estimate gets 0.
double moduleViewHeight(const AppModel& model, DesktopModule module) {
  if (module == DesktopModule::notepad) return desktopNoteSectionHeight(model);
  return desktopModuleEstimatedHeight(model, module).value_or(0) * desktopLayoutScale(model.appFontSize());
}

namespace {
std::map<DesktopModule, ModuleViewMaker>& installedViews() {
  // Built on the first call, so a registration works however early it runs.
  static std::map<DesktopModule, ModuleViewMaker> views;
  return views;
}
}  // namespace

// Stored as a QObject pointer because the getter reads that exact type back. The property neither
// owns the accessory nor notices its deletion, so pass null here before reading again once the
// accessory is gone.
void setModuleTitleAccessory(QWidget* view, QWidget* accessory) {
  if (view) view->setProperty("moduleTitleAccessory", QVariant::fromValue(static_cast<QObject*>(accessory)));
}

QWidget* moduleTitleAccessory(const QWidget* view) {
  // An unset property yields a null QObject pointer, and the cast passes null through.
  return view ? qobject_cast<QWidget*>(view->property("moduleTitleAccessory").value<QObject*>()) : nullptr;
}

void setModuleTitleLeadingAccessory(QWidget* view, QWidget* accessory) {
  if (view) view->setProperty("moduleTitleLeadingAccessory", QVariant::fromValue(static_cast<QObject*>(accessory)));
}

QWidget* moduleTitleLeadingAccessory(const QWidget* view) {
  return view ? qobject_cast<QWidget*>(view->property("moduleTitleLeadingAccessory").value<QObject*>()) : nullptr;
}

void setExpandedTitleAccessory(QWidget* view, QWidget* accessory) {
  if (view) view->setProperty("expandedTitleAccessory", QVariant::fromValue(static_cast<QObject*>(accessory)));
}

QWidget* expandedTitleAccessory(const QWidget* view) {
  return view ? qobject_cast<QWidget*>(view->property("expandedTitleAccessory").value<QObject*>()) : nullptr;
}

void setModuleTitleAccessoryHoldsPresentation(QWidget* view) {
  if (view) view->setProperty("moduleTitleAccessoryHoldsPresentation", true);
}

void setModuleTitleAccessoryHoldsFullDesktop(QWidget* view) {
  if (view) view->setProperty("moduleTitleAccessoryHoldsFullDesktop", true);
}

bool moduleTitleAccessoryHoldsFullDesktop(const QWidget* view) {
  return view && view->property("moduleTitleAccessoryHoldsFullDesktop").toBool();
}

bool moduleTitleAccessoryHoldsPresentation(const QWidget* view) {
  return view && view->property("moduleTitleAccessoryHoldsPresentation").toBool();
}

namespace {

constexpr char heightKeeperName[] = "expandedContentHeightKeeper";

class ExpandedContentHeightKeeper final : public QObject {
 public:
  ExpandedContentHeightKeeper(QWidget& holder, std::function<void(double)> keep)
      : QObject(&holder), keep_(std::move(keep)) {
    setObjectName(QLatin1String(heightKeeperName));
  }
  void keep(double height) const {
    if (keep_) keep_(height);
  }

 private:
  std::function<void(double)> keep_;
};

}  // namespace

// The search starts at the parent, so a keeper on the view itself is not used. Only direct
// children of each ancestor are checked; a deeper search could pick up the keeper of a holder
// elsewhere in that ancestor's tree.
bool reportExpandedContentHeight(const QWidget& view, double height) {
  for (const QWidget* up = view.parentWidget(); up; up = up->parentWidget()) {
    if (auto* keeper = up->findChild<QObject*>(QLatin1String(heightKeeperName), Qt::FindDirectChildrenOnly)) {
      // Found by its name: it has no meta-object of its own.
      static_cast<ExpandedContentHeightKeeper*>(keeper)->keep(height);
      return true;
    }
  }
  return false;
}

void keepExpandedContentHeights(QWidget& holder, std::function<void(double)> keep) {
  // The old keeper goes first, since a lookup by name could otherwise still find it. For that
  // reason `keep` must not call this for its own holder: it would destroy the function while it
  // runs.
  delete holder.findChild<QObject*>(QLatin1String(heightKeeperName), Qt::FindDirectChildrenOnly);
  new ExpandedContentHeightKeeper(holder, std::move(keep));
}

void setModuleTitleWholeBeforeAccessory(QWidget* view) {
  if (view) view->setProperty("moduleTitleWholeBeforeAccessory", true);
}

bool moduleTitleWholeBeforeAccessory(const QWidget* view) {
  return view && view->property("moduleTitleWholeBeforeAccessory").toBool();
}

void setModuleTitleMinimumScale(QWidget* view, double scale) {
  if (view) view->setProperty("moduleTitleMinimumScale", scale);
}

// An unset share gives nullopt, so a caller can tell it from a stored number. The range is not
// checked here.
std::optional<double> moduleTitleMinimumScale(const QWidget* view) {
  const QVariant scale = view ? view->property("moduleTitleMinimumScale") : QVariant();
  if (!scale.isValid()) return std::nullopt;
  return scale.toDouble();
}

void setModuleViewHidesTitleRow(QWidget* view, bool hides) {
  // An unset property reads as false, so a first call with false writes nothing and a watcher gets
  // no change event.
  if (view && moduleViewHidesTitleRow(view) != hides) view->setProperty(moduleViewHidesTitleRowProperty, hides);
}

bool moduleViewHidesTitleRow(const QWidget* view) {
  return view && view->property(moduleViewHidesTitleRowProperty).toBool();
}

void setModuleViewHeading(QWidget* view, const ModuleHeading& heading) {
  if (!view) return;
  // One property, so that a watcher sees the title and the symbol change together.
  view->setProperty(moduleViewHeadingProperty, QStringList{heading.title, heading.systemImage.value_or(QString())});
}

std::optional<ModuleHeading> moduleViewHeading(const QWidget* view) {
  const QStringList parts = view ? view->property(moduleViewHeadingProperty).toStringList() : QStringList();
  // A stored heading has exactly two parts, while an unset property gives an empty list. A missing
  // symbol is stored as an empty string and comes back as nullopt.
  if (parts.size() != 2) return std::nullopt;
  return ModuleHeading{parts[0], parts[1].isEmpty() ? std::nullopt : std::optional<QString>(parts[1])};
}

void registerModuleView(DesktopModule module, ModuleViewMaker maker) {
  installedViews()[module] = std::move(maker);
}

namespace {
ModuleViewMaker& installedPinnedChatControls() {
  static ModuleViewMaker maker;
  return maker;
}
}  // namespace

void registerPinnedChatControls(ModuleViewMaker maker) { installedPinnedChatControls() = std::move(maker); }

QWidget* pinnedChatControls(AppModel& model, QWidget* parent) {
  const auto& maker = installedPinnedChatControls();
  return maker ? maker(model, parent) : nullptr;
}

namespace {
CreatedModuleCardViewMaker& installedCreatedModuleCard() {
  static CreatedModuleCardViewMaker maker;
  return maker;
}
}  // namespace

void registerCreatedModuleCardView(CreatedModuleCardViewMaker maker) { installedCreatedModuleCard() = std::move(maker); }

QWidget* createdModuleCardView(AppModel& model, const CreatedModule& module, QWidget* parent) {
  const auto& maker = installedCreatedModuleCard();
  return maker ? maker(model, module, parent) : nullptr;
}

namespace {
QWidget* builtModuleView(DesktopModule module, AppModel& model, QWidget* parent);
}

QWidget* moduleView(DesktopModule module, AppModel& model, QWidget* parent) {
  // While weather is open in a larger workspace its card keeps a compact row.
  if (module == DesktopModule::weather) {
    // The slot's maker calls builtModuleView, because moduleView would hand back another slot
    // instead of the weather view.
    return new WeatherModuleSlot(
        model, [&model](QWidget* slot) { return builtModuleView(DesktopModule::weather, model, slot); }, parent);
  }
  return builtModuleView(module, model, parent);
}

namespace {

QWidget* builtModuleView(DesktopModule module, AppModel& model, QWidget* parent) {
  // An empty maker counts as none, and the kind gets the plain frame.
  if (auto found = installedViews().find(module); found != installedViews().end() && found->second) {
    QWidget* view = found->second(model, parent);
    // A name the maker gave its view is kept. The maker must return a widget, as the result is
    // used unchecked.
    if (view->objectName().isEmpty()) view->setObjectName(QStringLiteral("moduleView.") + rawValueString(module));
    return view;
  }
  // Every kind's own view arrives with its module; until then each shows the
  // frame that its card lays its title row and controls over.
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("moduleView.") + rawValueString(module));
  const auto fit = [view, &model, module] {
    // Rounded up so that the frame is never shorter than the estimate: 120.3 gives 121.
    view->setFixedHeight(static_cast<int>(std::ceil(moduleViewHeight(model, module))));
  };
  // The signal only reports later changes, so the first height is set here. With the view as the
  // connection's context, the connection ends when the view is deleted.
  fit();
  // As tall as its estimate at the text size shown now.
  QObject::connect(&model, &AppModel::appFontSizeChanged, view, fit);
  return view;
}

}  // namespace

}  // namespace Orvanta
