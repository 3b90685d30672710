#pragma once
// The accessibility interfaces of the inspector's plots, whose points are
// painted rather than widgets: each point is a leaf under its plot's
// interface, made when first asked for and kept, reading its point by place
// so that it follows the plot's data. The plot's interface owns its points'
// registrations. Main thread only, as every accessibility call.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace Orvanta {

// One painted point of `Plot`; its kind says its name, value, box and role.
template <class Plot>
class VideoEditorPlotPointAccessible : public QAccessibleInterface {
 public:
  VideoEditorPlotPointAccessible(Plot* plot, std::size_t index) : plot_(plot), index_(index) {}
  bool isValid() const override { return plot_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return plot_ ? plot_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(plot_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override { return {}; }

 protected:
  QPointer<Plot> plot_;
  std::size_t index_;
};

// The plot itself, a graphic whose children are its points: as many as
// childCount() says, each made by makePoint.
class VideoEditorPlotAccessible : public QAccessibleWidget {
 public:
  explicit VideoEditorPlotAccessible(QWidget* plot) : QAccessibleWidget(plot, QAccessible::Graphic) {}
  ~VideoEditorPlotAccessible() override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

 protected:
  virtual QAccessibleInterface* makePoint(std::size_t index) const = 0;

 private:
  mutable std::vector<QAccessibleInterface*> points_;
};

// Installs, once, the factory that gives each `Plot` an `Accessible`.
template <class Plot, class Accessible>
void installVideoEditorPlotAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
      if (className != QLatin1String(Plot::staticMetaObject.className())) return nullptr;
      return new Accessible(static_cast<Plot*>(object));
    });
    return true;
  }();
  (void)installed;
}

}  // namespace Orvanta
