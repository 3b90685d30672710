#include "app/imaging/model-viewer/views/DesktopModelViewerModule.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/imaging/model-viewer/views/ModelViewerSurface.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

const QColor viewerBlue(10, 132, 255);
constexpr double viewerOrbitStep = 0.15;
constexpr double viewerZoomInStep = 1.2;
constexpr double viewerZoomOutStep = 0.8333333333333334;

const DesktopDashboardPalette& viewerPalette(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
}

// The viewport's well: the ink at 5.5 %, a rounded outline at 12 % (blue
// while a file hovers over the module).
class ModelViewerViewport : public QWidget {
 public:
  ModelViewerViewport(const AppModel& model, const bool& dropTargeted, QWidget* parent)
      : QWidget(parent), model_(model), dropTargeted_(dropTargeted) {}
  // The height it asks for where the layout has room; none: its content's.
  void setIdealHeight(std::optional<int> height) {
    idealHeight_ = height;
    updateGeometry();
  }
  QSize sizeHint() const override {
    QSize hint = QWidget::sizeHint();
    if (idealHeight_) hint.setHeight(std::max(*idealHeight_, minimumHeight()));
    return hint;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = viewerPalette(model_).ink;
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath well;
    well.addRoundedRect(bounds, 8, 8);
    painter.fillPath(well, withAlpha(ink, 0.055));
    painter.setPen(QPen(dropTargeted_ ? viewerBlue : withAlpha(ink, 0.12), 1));
    painter.drawPath(well);
  }

 private:
  const AppModel& model_;
  const bool& dropTargeted_;
  std::optional<int> idealHeight_;
};

QToolButton* viewerIconButton(const QString& symbol, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  button->setAutoRaise(true);
  button->setProperty("symbol", symbol);
  return button;
}

// A line in the caption style; applyTextSize sizes it.
QLabel* viewerCaption(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The symbols of the icon buttons stand as tall as the body text.
constexpr double viewerSymbolPoints = 16;

}  // namespace

DesktopModelViewerModule::DesktopModelViewerModule(AppModel& model, ModelViewerModel* viewer, bool expanded,
                                                   QWidget* parent)
    : QWidget(parent), model_(model), viewer_(viewer), expanded_(expanded) {
  setObjectName(QStringLiteral("modelViewerModule"));
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  // The card lays its title row, with the expand and Rado Redozuz buttons,
  // over the top of the compact view; the panels carry their own.
  if (expanded_) {
    layout->setContentsMargins(12, 12, 12, 12);
  } else {
    layout->setContentsMargins(12, 28, 12, 10);
  }
  layout->setSpacing(8);

  if (!expanded_) {
    // The card's way into the expanded panel, after a flexible space that
    // leaves the title its room; its Rado Redozuz button is the card's own.
    auto* accessory = new QWidget(this);
    accessory->setObjectName(QStringLiteral("modelViewerTitleAccessory"));
    accessory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    expand_ = new HoverButton(QString(), accessory);
    expand_->setObjectName(QStringLiteral("modelViewerExpandButton"));
    expand_->setLeadingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    expand_->setToolTip(tr("Expanded view"));
    expand_->setAccessibleName(tr("Expanded view"));
    expand_->setHoverColor(systemBlue());
    expand_->setCentersContent(true);
    expand_->setFixedSize(18, 18);
    expand_->setSymbolSize(12);
    connect(expand_, &QAbstractButton::clicked, this,
            [this] { model_.expandModule(DesktopModule::modelViewer, false); });
    row->addWidget(expand_);
    setModuleTitleAccessory(this, accessory);
    // The name reads whole; where the row cannot hold both, the expand
    // button takes the line below.
    setModuleTitleWholeBeforeAccessory(this);
  }

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  openButton_ = new QPushButton(tr("Open…"), this);
  exampleButton_ = new QPushButton(tr("Example"), this);
  resetButton_ = new QPushButton(tr("Reset View"), this);
  wireframeButton_ = new QPushButton(tr("Wireframe"), this);
  wireframeButton_->setCheckable(true);
  clearButton_ = viewerIconButton(QStringLiteral("trash"), tr("Clear model"), this);
  spinner_ = smallBusySpinner(this);
  for (QWidget* control : std::initializer_list<QWidget*>{openButton_, exampleButton_, resetButton_, wireframeButton_,
                                                          clearButton_}) {
    setSmallControlSize(*control);
    controls->addWidget(control);
  }
  controls->addWidget(spinner_);
  if (expanded_) {
    controls->addStretch(1);
  } else {
    controls->addStretch(0);
  }
  layout->addLayout(controls);

  auto* viewport = new ModelViewerViewport(model_, dropTargeted_, this);
  viewport_ = viewport;
  viewport_->setObjectName(QStringLiteral("modelViewerViewport"));
  // The card is as tall as its content: the well keeps its 150 points there,
  // with the info line and a wrapped error beneath it. Expanded, it asks for
  // 400 and grows with the room, never below 160.
  viewport_->setMinimumHeight(expanded_ ? 160 : 150);
  viewport->setIdealHeight(expanded_ ? 400 : 150);
  viewport_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  viewportLayout_ = new QVBoxLayout(viewport_);
  viewportLayout_->setContentsMargins(1, 1, 1, 1);
  prompt_ = new QWidget(viewport_);
  auto* promptLayout = new QVBoxLayout(prompt_);
  // Centred in the viewport without margins of its own, so that at a large
  // text size the two lines keep their height in the compact card.
  promptLayout->setContentsMargins(0, 0, 0, 0);
  promptLayout->setSpacing(8);
  promptLayout->addStretch(1);
  for (const QString& text : {QString(), tr("Drop a 3D model or open a file")}) {
    auto* line = new QLabel(text, prompt_);
    // The first line is the prompt's picture, which its words say.
    if (text.isEmpty()) hideFromAccessibility(*line);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    promptLayout->addWidget(line);
  }
  // The caption style, following the text size as the prompt's body does.
  auto* formats = new QLabel(tr("OBJ · STL · PLY"), prompt_);
  formats->setObjectName(QStringLiteral("modelViewerFormats"));
  formats->setTextFormat(Qt::PlainText);
  formats->setAlignment(Qt::AlignCenter);
  const auto sizeFormats = [this, formats] { formats->setFont(scaledFont(10, model_.appFontSize(), QFont::Normal)); };
  sizeFormats();
  connect(&model_, &AppModel::appFontSizeChanged, formats, sizeFormats);
  promptLayout->addWidget(formats);
  promptLayout->addStretch(1);
  viewportLayout_->addWidget(prompt_);
  layout->addWidget(viewport_, 1);

  infoLine_ = new QWidget(this);
  auto* info = new QHBoxLayout(infoLine_);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(2);
  nameLabel_ = viewerCaption(infoLine_);
  nameLabel_->setObjectName(QStringLiteral("modelViewerName"));
  nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  trianglesLabel_ = viewerCaption(infoLine_);
  trianglesLabel_->setObjectName(QStringLiteral("modelViewerTriangles"));
  // Elided at its own width, known only once laid out.
  nameLabel_->setMinimumWidth(1);
  nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  nameLabel_->installEventFilter(this);
  info->addWidget(nameLabel_, 1);
  info->addWidget(trianglesLabel_);
  layout->addWidget(infoLine_);
  if (expanded_) layout->addWidget(makeOrbitRow());

  errorLine_ = new QWidget(this);
  auto* error = new QHBoxLayout(errorLine_);
  error->setContentsMargins(0, 0, 0, 0);
  errorLabel_ = viewerCaption(errorLine_);
  errorLabel_->setObjectName(QStringLiteral("modelViewerError"));
  errorLabel_->setWordWrap(true);
  setLabelColor(errorLabel_, systemRed());
  // A bordered button of the symbol alone.
  dismissButton_ = new QPushButton(errorLine_);
  dismissButton_->setObjectName(tr("Dismiss"));
  dismissButton_->setAccessibleName(tr("Dismiss"));
  dismissButton_->setProperty("symbol", QStringLiteral("xmark"));
  error->addWidget(errorLabel_, 1, Qt::AlignTop);
  error->addWidget(dismissButton_, 0, Qt::AlignTop);
  layout->addWidget(errorLine_);
  if (!expanded_) layout->addStretch(1);

  if (viewer_) {
    connect(openButton_, &QPushButton::clicked, viewer_, [this] { viewer_->presentOpenPanel(); });
    connect(exampleButton_, &QPushButton::clicked, viewer_, [this] { viewer_->loadExample(); });
    connect(resetButton_, &QPushButton::clicked, viewer_, [this] { viewer_->resetView(); });
    connect(wireframeButton_, &QPushButton::toggled, viewer_, [this](bool on) {
      if (viewer_->wireframe() != on) viewer_->setWireframe(on);
    });
    connect(clearButton_, &QToolButton::clicked, viewer_, [this] { viewer_->clear(); });
    connect(dismissButton_, &QPushButton::clicked, viewer_, [this] { viewer_->clearError(); });
    for (auto changed : {&ModelViewerModel::loadedModelChanged, &ModelViewerModel::isLoadingChanged,
                         &ModelViewerModel::errorChanged, &ModelViewerModel::wireframeChanged}) {
      connect(viewer_, changed, this, &DesktopModelViewerModule::refreshFromViewer);
    }
    for (auto changed : {&ModelViewerModel::yawChanged, &ModelViewerModel::pitchChanged,
                         &ModelViewerModel::zoomChanged, &ModelViewerModel::wireframeChanged}) {
      connect(viewer_, changed, this, &DesktopModelViewerModule::updateCamera);
    }
  }
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopModelViewerModule::applyAppearance);
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopModelViewerModule::applyTextSize);
  applyTextSize();
  applyAppearance();
  refreshFromViewer();
}

void DesktopModelViewerModule::applyTextSize() {
  const AppFontSize size = model_.appFontSize();
  for (QLabel* caption : {nameLabel_, errorLabel_, orbitHint_})
    if (caption) caption->setFont(scaledFont(10, size, QFont::Normal));
  trianglesLabel_->setFont(scaledFont(10, size, QFont::Normal, FontDesign::standard, true));
  const int side = scaledSymbolSide(viewerSymbolPoints, scale(size));
  for (auto* button : findChildren<QAbstractButton*>())
    if (!button->property("symbol").toString().isEmpty()) button->setIconSize(QSize(side, side));
  // The icons are drawn at the new size.
  applyAppearance();
  elideName();
}

QWidget* DesktopModelViewerModule::makeOrbitRow() {
  orbitRow_ = new QWidget(this);
  auto* layout = new QHBoxLayout(orbitRow_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  struct Step {
    const char* symbol;
    QString text;
    std::function<void(ModelViewerModel&)> action;
  };
  const Step steps[] = {
      {"arrow.left", tr("Orbit left"), [](ModelViewerModel& v) { v.rotate(-viewerOrbitStep, 0); }},
      {"arrow.right", tr("Orbit right"), [](ModelViewerModel& v) { v.rotate(viewerOrbitStep, 0); }},
      {"arrow.up", tr("Orbit up"), [](ModelViewerModel& v) { v.rotate(0, viewerOrbitStep); }},
      {"arrow.down", tr("Orbit down"), [](ModelViewerModel& v) { v.rotate(0, -viewerOrbitStep); }},
      // The viewer's own bounds clamp the product.
      {"minus.magnifyingglass", tr("Zoom out"), [](ModelViewerModel& v) { v.zoomBy(viewerZoomOutStep); }},
      {"plus.magnifyingglass", tr("Zoom in"), [](ModelViewerModel& v) { v.zoomBy(viewerZoomInStep); }},
  };
  for (const Step& step : steps) {
    auto* button = viewerIconButton(QString::fromLatin1(step.symbol), step.text, orbitRow_);
    connect(button, &QToolButton::clicked, this, [this, action = step.action] {
      if (viewer_) action(*viewer_);
    });
    layout->addWidget(button);
  }
  layout->addStretch(1);
  orbitHint_ = viewerCaption(orbitRow_);
  orbitHint_->setObjectName(QStringLiteral("modelViewerOrbitHint"));
  orbitHint_->setText(tr("Drag to orbit · Scroll or pinch to zoom"));
  layout->addWidget(orbitHint_);
  return orbitRow_;
}

void DesktopModelViewerModule::applyAppearance() {
  const auto& palette = viewerPalette(model_);
  const auto tinted = [](QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
  };
  tinted(prompt_, withAlpha(palette.ink, 0.5));
  if (expand_) {
    // The control foreground, as the Rado Redozuz button: grey at rest,
    // the hover colour under the pointer.
    expand_->setLightInk(model_.usesDarkDesktopAppearance());
  }
  tinted(infoLine_, withAlpha(palette.ink, 0.55));
  if (orbitRow_) tinted(orbitRow_, withAlpha(palette.ink, 0.55));
  // The bordered buttons are the host card's, whose faces follow its appearance.
  for (QPushButton* button : {openButton_, exampleButton_, resetButton_, wireframeButton_, dismissButton_})
    takeDesktopControlsLook(*button, palette.isForDarkWallpaper);
  // The orbit row is painted in the ink at 55 %, its symbols too; the
  // control row's and the error line's buttons in the control ink.
  for (auto* button : findChildren<QAbstractButton*>()) {
    const QString symbol = button->property("symbol").toString();
    if (symbol.isEmpty()) continue;
    const bool orbit = orbitRow_ && button->parentWidget() == orbitRow_;
    button->setIcon(symbolIcon(symbol, withAlpha(palette.ink, orbit ? 0.55 : 0.7), button->iconSize().width()));
  }
  auto* icon = prompt_->findChildren<QLabel*>().value(0);
  if (icon) icon->setPixmap(symbolIcon(QStringLiteral("cube.transparent"), withAlpha(palette.ink, 0.5), expanded_ ? 44 : 28)
                                .pixmap(expanded_ ? 44 : 28));
  viewport_->update();
}

void DesktopModelViewerModule::refreshFromViewer() {
  const bool loading = viewer_ && viewer_->isLoading();
  const bool hasContent = viewer_ && viewer_->loadedModel();
  openButton_->setEnabled(!loading);
  exampleButton_->setVisible(!hasContent);
  exampleButton_->setEnabled(!loading);
  resetButton_->setVisible(hasContent);
  wireframeButton_->setVisible(hasContent);
  clearButton_->setVisible(hasContent);
  spinner_->setVisible(loading);
  if (viewer_) {
    const QSignalBlocker quiet(wireframeButton_);
    wireframeButton_->setChecked(viewer_->wireframe());
  }
  updateContent();
  infoLine_->setVisible(hasContent);
  if (orbitRow_) orbitRow_->setVisible(hasContent);
  const QString error = viewer_ ? viewer_->error() : QString();
  errorLine_->setVisible(!error.isEmpty());
  errorLabel_->setText(error);
}

void DesktopModelViewerModule::updateContent() {
  const auto loaded = viewer_ ? viewer_->loadedModel() : nullptr;
  if (!loaded) {
    delete surface_;
    surface_ = nullptr;
    prompt_->show();
    return;
  }
  prompt_->hide();
  if (surface_) {
    surface_->refresh();
  } else if (!awaitingOpenGL_) {
    // The surface's context waits for the driver's load off the GUI thread;
    // the well stays empty meanwhile.
    awaitingOpenGL_ = true;
    whenOpenGLIsLoaded(this, [this] {
      awaitingOpenGL_ = false;
      makeSurface();
    });
  }
  nameLabel_->setToolTip(loaded->name);
  trianglesLabel_->setText(tr("%1 triangles").arg(QLocale().toString(loaded->triangles)));
  elideName();
}

void DesktopModelViewerModule::makeSurface() {
  if (surface_ || !viewer_ || !viewer_->loadedModel()) return;
  QPointer<ModelViewerModel> viewer = viewer_;
  surface_ = new ModelViewerSurface(viewer_, [viewer]() -> std::shared_ptr<SceneNode> {
    if (!viewer || !viewer->loadedModel()) return nullptr;
    return viewer->loadedModel()->node;
  }, viewport_);
  surface_->setObjectName(QStringLiteral("modelViewerSurface"));
  if (model_.clock()) surface_->setClock(model_.clock());
  // The card sits in a scrolling column: a scroll passing over it moves the
  // column, and zooms only once a click chose the model.
  if (!expanded_) keepWheelForScrolling(surface_);
  viewportLayout_->addWidget(surface_);
  connect(viewer_, &QObject::destroyed, surface_, &ModelViewerSurface::forgetViewer);
  surface_->refresh();
}

void DesktopModelViewerModule::updateCamera() {
  if (surface_) surface_->refresh();
}

void DesktopModelViewerModule::elideName() {
  const QString name = nameLabel_->toolTip();
  nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(nameLabel_->width(), 1)));
}

void DesktopModelViewerModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elideName();
}

bool DesktopModelViewerModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nameLabel_ && event->type() == QEvent::Resize) elideName();
  return QWidget::eventFilter(watched, event);
}

void DesktopModelViewerModule::setDropTargeted(bool targeted) {
  if (dropTargeted_ == targeted) return;
  dropTargeted_ = targeted;
  viewport_->update();
}

void DesktopModelViewerModule::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  setDropTargeted(true);
}

void DesktopModelViewerModule::dragLeaveEvent(QDragLeaveEvent* event) {
  setDropTargeted(false);
  QWidget::dragLeaveEvent(event);
}

void DesktopModelViewerModule::dropEvent(QDropEvent* event) {
  setDropTargeted(false);
  const auto urls = event->mimeData()->urls();
  if (!viewer_ || viewer_->isLoading() || urls.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Only the first file; an item that gives no file URL is dropped silently.
  const QUrl url = urls.first();
  if (!url.isLocalFile()) return;
  QMetaObject::invokeMethod(viewer_, [viewer = viewer_, url] {
    if (viewer) viewer->load(url);
  }, Qt::QueuedConnection);
}

}  // namespace Orvanta
