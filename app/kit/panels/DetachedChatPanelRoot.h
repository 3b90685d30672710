#pragma once
// The content of the detached chat window: the AI Chat module's view from
// the view factory on the columns' card fill, under the module's title row
// (its options, its name and the chat's buttons) and a 16-point strip along the top that drags the
// window. Until the chat
// area registers its view, the card and its title are all there is.
//
// Owner: the detached chat window. Thread: main thread only.
#include <QWidget>

namespace Orvanta {

class AppModel;
class DesktopModuleTitle;
class ModulePresentationControls;

class DetachedAIChatModuleRoot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int padding = 16;
  static constexpr int dragStripHeight = 16;

  explicit DetachedAIChatModuleRoot(AppModel& model, QWidget* parent = nullptr);

  QWidget* moduleContent() const { return view_; }
  DesktopModuleTitle* titleRow() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyAppearance();
  // The wide line while the name fits beside the full options, else the
  // narrow one with the options in one menu.
  void fitTitleRow();

  AppModel& model_;
  QWidget* view_;
  QWidget* titleBar_;
  DesktopModuleTitle* title_;
  ModulePresentationControls* controls_;
  ModulePresentationControls* compactControls_;
  QWidget* dragStrip_;
};

}  // namespace Orvanta
