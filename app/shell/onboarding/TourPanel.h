#pragma once
// The frameless window that hosts the tour, the setup and the arrangement
// bar, on every workspace. Level 4 keeps it above everything (it is raised
// again over windows a step brings forward), 0 is a normal window. Escape calls onEscape; Return
// presses the shown page's default button.
//
// Owner: the onboarding controller. Thread: main thread only.
#include <QWidget>

#include <functional>

namespace Orvanta {

class TourPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit TourPanel(QWidget* parent = nullptr);

  std::function<void()> onEscape;

  int level() const { return level_; }
  // Above others from 1 on; a shown panel is shown again with its new flags.
  void setLevel(int level);
  // The content fills the panel; a previous content is deleted.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int level_ = 0;
  QWidget* content_ = nullptr;
};

}  // namespace Orvanta
