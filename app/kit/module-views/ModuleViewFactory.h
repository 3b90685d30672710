#pragma once
// The one place that turns a built-in module kind into the view a stack
// shows for it. Kinds whose views have not been built yet get their frame:
// the title row and an empty body of the module's estimated height, so the
// column is already as tall as it will be.
// Owner: the caller (the view is parented to `parent`). Thread: main thread.
#include <QWidget>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/kit/module-views/DesktopModuleTitle.h"

namespace Orvanta {

class AppModel;
struct CreatedModule;

// The estimated height of a module's view at the current text size.
double moduleViewHeight(const AppModel& model, DesktopModule module);

QWidget* moduleView(DesktopModule module, AppModel& model, QWidget* parent);

// Module areas (app/system, app/info, ...) install their views here at start,
// before any card is built; the shell never includes a module's view. A later
// registration for the same kind replaces the earlier one.
using ModuleViewMaker = std::function<QWidget*(AppModel& model, QWidget* parent)>;
void registerModuleView(DesktopModule module, ModuleViewMaker maker);
// A control a module view offers for its card's title row, beside the
// presentation controls (the todo list's "CLEAR DONE"); the card takes it
// into that row. Until one does, it stays the view's own child.
void setModuleTitleAccessory(QWidget* view, QWidget* accessory);
QWidget* moduleTitleAccessory(const QWidget* view);
// One the view's header shows before its title (the recorder's state dot);
// the card puts it at the row's start.
void setModuleTitleLeadingAccessory(QWidget* view, QWidget* accessory);
QWidget* moduleTitleLeadingAccessory(const QWidget* view);
// The accessory holds the view's own Rado Redozuz control and its own
// expand control, which also collapses (the synthesizer's): the card leaves
// out its Rado Redozuz button and the close that would only collapse, so the
// row shows one of each.
void setModuleTitleAccessoryHoldsPresentation(QWidget* view);
// The accessory holds the view's own Rado Redozuz button only (Documents'):
// the card leaves out its own, and keeps its close.
void setModuleTitleAccessoryHoldsFullDesktop(QWidget* view);
bool moduleTitleAccessoryHoldsFullDesktop(const QWidget* view);
// The same for an expanded view's header: the expanded panel's title bar
// (and a Rado Redozuz view's header) takes it after the title, so that the
// view's own buttons share that one row.
void setExpandedTitleAccessory(QWidget* view, QWidget* accessory);
QWidget* expandedTitleAccessory(const QWidget* view);
bool moduleTitleAccessoryHoldsPresentation(const QWidget* view);
// The card's name reads whole before the accessory shares its row: where
// both do not fit, the accessory takes the line below rather than cut the
// name (the visualizer's and Vocabulary Study's names).
void setModuleTitleWholeBeforeAccessory(QWidget* view);
bool moduleTitleWholeBeforeAccessory(const QWidget* view);
// How small the card's title may be drawn before it is cut, as a share of
// its size, where a view's title row holds more than the usual controls.
void setModuleTitleMinimumScale(QWidget* view, double scale);
std::optional<double> moduleTitleMinimumScale(const QWidget* view);

// The heading a module view gives its card's title row where it changes
// with the view's state (the lander's current vehicle); the card follows
// every later call. Without one the row keeps the module's fixed heading.
inline constexpr char moduleViewHeadingProperty[] = "moduleViewHeading";
void setModuleViewHeading(QWidget* view, const ModuleHeading& heading);
std::optional<ModuleHeading> moduleViewHeading(const QWidget* view);

// The view stands in its card without the title row (the weather's compact
// row while weather is open elsewhere): the card leaves out its title,
// options and expand control and lays the view from its top, following
// each later call.
inline constexpr char moduleViewHidesTitleRowProperty[] = "moduleViewHidesTitleRow";
void setModuleViewHidesTitleRow(QWidget* view, bool hides);
bool moduleViewHidesTitleRow(const QWidget* view);

// A view that reports its content height (the vocabulary study) hands it to
// the nearest holder above it that keeps such heights (the expanded panel,
// which sizes itself from it): answers false where none is (a column), and
// the view keeps the height where its column reads it.
bool reportExpandedContentHeight(const QWidget& view, double height);
// `holder` keeps the heights its views report, through `keep`.
void keepExpandedContentHeights(QWidget& holder, std::function<void(double)> keep);

// The chat's composer controls that a stack holding the chat shows at its
// bottom while the chat's input is pinned there; null until the chat views
// install their maker.
void registerPinnedChatControls(ModuleViewMaker maker);
QWidget* pinnedChatControls(AppModel& model, QWidget* parent);

// The card of an installed created module, installed by the creator views;
// null until they do (the dashboard then shows its plain card).
using CreatedModuleCardViewMaker =
    std::function<QWidget*(AppModel& model, const CreatedModule& module, QWidget* parent)>;
void registerCreatedModuleCardView(CreatedModuleCardViewMaker maker);
QWidget* createdModuleCardView(AppModel& model, const CreatedModule& module, QWidget* parent);

}  // namespace Orvanta
