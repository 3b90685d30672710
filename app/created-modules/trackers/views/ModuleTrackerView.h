#pragma once
// One tracker of an installed created module: the value (unless an
// explorer draws the records itself), the cited sources as links, "Updated
// …", the status, the interval with refresh and pause, the search note and,
// where the connection needs one, the token group. It tells the runtime
// whether it is really on screen: shown, its window exposed and not
// minimised, and a visible part of it left. It looks again after anything
// above it moves, resizes, shows or hides (a scroll, a card's new layout),
// once the burst has settled, so a passing layout never stops a run.
//
// Owner: its parent widget; it never owns the runtime's life, only a
// reference. Thread: main thread.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

#include "app/created-modules/trackers/ModuleTrackerResult.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;
class ModuleConnectionTokens;
class ModuleTrackerLive;

struct ModuleTrackerViewOptions {
  std::shared_ptr<ModuleConnectionTokens> tokens;
  bool showsValue = true;
  QColor ink = Qt::black;
  double fontScale = 1.0;
};

class ModuleTrackerView final : public QWidget {
  Q_OBJECT

 public:
  ModuleTrackerView(std::shared_ptr<ModuleTrackerLive> runtime, ModuleTrackerViewOptions options,
                    QWidget* parent = nullptr);
  ~ModuleTrackerView() override;

  QUuid presentation() const { return presentation_; }
  // A new appearance or text size: the rows are drawn again in place; the
  // runtime, its presentation and a typed token stay.
  void setAppearance(const QColor& ink, double fontScale);
  // What it last told the runtime; none before the first report.
  std::optional<bool> reportedVisible() const { return reported_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rows are made once; a new value, status or state only changes them.
  void build();
  void showState();
  void showSources(const QList<ModuleTrackerSource>& sources);
  // One look once the current events are handled.
  void scheduleEvaluation();
  void evaluateVisibility();
  void watchAncestors();
  void storeToken(bool forget);
  QFont font(double points) const;

  std::shared_ptr<ModuleTrackerLive> runtime_;
  ModuleTrackerViewOptions options_;
  QVBoxLayout* layout_ = nullptr;
  const QUuid presentation_ = QUuid::createUuid();
  // The parents up to the window: a scroll moves one of them, never this view.
  QList<QPointer<QWidget>> watchedAncestors_;
  QPointer<QWindow> watchedHandle_;  // exposure reaches the platform window only
  bool evaluationPending_ = false;
  std::optional<bool> reported_;
  QLabel* value_ = nullptr;
  QWidget* sources_ = nullptr;
  QVBoxLayout* sourcesLayout_ = nullptr;
  QList<ModuleTrackerSource> shownSources_;
  QLabel* updated_ = nullptr;
  QLabel* status_ = nullptr;
  HoverButton* refresh_ = nullptr;
  HoverButton* pause_ = nullptr;
  QLabel* searchNote_ = nullptr;
  QLineEdit* tokenField_ = nullptr;
  QLabel* tokenError_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* forget_ = nullptr;
  QString tokenErrorText_;
};

}  // namespace Orvanta
