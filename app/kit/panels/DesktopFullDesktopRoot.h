#pragma once
// The content of the Rado Redozuz panel: the current full-desktop module's
// own Rado Redozuz view when its area installed one; for the image editor
// and the model viewer their module view under the presentation controls;
// nothing for rorirEvizar; for every other kind the plain
// GenericFullDesktopModuleView. It follows
// AppModel::fullDesktopModule and takes file drops for the controller.
// Escape leaves Rado Redozuz through the panel.
//
// Owner: the Rado Redozuz panel. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorFileDropHostingView.h"
#include "app/common/DesktopModule.h"

class QLabel;
class QVBoxLayout;

namespace Orvanta {

class AppModel;

// Module areas install their Rado Redozuz views here at start, as they do
// their column views; a later registration for the same kind replaces it.
using FullDesktopViewMaker = std::function<QWidget*(AppModel& model, QWidget* parent)>;
void registerFullDesktopModuleView(DesktopModule module, FullDesktopViewMaker maker);

// The view Rado Redozuz shows for `module` (never null).
QWidget* fullDesktopModuleView(DesktopModule module, AppModel& model, QWidget* parent);

class GenericFullDesktopModuleView : public QWidget {
  Q_OBJECT
 public:
  GenericFullDesktopModuleView(AppModel& model, DesktopModule module, QWidget* parent = nullptr);
  DesktopModule module() const { return module_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyAppearance();

  AppModel& model_;
  DesktopModule module_;
  QLabel* symbol_;
  QLabel* identifier_;
};

class DesktopFullDesktopRoot : public VideoEditorFileDropHostingView {
  Q_OBJECT
 public:
  explicit DesktopFullDesktopRoot(AppModel& model, QWidget* parent = nullptr);
  // The module whose view is shown; none while Rado Redozuz is off.
  std::optional<DesktopModule> shownModule() const { return shownModule_; }
  QWidget* moduleContent() const { return content_; }
  // Shows the model's module, if it is not shown yet.
  void reload();

 private:
  AppModel& model_;
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
  std::optional<DesktopModule> shownModule_;
};

}  // namespace Orvanta
