#pragma once
// The arena on the desktop: the module card (a still preview of the match,
// the tagline, "Enter the arena" and the ways to play; in the expanded
// panel the whole workspace instead), Rado Redozuz's view (the options menu
// over the workspace on the arena's dark gradient; Escape leaves), and the
// installer that registers them for the arena module. Every view shares
// the model's one session, made on first use.
//
// Owner: the desktop's stacks and panels. Thread: main thread only.
#include <QWidget>

#include <memory>

namespace Orvanta {

class AppModel;
class DivaderaSession;
class ModuleSceneEnvironment;

class DesktopDivaderaModule final : public QWidget {
  Q_OBJECT
 public:
  DesktopDivaderaModule(AppModel& model, DivaderaSession& session, bool expanded,
                        std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent = nullptr);
};

class FullDesktopDivaderaView final : public QWidget {
  Q_OBJECT
 public:
  FullDesktopDivaderaView(AppModel& model, DivaderaSession& session,
                          std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Registers the card, the expanded view and Rado Redozuz's view; at start,
// before the desktop is built.
void installDivaderaViews();

}  // namespace Orvanta
