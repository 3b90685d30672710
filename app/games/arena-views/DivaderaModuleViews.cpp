#include "app/games/arena-views/DivaderaModuleViews.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaCanvas.h"
#include "app/games/arena-views/DivaderaWorkspace.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {
namespace {

// Rado Redozuz's night behind the arena, whatever the desktop's appearance.
void paintArenaNight(QWidget& widget) {
  QPainter p(&widget);
  QLinearGradient night(widget.rect().topLeft(), widget.rect().bottomRight());
  night.setColorAt(0, QColor::fromRgbF(0.025f, 0.045f, 0.085f));
  night.setColorAt(1, QColor::fromRgbF(0.09f, 0.10f, 0.17f));
  p.fillRect(widget.rect(), night);
}

void darkText(QWidget& widget) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::white);
  // Solid tones: the widget style paints no alpha on buttons and fields.
  palette.setColor(QPalette::Button, QColor(44, 50, 68));
  palette.setColor(QPalette::Base, QColor(30, 35, 50));
  palette.setColor(QPalette::AlternateBase, QColor(38, 44, 60));
  palette.setColor(QPalette::Window, QColor(20, 24, 36));
  palette.setColor(QPalette::Highlight, QColor(255, 201, 133));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  widget.setPalette(palette);
}

// A vertical scroller as wide as its content's least width: the expanded
// panel widens for the whole arena rather than cutting its right edge.
class ArenaScroll final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize minimumSizeHint() const override {
    QSize least = QScrollArea::minimumSizeHint();
    if (const QWidget* content = widget())
      least.setWidth(std::max(least.width(), content->minimumSizeHint().width() + 2 * frameWidth()));
    return least;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

DivaderaSession* arenaSession(AppModel& model) { return dynamic_cast<DivaderaSession*>(model.divaderaArena()); }

}  // namespace

DesktopDivaderaModule::DesktopDivaderaModule(AppModel& model, DivaderaSession& session, bool expanded,
                                             std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("desktopDivaderaModule"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(10);
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  if (expanded) {
    column->setContentsMargins(14, 14, 14, 14);
    // On the panel's own fill: the workspace's words take its ink, which the
    // panel rebuilds with at a new appearance; the arena keeps its white.
    QPalette ink = this->palette();
    ink.setColor(QPalette::WindowText, palette.ink);
    setPalette(ink);
    // The arena keeps its least height; below it the lobby scrolls into view
    // where the panel is shorter than the whole workspace, which is never
    // wider than the panel.
    auto* scroll = new ArenaScroll(this);
    scroll->setObjectName(QStringLiteral("divaderaExpandedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As in every expanded panel: the wheel scrolls, no bar covers the header's buttons.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same workspace as Rado Redozuz shows.
    auto* workspace = new DivaderaWorkspace(session, model.clock(), std::move(environment), scroll);
    scroll->setWidget(workspace);
    // No style sheet: one would keep the window's text size and the ink
    // from reaching the workspace's controls.
    makeSeeThrough(*scroll);
    for (auto* control : workspace->findChildren<QAbstractSpinBox*>()) keepWheelForScrolling(control);
    for (auto* control : workspace->findChildren<QComboBox*>()) keepWheelForScrolling(control);
    for (auto* control : workspace->findChildren<QAbstractSlider*>()) keepWheelForScrolling(control);
    column->addWidget(scroll, 1);
    return;
  }
  // Below the card frame's title row, inside its sides.
  column->setContentsMargins(14, 28, 14, 12);
  auto* preview = new DivaderaCanvas(session, model.clock(), std::move(environment), false, this);
  preview->setDrivesUnowned(true);
  preview->setFixedHeight(160);
  preview->setCornerRadius(10);
  column->addWidget(preview);
  const auto line = [&](const QString& text, double points, double alpha) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    // The largest text size takes the tagline to two lines, not past the card.
    label->setWordWrap(true);
    // The application's scaled font, following the text size in place.
    label->setFont(scaledFont(points, model.appFontSize(), QFont::Normal));
    connect(&model, &AppModel::appFontSizeChanged, label,
            [label, &model, points] { label->setFont(scaledFont(points, model.appFontSize(), QFont::Normal)); });
    // A new appearance recolours it in place, as a card built in it.
    const auto recolour = [label, &model, alpha] {
      setLabelColor(label, withAlpha(DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink,
                                     alpha));
    };
    recolour();
    connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, label, recolour);
    return label;
  };
  auto* tagline = line(QStringLiteral("Small heroes. Sky-high battles."), 12, 1);
  tagline->setObjectName(QStringLiteral("divaderaTagline"));
  column->addWidget(tagline);
  auto* enter = new QPushButton(QStringLiteral("Enter the arena"), this);
  enter->setObjectName(QStringLiteral("divaderaEnter"));
  connect(enter, &QPushButton::clicked, this, [&model] { model.showFullDesktop(DesktopModule::divaderaArena); });
  column->addWidget(enter, 0, Qt::AlignLeft);
  // The card's default button, in the card's appearance.
  const auto lookOfEnter = [enter, &model] { takeDesktopControlsLook(*enter, model.usesDarkDesktopAppearance()); };
  lookOfEnter();
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, enter, lookOfEnter);
  auto* modes = line(QStringLiteral("Solo · Local versus · Online duel"), 10, 0.6);
  modes->setObjectName(QStringLiteral("divaderaModes"));
  column->addWidget(modes);
}

FullDesktopDivaderaView::FullDesktopDivaderaView(AppModel& model, DivaderaSession& session,
                                                 std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("fullDesktopDivadera"));
  darkText(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  auto* controls = new ModulePresentationControls(model, DesktopModule::divaderaArena, false, this);
  // The night behind them is dark whatever the desktop's appearance.
  controls->setScheme(ControlScheme::dark);
  top->addWidget(controls);
  top->addStretch(1);
  column->addLayout(top);
  column->addWidget(new DivaderaWorkspace(session, model.clock(), std::move(environment), this), 1);
}

void FullDesktopDivaderaView::paintEvent(QPaintEvent*) { paintArenaNight(*this); }

void installDivaderaViews() {
  const auto card = [](bool expanded) {
    return [expanded](AppModel& model, QWidget* parent) -> QWidget* {
      auto* session = arenaSession(model);
      if (!session) return new QWidget(parent);
      return new DesktopDivaderaModule(model, *session, expanded, systemSceneEnvironment(), parent);
    };
  };
  registerModuleView(DesktopModule::divaderaArena, card(false));
  registerExpandedModuleView(DesktopModule::divaderaArena, card(true));
  registerFullDesktopModuleView(DesktopModule::divaderaArena, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* session = arenaSession(model);
    if (!session) return new QWidget(parent);
    return new FullDesktopDivaderaView(model, *session, systemSceneEnvironment(), parent);
  });
}

}  // namespace Orvanta
