#pragma once
// The Rada Rozev card. In a desktop stack: the tagline, a still preview of
// the course, "Open garage & race" and the caption, with the Rado Redozuz
// button in the card's title row; in the expanded panel: the rally
// workspace. Its first display makes the rally session.
//
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

namespace Orvanta {

class AppModel;
class RallySession;

class DesktopRadaRozevModule : public QWidget {
  Q_OBJECT
 public:
  DesktopRadaRozevModule(AppModel& model, RallySession& session, bool expanded, QWidget* parent = nullptr);
};

// The rally in Rado Redozuz: the options menu over the workspace.
class FullDesktopRallyView : public QWidget {
  Q_OBJECT
 public:
  FullDesktopRallyView(AppModel& model, RallySession& session, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The window's ground of the appearance its ink is chosen for.
  QColor ground_;
};

}  // namespace Orvanta
