#include "app/audio/visualizer/views/AudioVisualizerViews.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

void registerGlyph(const char* name, QString glyph) { registerGlyphSymbol(QString::fromLatin1(name), std::move(glyph)); }

// A speaker cone with `waves` arcs, or struck through for none.
void registerSpeaker(const char* name, int waves) {
  registerSymbolPainter(QString::fromLatin1(name), [waves](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = bounds.width(), h = bounds.height();
    const QPointF o = bounds.topLeft();
    QPainterPath cone;
    cone.moveTo(o + QPointF(0, h * 0.35));
    cone.lineTo(o + QPointF(w * 0.22, h * 0.35));
    cone.lineTo(o + QPointF(w * 0.48, h * 0.1));
    cone.lineTo(o + QPointF(w * 0.48, h * 0.9));
    cone.lineTo(o + QPointF(w * 0.22, h * 0.65));
    cone.lineTo(o + QPointF(0, h * 0.65));
    cone.closeSubpath();
    painter.fillPath(cone, tint);
    QPen pen(tint, std::max(1.0, w / 12));
    painter.setPen(pen);
    if (waves == 0) {
      painter.drawLine(o + QPointF(w * 0.6, h * 0.3), o + QPointF(w * 0.95, h * 0.7));
      painter.drawLine(o + QPointF(w * 0.95, h * 0.3), o + QPointF(w * 0.6, h * 0.7));
    }
    for (int wave = 1; wave <= waves; ++wave) {
      const double r = w * (0.14 + 0.15 * wave);
      painter.drawArc(QRectF(o.x() + w * 0.42 - r, o.y() + h / 2 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    painter.restore();
  });
}

// The transport symbols as shapes: the text fonts here lack their glyphs.
enum class TransportShape { play, pause, playPause, previous, next };

void registerTransport(const char* name, TransportShape shape) {
  registerSymbolPainter(QString::fromLatin1(name), [shape](QPainter& painter, const QRectF& bounds,
                                                           const QColor& tint) {
    const double w = bounds.width(), h = bounds.height();
    const QPointF o = bounds.topLeft();
    const auto at = [&](double x, double y) { return o + QPointF(w * x, h * y); };
    QPainterPath path;
    const auto triangle = [&](double from, double to) {
      path.moveTo(at(from, 0.15));
      path.lineTo(at(to, 0.5));
      path.lineTo(at(from, 0.85));
      path.closeSubpath();
    };
    const auto bar = [&](double left, double width) { path.addRect(QRectF(at(left, 0.15), at(left + width, 0.85))); };
    switch (shape) {
      case TransportShape::play: triangle(0.2, 0.85); break;
      case TransportShape::pause:
        bar(0.2, 0.22);
        bar(0.58, 0.22);
        break;
      case TransportShape::playPause:
        triangle(0.05, 0.5);
        bar(0.58, 0.14);
        bar(0.8, 0.14);
        break;
      case TransportShape::previous:
        bar(0.1, 0.16);
        triangle(0.9, 0.26);
        break;
      case TransportShape::next:
        triangle(0.1, 0.74);
        bar(0.74, 0.16);
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, tint);
    painter.restore();
  });
}

void registerWaveform() {
  registerSymbolPainter(QStringLiteral("waveform"), [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double heights[] = {0.3, 0.65, 1.0, 0.5, 0.8, 0.4, 0.6};
    const double step = bounds.width() / 7;
    for (int i = 0; i < 7; ++i) {
      const double bar = bounds.height() * heights[i] * 0.9;
      QPainterPath path;
      path.addRoundedRect(QRectF(bounds.left() + i * step + step * 0.25, bounds.center().y() - bar / 2, step * 0.5, bar),
                          step * 0.25, step * 0.25);
      painter.fillPath(path, tint);
    }
    painter.restore();
  });
}

}  // namespace

void installAudioVisualizerViews() {
  registerWaveform();
  registerSpeaker("speaker.slash.fill", 0);
  registerSpeaker("speaker.wave.1.fill", 1);
  registerSpeaker("speaker.wave.2.fill", 2);
  registerSpeaker("speaker.wave.3.fill", 3);
  registerGlyph("music.note", QStringLiteral("\u266A"));
  registerTransport("backward.end.fill", TransportShape::previous);
  registerTransport("forward.end.fill", TransportShape::next);
  registerTransport("play.fill", TransportShape::play);
  registerTransport("pause.fill", TransportShape::pause);
  registerTransport("playpause.fill", TransportShape::playPause);
  registerModuleView(DesktopModule::audioVisualizer, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* service = dynamic_cast<SystemAudioVisualizerService*>(model.systemAudioVisualizer());
    return new DesktopAudioVisualizerModule(model, service, true, parent);
  });
}

}  // namespace Orvanta
