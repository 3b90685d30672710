#include "app/games/rally-views/DesktopRadaRozevModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

const QString workspaceTitle = QStringLiteral("RADA ROZEV");

// In the application's scaled font, which follows the text size in place.
QLabel* scaledLabel(AppModel& model, const QString& text, double size, QColor ink, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(scaledFont(size, model.appFontSize(), QFont::Normal));
  QObject::connect(&model, &AppModel::appFontSizeChanged, label,
                   [label, &model, size] { label->setFont(scaledFont(size, model.appFontSize(), QFont::Normal)); });
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
  label->setWordWrap(true);
  return label;
}

// The workspace's labels copy their ink when they are made, so it is set first.
void setWorkspaceInk(QWidget& host, const QColor& ink) {
  QPalette colours = host.palette();
  colours.setColor(QPalette::WindowText, ink);
  host.setPalette(colours);
}

}  // namespace

DesktopRadaRozevModule::DesktopRadaRozevModule(AppModel& model, RallySession& session, bool expanded, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("desktopRadaRozevModule"));
  const bool dark = model.usesDarkDesktopAppearance();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(10);
  const auto buttonTint = [](const DesktopDashboardPalette& look) { return withAlpha(look.ink, 0.56); };
  auto* fullDesktop = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                            QStringLiteral("Rado Redozuz"), buttonTint(palette), dark,
                                            [&model] { model.showFullDesktop(DesktopModule::radaRozev); }, this);
  fullDesktop->setObjectName(QStringLiteral("radaRozevFullDesktop"));
  if (expanded) {
    column->setContentsMargins(0, 0, 0, 0);
    setWorkspaceInk(*this, palette.ink);
    // In the workspace's own header row, so the race keeps the height.
    auto* workspace = new RallyWorkspace(session, workspaceTitle, model.clock(), {}, this);
    workspace->addHeaderButton(fullDesktop);
    column->addWidget(workspace, 1);
    return;
  }
  // Below the card's title row, inside its sides; the title row takes the button.
  column->setContentsMargins(14, 28, 14, 12);
  setModuleTitleAccessory(this, fullDesktop);
  // The name reads whole; at a large text size the button takes the line
  // below.
  setModuleTitleWholeBeforeAccessory(this);
  auto* tagline = scaledLabel(model, QStringLiteral("Build a buggy. Leave your rival in the dust."), 12, palette.ink, this);
  tagline->setObjectName(QStringLiteral("radaRozevTagline"));
  column->addWidget(tagline);
  // The preview's place holds until the OpenGL driver is loaded off the GUI thread.
  auto* place = new QWidget(this);
  place->setFixedHeight(145);
  auto* holder = new QVBoxLayout(place);
  holder->setContentsMargins(0, 0, 0, 0);
  column->addWidget(place);
  whenOpenGLIsLoaded(place, [place, holder, &session, clock = model.clock()] {
    auto* preview = new RallyCanvas(session, clock, {}, place);
    preview->setObjectName(QStringLiteral("radaRozevPreview"));
    // A still picture of the race beside the card's words.
    hideFromAccessibility(*preview);
    preview->setCornerRadius(8);
    preview->setDrivesUnowned(true);
    holder->addWidget(preview);
    preview->show();
  });
  auto* open = new QPushButton(QStringLiteral("Open garage && race"), this);
  open->setObjectName(QStringLiteral("radaRozevOpen"));
  connect(open, &QPushButton::clicked, this, [&model] { model.showFullDesktop(DesktopModule::radaRozev); });
  column->addWidget(open, 0, Qt::AlignLeft);
  // The card's default button, in the card's appearance.
  const auto lookOfOpen = [open, &model] { takeDesktopControlsLook(*open, model.usesDarkDesktopAppearance()); };
  lookOfOpen();
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, open, lookOfOpen);
  auto* caption = scaledLabel(model, QStringLiteral("Procedural downhill racing · Solo or up to six racers"), 10,
                              withAlpha(palette.ink, 0.55), this);
  caption->setObjectName(QStringLiteral("radaRozevCaption"));
  column->addWidget(caption);
  // A new appearance recolours the card in place, as one built in it.
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this,
          [&model, fullDesktop, tagline, caption, buttonTint] {
            const bool dark = model.usesDarkDesktopAppearance();
            const auto& look = DesktopDashboardPalette::forDarkAppearance(dark);
            fullDesktop->update(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Rado Redozuz"),
                                buttonTint(look), dark);
            setLabelColor(tagline, look.ink);
            setLabelColor(caption, withAlpha(look.ink, 0.55));
          });
}

FullDesktopRallyView::FullDesktopRallyView(AppModel& model, RallySession& session, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fullDesktopRally"));
  // The workspace's labels take the ink from here: a new look of the desktop
  // reaches them in place, and a running race goes on.
  const auto follow = [this, &model] {
    const auto& look = DesktopDashboardPalette::forDarkAppearance(model.desktopChromeIsOnDark());
    setWorkspaceInk(*this, look.ink);
    ground_ = QColor(look.surface.rgb());
    update();
  };
  follow();
  for (auto look : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::desktopBackdropIsDarkChanged}) {
    connect(&model, look, this, follow);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  // The options and window controls stand on the view's own ground.
  auto* controls = new ModulePresentationControls(model, DesktopModule::radaRozev, false, this);
  controls->setScheme(ControlScheme::desktopChrome);
  top->addWidget(controls);
  top->addStretch(1);
  column->addLayout(top);
  column->addWidget(new RallyWorkspace(session, workspaceTitle, model.clock(), {}, this), 1);
}

void FullDesktopRallyView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ground_);
}

}  // namespace Orvanta
