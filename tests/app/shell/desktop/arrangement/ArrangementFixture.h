#pragma once
// A column view over a fresh model, a created-module library that the test
// controls (its saves can be held open), and drag events sent
// to the column's stack as a drag of this process would send them.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <coroutine>
#include <memory>
#include <vector>

#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/kit/cards/DesktopArrangementDrag.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"

namespace OrvantaTest {

class FakeModuleLibrary : public Orvanta::ModuleCreatorDesktopControlling {
 public:
  QList<Orvanta::CreatedModule> desktopModules() const override {
    QList<Orvanta::CreatedModule> shown;
    if (!paused.isEmpty()) return shown;
    for (const auto& module : document_.installed) {
      if (module.visible) shown.append(module);
    }
    return shown;
  }
  const Orvanta::ModuleCreatorDocument& document() const override { return document_; }
  bool isAvailable() const override { return available && !busy_; }
  bool loaded() const override { return true; }
  QString pausedNotice() const override { return paused; }

  QCoro::Task<void> loadLibraryIfNeeded(bool) override { co_return; }
  QCoro::Task<void> saveDocument(std::function<void(Orvanta::ModuleCreatorDocument&)> edit) override {
    if (!isAvailable()) co_return;
    busy_ = true;
    if (holdSaves) {
      Gate held = *holdSaves;
      co_await held;
    }
    edit(document_);
    ++saves;
    busy_ = false;
  }

  Orvanta::ModuleCreatorDocument document_;
  // Set: the library keeps its modules off the desktop and says this.
  QString paused;
  bool available = true;
  std::shared_ptr<Gate> holdSaves;
  int saves = 0;

 private:
  bool busy_ = false;
};

inline Orvanta::CreatedModule createdModule(int n, bool visible, Orvanta::DesktopSide side) {
  Orvanta::CreatedModule module;
  module.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
  module.recipe.name = QStringLiteral("Made %1").arg(n);
  module.visible = visible;
  module.desktopSide = side;
  return module;
}

class ArrangementFixture : public DesktopFixture {
 protected:
  std::unique_ptr<Orvanta::DesktopDashboardView> column(
      Orvanta::DesktopSide side, Orvanta::DesktopDisplayContext context = Orvanta::DesktopDisplayContext::primary) {
    auto view = std::make_unique<Orvanta::DesktopDashboardView>(model(), side, context, "display-L", 4000,
                                                                [](double) {});
    view->setPanelHeights(4000, 3000);
    view->show();
    // The cards place their header lines once shown at the column's width,
    // and the stack lays them out again at their new heights.
    EXPECT_TRUE(waitForPostedEvents()) << "the column settled";
    return view;
  }

  static QWidget* stackOf(Orvanta::DesktopDashboardView& view) { return view.findChild<QWidget*>("moduleStack"); }

  static Orvanta::ModuleCard* cardOf(Orvanta::DesktopDashboardView& view, const QString& entry) {
    return view.findChild<Orvanta::ModuleCard*>("moduleCard." + entry);
  }

  // A point `fraction` of the way down the card's drop area (6 points
  // beyond the card at the top and the bottom).
  static QPoint onCard(Orvanta::DesktopDashboardView& view, const QString& entry, double fraction) {
    const QRect zone = cardOf(view, entry)->geometry().adjusted(0, -6, 0, 6);
    return {zone.center().x(), zone.top() + int(zone.height() * fraction)};
  }

  // Two points inside the top or the bottom edge of the card's drop area.
  static QPoint onCardEdge(Orvanta::DesktopDashboardView& view, const QString& entry, bool bottom) {
    const QRect zone = cardOf(view, entry)->geometry().adjusted(0, -6, 0, 6);
    return {zone.center().x(), bottom ? zone.bottom() - 2 : zone.top() + 2};
  }

  static QPoint onLane(Orvanta::DesktopDashboardView& view, double fraction) {
    const QRect lane = view.findChild<QWidget*>("addModuleLane")->geometry();
    return {lane.center().x(), lane.top() + int(lane.height() * fraction)};
  }

  // Starts a drag of `entry` as its card would and sends it over `at`.
  QMimeData* dragOver(Orvanta::DesktopDashboardView& view, const QString& entry, QPoint at) {
    data_.reset(Orvanta::beginArrangementDrag(entry));
    QDragEnterEvent enter(at, Qt::MoveAction, data_.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stackOf(view), &enter);
    return data_.get();
  }

  bool moveTo(Orvanta::DesktopDashboardView& view, QPoint at, const QMimeData* data) {
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stackOf(view), &move);
    return move.isAccepted();
  }

  bool dropAt(Orvanta::DesktopDashboardView& view, QPoint at, const QMimeData* data) {
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stackOf(view), &drop);
    return drop.isAccepted();
  }

  void TearDown() override {
    if (model_has_library_) model().setModuleCreator(nullptr);
    DesktopFixture::TearDown();
  }

  FakeModuleLibrary& library() {
    model().setModuleCreator(&library_);
    model_has_library_ = true;
    return library_;
  }

 private:
  std::unique_ptr<QMimeData> data_;
  FakeModuleLibrary library_;
  bool model_has_library_ = false;
};

}  // namespace OrvantaTest
