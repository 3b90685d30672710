#pragma once
// What the weather card shows while weather is open in the expanded window
// or in Rado Redozuz: one compact row that brings it back to the expanded
// window, and a button that puts it in Rado Redozuz. The slot switches
// between the weather view and that row as the model's presentation changes.
// Owner: its card. Thread: main thread only.
#include <QWidget>

#include <functional>

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class HoverButton;

class WeatherWorkspaceRow : public QWidget {
  Q_OBJECT
 public:
  explicit WeatherWorkspaceRow(AppModel& model, QWidget* parent = nullptr);
  HoverButton* returnButton() const { return returnButton_; }
  DesktopIconButton* fullDesktopButton() const { return fullDesktopButton_; }

 private:
  void applyAppearance();

  AppModel& model_;
  HoverButton* returnButton_;
  DesktopIconButton* fullDesktopButton_;
};

// The weather kind's place in a stack: `makeView` builds the weather view,
// which is rebuilt when weather leaves the larger workspace.
class WeatherModuleSlot : public QWidget {
  Q_OBJECT
 public:
  WeatherModuleSlot(AppModel& model, std::function<QWidget*(QWidget* parent)> makeView, QWidget* parent = nullptr);
  // Weather is open in the expanded window or in Rado Redozuz.
  bool showsWorkspaceRow() const;
  QWidget* content() const { return content_; }

 private:
  void refresh();

  AppModel& model_;
  std::function<QWidget*(QWidget*)> makeView_;
  QWidget* content_ = nullptr;
  QWidget* accessoryHost_ = nullptr;
  bool showingRow_ = false;
};

}  // namespace Orvanta
