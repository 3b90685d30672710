/*
 * Decides what moves behind a synthesizer host and keeps a single child view for it. A free
 * function turns service and model state into none, fluid or generated; the layer asks it again on
 * sound, visualizer, tracks and wallpaper signals and swaps the child only when the answer
 * differs. Theme changes recolour the living child instead. Sizes travel by event filter, not by a
 * layout: parent to layer, then layer to child. The card fill follows its parent the same way and
 * paints from a cached image.
 */
#include "app/synth/views/SynthBackdropLayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/model/AppModel.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/SynthFluidBackdrop.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

QColor themeAccent(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue), 1.0F);
}

// Keeps `child` over the whole of its parent.
void fillParent(QWidget& child) {
  if (child.parentWidget()) child.setGeometry(child.parentWidget()->rect());
}

}  // namespace

// The tests run from strongest to weakest: the studio hides any backdrop, and a sound without a
// design source gets the fluid whatever the mode says. The wallpaper test binds only the expanded
// host. With the wallpaper enabled, the weather wallpaper off and the mode abstract, the expanded
// host gets fluid while the full desktop gets generated.
SynthBackdropKind synthBackdropKind(const AppModel& model, const SynthesizerService& synthesizer,
                                    SynthBackdropLayer::Host host) {
  if (synthesizer.showsTracks()) return SynthBackdropKind::none;
  const auto& design = synthesizer.soundDesign();
  if (!design || !design->source) return SynthBackdropKind::fluid;
  const auto mode = synthesizer.generatedVisualizer();
  if (mode == SynthGeneratedVisualizer::off) return SynthBackdropKind::fluid;
  if (host == SynthBackdropLayer::Host::expanded) {
    const auto& wallpaper = model.desktopAnimatedWallpaper();
    // The wallpaper already draws the same picture behind the panel.
    if (wallpaper.isEnabled && model.desktopWeatherWallpaper() == DesktopWeatherWallpaperMode::off &&
        (mode == SynthGeneratedVisualizer::abstract || wallpaper.animation == DesktopWallpaperAnimation::fractalTerrain))
      return SynthBackdropKind::fluid;
  }
  return SynthBackdropKind::generated;
}

SynthBackdropLayer::SynthBackdropLayer(AppModel& model, SynthesizerService& synthesizer, Host host, QWidget* parent)
    : QWidget(parent), model_(model), synthesizer_(synthesizer), host_(host) {
  setObjectName(QStringLiteral("synthBackdropLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A picture of the sound behind the controls: nothing to read out.
  hideNewWidgetFromAccessibility(*this);
  // Two filters make a chain: the parent's resize sets the layer's geometry, and the layer's own
  // resize then sets the content's.
  if (parent) parent->installEventFilter(this);
  installEventFilter(this);
  fillParent(*this);
  for (auto signal : {&SynthesizerService::soundChanged, &SynthesizerService::generatedVisualizerChanged,
                      &SynthesizerService::showsTracksChanged})
    connect(&synthesizer_, signal, this, &SynthBackdropLayer::refresh);
  for (auto signal : {&AppModel::desktopAnimatedWallpaperChanged, &AppModel::desktopWeatherWallpaperChanged})
    connect(&model_, signal, this, &SynthBackdropLayer::refresh);
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged})
    connect(&model_, signal, this, &SynthBackdropLayer::refreshAppearance);
  refresh();
}

bool SynthBackdropLayer::eventFilter(QObject* object, QEvent* event) {
  if (object == parentWidget() && event->type() == QEvent::Resize) fillParent(*this);
  if (object == this && event->type() == QEvent::Resize && content_) content_->setGeometry(rect());
  return QWidget::eventFilter(object, event);
}

void SynthBackdropLayer::refresh() {
  const SynthBackdropKind kind = synthBackdropKind(model_, synthesizer_, host_);
  // content_ is a QPointer and turns null if the child is destroyed elsewhere, so an unchanged
  // kind is then built again. The kind none has no content by design and needs its own test.
  if (kind == kind_ && (content_ || kind == SynthBackdropKind::none)) return;
  kind_ = kind;
  // The old view goes before the new one is made, so two never run together. For none the pointer
  // simply stays null and the steps below are skipped.
  delete content_;
  const bool full = host_ == Host::fullDesktop;
  const QColor ink = modulePalette(model_).ink;
  if (kind == SynthBackdropKind::generated) {
    content_ = new SynthGeneratedVisualizerView(synthesizer_, model_.usesDarkDesktopAppearance(), full ? 1.0 : 0.6,
                                                std::nullopt, this);
  } else if (kind == SynthBackdropKind::fluid) {
    // This factor multiplies the wash, tracer and ripple opacities: 0.46 gives the expanded host
    // the same picture at under half strength.
    content_ = new SynthFluidBackdrop(synthesizer_, ink, themeAccent(model_), full ? 1.0 : 0.46, this);
  }
  if (content_) {
    content_->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until shown explicitly.
    content_->show();
  }
}

// Recolours in place, so a theme change does not restart the running picture. With no content both
// casts give null and nothing happens.
void SynthBackdropLayer::refreshAppearance() {
  if (auto* generated = qobject_cast<SynthGeneratedVisualizerView*>(content_)) {
    generated->setDark(model_.usesDarkDesktopAppearance());
  } else if (auto* fluid = qobject_cast<SynthFluidBackdrop*>(content_)) {
    fluid->setColours(modulePalette(model_).ink, themeAccent(model_));
  }
}

SynthCardFill::SynthCardFill(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parent) parent->installEventFilter(this);
  fillParent(*this);
}

void SynthCardFill::setFill(std::optional<QColor> fill, std::optional<QColor> border) {
  if (fill == fill_ && border == border_) return;
  fill_ = fill;
  border_ = border;
  // A null image fails the size test in paintEvent, which makes the next paint draw the card
  // again.
  face_ = QImage();
  update();
}

bool SynthCardFill::eventFilter(QObject* object, QEvent* event) {
  if (object == parentWidget() && event->type() == QEvent::Resize) fillParent(*this);
  return QWidget::eventFilter(object, event);
}

void SynthCardFill::paintEvent(QPaintEvent*) {
  if (!fill_ && !border_) return;
  // Drawn once per size and colour: a moving backdrop repaints the card
  // every frame, and its antialiased outline costs far more than a blend.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // Size alone is not enough: 200 points at ratio 1 and 100 points at ratio 2 both need 200
  // pixels, yet differ in corner radius and line width.
  if (face_.size() != pixels || face_.devicePixelRatio() != ratio) {
    face_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    face_.setDevicePixelRatio(ratio);
    face_.fill(Qt::transparent);
    QPainter painter(&face_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath card;
    // The half-point inset keeps the 1-point border inside the widget: a path starting at 0.5 is
    // stroked from 0 to 1 instead of losing its outer half.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 26, 26);
    if (fill_) painter.fillPath(card, *fill_);
    if (border_) painter.strokePath(card, QPen(*border_, 1));
  }
  QPainter(this).drawImage(QPointF(0, 0), face_);
}

}  // namespace Orvanta
