#pragma once
// What the tour panel shows: the setup's pages (launch, starting desktop,
// backdrop, personalizing), its module bar while the desktop is staged, the
// guided tour's card, the voice desktop's controls and the arrangement's
// bar. A page is made when its
// stage comes; values on it update in place.
//
// Owner: the tour panel. Thread: main thread only.
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/platform/clocks/Clock.h"
#include "app/shell/onboarding/DesktopOnboardingTypes.h"

class QLabel;
class QHBoxLayout;
class QPushButton;

namespace Orvanta {
class HoverButton;
}
class QSpacerItem;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class DesktopOnboardingController;

class DesktopTourView final : public QWidget {
  Q_OBJECT
 public:
  DesktopTourView(DesktopOnboardingController& controller, QWidget* parent = nullptr);
  ~DesktopTourView() override;

  // The stage or tour the view shows now; the page is remade when it changes.
  enum class Page { launch, intro, modulesBar, voiceControls, backdrop, personalizing, tour, arrangementBar };
  Page page() const { return page_; }
  // One row of the personalizing list every min(1800 / n, 180) ms.
  static int revealStepMs(int moduleCount);
  // The About section's size line: megabytes, or the fallback without a size.
  static QString sizeText(std::optional<std::int64_t> installedBytes);
  // Without a compositor the panel is cut to this region (in the view's
  // coordinates): the card or the bar, with its rounded corners; empty
  // (unmasked) with one.
  QRegion shownRegion() const;
  // The setup card's size on a view of `view`: min(W − 48, 800) by
  // min(H − 150, 610).
  static QSize setupCardSize(QSize view);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Page currentPage() const;
  void rebuild();
  QWidget* card(QVBoxLayout*& column);
  // The tour's own card: narrower, rounder and darker than the setup's.
  void styleTourCard(QVBoxLayout* column);
  void fitSetupCard();
  QVBoxLayout* scrolledPage(QVBoxLayout* column, int spacing);
  void buildLaunch(QVBoxLayout* column);
  void buildIntro(QVBoxLayout* column);
  void buildModulesBar(QVBoxLayout* column);
  void buildBackdrop(QVBoxLayout* column);
  void buildPersonalizing(QVBoxLayout* column);
  void buildTour(QVBoxLayout* column);
  void buildArrangementBar(QVBoxLayout* column);
  void showTourStep();
  void shapeTourNext();
  void keepHeaderClearOfSpot();
  QWidget* aboutSection(QWidget* parent);
  void measureInstalledSize();
  void followShape(QWidget* shape, double radius);
  void updateMask();
  void revealNext();
  QWidget* stepHeader(QWidget* parent);
  // The setup's error line at `points` (the pages' callout, the bars' caption).
  QLabel* errorLine(QWidget* parent, double points);
  QLabel* barErrorLine(QWidget* parent);
  bool reducesMotion() const;
  // Fades `target` in over `ms` with `curve` (a row also grows from its top
  // edge); nothing with Reduce Motion on.
  void easeIn(QWidget* target, int ms, int curve, bool fromTop = false);
  // The accessibility focus goes to the page's new title, so a screen reader
  // reads it.
  void focusTitle(QLabel* title);

  DesktopOnboardingController& controller_;
  Page page_ = Page::launch;
  QWidget* body_ = nullptr;
  // What shows of the panel, and its corners' radius.
  QPointer<QWidget> shape_;
  double shapeRadius_ = 0;
  // Tour card parts, changed in place as the step moves.
  QLabel* tourSymbol_ = nullptr;
  QLabel* tourTitle_ = nullptr;
  QLabel* tourText_ = nullptr;
  QLabel* tourHint_ = nullptr;
  QWidget* tourHintPill_ = nullptr;
  QLabel* tourHintSymbol_ = nullptr;
  QLabel* tourDots_ = nullptr;
  HoverButton* tourBack_ = nullptr;
  QPushButton* tourNext_ = nullptr;
  HoverButton* tourSkip_ = nullptr;
  // Room kept after the header's button so that the spotlight's ring, where
  // it comes under the header, leaves the button clear.
  QHBoxLayout* tourHeader_ = nullptr;
  QSpacerItem* headerClearance_ = nullptr;
  // Personalizing: the rows still to reveal.
  QVBoxLayout* revealList_ = nullptr;
  QScrollArea* revealScroll_ = nullptr;
  QList<QWidget*> pendingRows_;
  QList<QPushButton*> readyButtons_;
  QLabel* personalizingTitle_ = nullptr;
  // The title the page's accessibility focus goes to.
  QLabel* pageTitle_ = nullptr;
  QWidget* tourCard_ = nullptr;
  QWidget* setupCard_ = nullptr;
  std::optional<DesktopTourStep> shownStep_;
  bool built_ = false;
  // The installed size for the About section, once measured.
  QLabel* sizePill_ = nullptr;
  std::optional<std::int64_t> installedBytes_;
  QFuture<std::optional<std::int64_t>> sizeMeasurement_;
};

// The chooser's content: a row per offered module with a left and a right
// arrow that place it in that stack. The rows follow the controller and the
// model in place: the lit arrow and its label after any side change, the
// name's colour and dimming, and in an arrangement the list itself (a module
// shown on the desktop leaves it). The rows slide in one after another when
// the panel opens; each name reports where it is whenever it moves or the
// list scrolls.
class VoiceModuleChooserView final : public QWidget {
  Q_OBJECT
 public:
  explicit VoiceModuleChooserView(DesktopOnboardingController& controller, QWidget* parent = nullptr);
  ~VoiceModuleChooserView() override;

  // Row i starts 0.045 s after row i - 1 and takes 0.55 s.
  static double rowEntryProgress(int index, double elapsed, bool reducesMotion);
  // A row's hover (0.22 s) or arrival (0.3 s) level, eased in and out from
  // `from` to `to`; at `to` at once with Reduce Motion.
  static double transitionLevel(double from, double to, double elapsed, double duration, bool reducesMotion);
  // The modules listed, top to bottom.
  DesktopModuleOrder listedModules() const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  // Without a compositor the see-through rows would lie on black: the
  // chooser gets a surface of its own and round corners.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row;
  Q_SLOT void scheduleRefresh();
  void refresh();
  void styleCaption();
  void syncRows();
  void insertRow(DesktopModule module, int index);
  // True while the row's hover or arrival is still on its way.
  bool refreshRow(Row& row, double entry, double now, bool still);
  void reportNames();
  void tickEntry();

  DesktopOnboardingController& controller_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* caption_ = nullptr;
  QList<Row*> rowWidgets_;
  bool refreshQueued_ = false;
  double shownAt_ = 0;
  std::unique_ptr<ClockTimer> entryTimer_;
  std::unique_ptr<ClockTimer> motionTimer_;
};

// Gives the controller its views: the tour view in every panel, the chooser
// rows, and the desktop's Reduce Motion setting for the flights.
void installDesktopOnboardingViews(DesktopOnboardingController& controller);

}  // namespace Orvanta
