#include "app/chat/AIChatSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "app/chat/ModuleCreatorToggleIcon.h"
#include "app/kit/SymbolIcons.h"

namespace Orvanta {

namespace {
// Drawing on a 16-by-16 grid scaled into the bounds.
struct Grid {
  QPainter& painter;
  QRectF bounds;
  QPointF at(double x, double y) const {
    return {bounds.left() + x * bounds.width() / 16, bounds.top() + y * bounds.height() / 16};
  }
  QRectF rect(double x, double y, double w, double h) const { return {at(x, y), at(x + w, y + h)}; }
  QPen pen(const QColor& tint, double width = 1.4) const {
    QPen stroke(tint, width * bounds.width() / 16);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    return stroke;
  }
};

void stroke(const Grid& g, const QColor& tint, std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& point : points) {
    const QPointF mapped = g.at(point.x(), point.y());
    if (first) path.moveTo(mapped);
    else path.lineTo(mapped);
    first = false;
  }
  g.painter.setPen(g.pen(tint));
  g.painter.setBrush(Qt::NoBrush);
  g.painter.drawPath(path);
}

void bubble(const Grid& g, const QColor& tint, QRectF box) {
  g.painter.setPen(g.pen(tint, 1.3));
  g.painter.setBrush(Qt::NoBrush);
  g.painter.drawRoundedRect(g.rect(box.x(), box.y(), box.width(), box.height()), 3 * g.bounds.width() / 16,
                            3 * g.bounds.width() / 16);
}

void install(const char* name, std::function<void(const Grid&, const QColor&)> draw) {
  registerSymbolPainter(QString::fromLatin1(name),
                        [draw = std::move(draw)](QPainter& painter, const QRectF& bounds, const QColor& tint) {
                          painter.setRenderHint(QPainter::Antialiasing);
                          draw(Grid{painter, bounds}, tint);
                        });
}
}  // namespace

void installAIChatSymbols() {
  install("arrow.up.circle.fill", [](const Grid& g, const QColor& t) {
    g.painter.setPen(Qt::NoPen);
    g.painter.setBrush(t);
    g.painter.drawEllipse(g.rect(1, 1, 14, 14));
    // The arrow is cut out of the disc, so it shows whatever lies behind.
    g.painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    stroke(g, Qt::black, {{8, 11.5}, {8, 4.8}});
    stroke(g, Qt::black, {{5, 7.6}, {8, 4.6}, {11, 7.6}});
    g.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  });
  install("clock.arrow.circlepath", [](const Grid& g, const QColor& t) {
    g.painter.setPen(g.pen(t));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawArc(g.rect(2, 2, 12, 12), 120 * 16, 300 * 16);
    stroke(g, t, {{2.2, 3.8}, {3.2, 5.6}, {5.2, 5.0}});
    stroke(g, t, {{8, 5}, {8, 8.3}, {10.3, 9.6}});
  });
  // The history button's disclosure mark, drawn small and heavy.
  install("chat.chevron.down", [](const Grid& g, const QColor& t) {
    QPen heavy = g.pen(t, 2.6);
    g.painter.setPen(heavy);
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawPolyline(QPolygonF{g.at(2.5, 5.5), g.at(8, 11), g.at(13.5, 5.5)});
  });
  install("trash", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{3, 4}, {13, 4}});
    stroke(g, t, {{6.2, 4}, {6.6, 2.4}, {9.4, 2.4}, {9.8, 4}});
    stroke(g, t, {{4.3, 4}, {5.1, 14}, {10.9, 14}, {11.7, 4}});
    stroke(g, t, {{8, 6.5}, {8, 11.6}});
  });
  install("bubble.left.and.bubble.right", [](const Grid& g, const QColor& t) {
    bubble(g, t, {1, 2, 9, 6.5});
    bubble(g, t, {6, 7.5, 9, 6.5});
  });
  install("bubble.left", [](const Grid& g, const QColor& t) {
    bubble(g, t, {1.5, 3, 13, 8.5});
    stroke(g, t, {{4, 11.5}, {3.2, 14}, {6.6, 11.5}});
  });
  install("text.bubble", [](const Grid& g, const QColor& t) {
    bubble(g, t, {1.5, 3, 13, 9});
    stroke(g, t, {{4.5, 6.2}, {11.5, 6.2}});
    stroke(g, t, {{4.5, 8.8}, {9.5, 8.8}});
  });
  install("plus.bubble", [](const Grid& g, const QColor& t) {
    bubble(g, t, {1.5, 2.5, 13, 10});
    stroke(g, t, {{8, 5}, {8, 10}});
    stroke(g, t, {{5.5, 7.5}, {10.5, 7.5}});
  });
  install("key", [](const Grid& g, const QColor& t) {
    g.painter.setPen(g.pen(t));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawEllipse(g.rect(1.5, 4.5, 6, 6));
    stroke(g, t, {{7.5, 7.5}, {14.5, 7.5}, {14.5, 10}});
    stroke(g, t, {{12, 7.5}, {12, 9.5}});
  });
  install("folder", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{1.5, 13}, {1.5, 3.5}, {6, 3.5}, {7.5, 5.2}, {14.5, 5.2}, {14.5, 13}, {1.5, 13}});
  });
  install("doc.text", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}, {3.5, 1.5}});
    stroke(g, t, {{5.8, 8}, {10.2, 8}});
    stroke(g, t, {{5.8, 11}, {10.2, 11}});
  });
  install("ladybug", [](const Grid& g, const QColor& t) {
    g.painter.setPen(g.pen(t));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawEllipse(g.rect(4, 4.5, 8, 10));
    g.painter.drawEllipse(g.rect(5.8, 1.8, 4.4, 3.4));
    stroke(g, t, {{8, 5.2}, {8, 14.5}});
    stroke(g, t, {{4, 8}, {1.8, 7}});
    stroke(g, t, {{12, 8}, {14.2, 7}});
    stroke(g, t, {{4.2, 11.5}, {2, 12.8}});
    stroke(g, t, {{11.8, 11.5}, {14, 12.8}});
  });
  install("doc.text.magnifyingglass", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{8.5, 14.5}, {2.5, 14.5}, {2.5, 1.5}, {8.5, 1.5}, {11.5, 4.5}, {11.5, 6.5}});
    stroke(g, t, {{4.5, 6}, {8.5, 6}});
    g.painter.setPen(g.pen(t));
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawEllipse(g.rect(7.5, 7.5, 5, 5));
    stroke(g, t, {{12, 12}, {14.5, 14.5}});
  });
  for (const bool filled : {false, true}) {
    install(filled ? "mic.fill" : "mic", [filled](const Grid& g, const QColor& t) {
      g.painter.setPen(g.pen(t));
      g.painter.setBrush(filled ? QBrush(t) : QBrush(Qt::NoBrush));
      g.painter.drawRoundedRect(g.rect(5.5, 1.5, 5, 8.5), 2.5 * g.bounds.width() / 16, 2.5 * g.bounds.width() / 16);
      g.painter.setBrush(Qt::NoBrush);
      g.painter.drawArc(g.rect(3.2, 4.5, 9.6, 8.2), 180 * 16, 180 * 16);
      stroke(g, t, {{8, 12.7}, {8, 14.6}});
      stroke(g, t, {{5.6, 14.6}, {10.4, 14.6}});
    });
  }
  install("photo.badge.plus", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{1.5, 3}, {11, 3}, {11, 12}, {1.5, 12}, {1.5, 3}});
    stroke(g, t, {{2.5, 11}, {5.5, 7}, {8, 9.5}, {10, 8}});
    stroke(g, t, {{13.2, 9.5}, {13.2, 14.5}});
    stroke(g, t, {{10.7, 12}, {15.7, 12}});
  });
  // A disc with its glyph cut out, so the glyph shows what lies behind.
  const auto cutDisc = [](const Grid& g, const QColor& t, const std::function<void()>& cut) {
    g.painter.setPen(Qt::NoPen);
    g.painter.setBrush(t);
    g.painter.drawEllipse(g.rect(1, 1, 14, 14));
    g.painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cut();
    g.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  install("stop.circle.fill", [cutDisc](const Grid& g, const QColor& t) {
    cutDisc(g, t, [&] {
      g.painter.setBrush(Qt::black);
      g.painter.drawRoundedRect(g.rect(5.2, 5.2, 5.6, 5.6), g.bounds.width() / 16, g.bounds.width() / 16);
    });
  });
  install("waveform.circle.fill", [cutDisc](const Grid& g, const QColor& t) {
    cutDisc(g, t, [&] {
      const std::pair<double, double> bars[] = {{4.6, 1.6}, {6.3, 3.4}, {8, 4.6}, {9.7, 3.0}, {11.4, 1.8}};
      for (const auto& [x, half] : bars) stroke(g, Qt::black, {{x, 8 - half}, {x, 8 + half}});
    });
  });
  install("checkmark.shield.fill", [](const Grid& g, const QColor& t) {
    QPainterPath shield;
    shield.moveTo(g.at(8, 1.2));
    shield.lineTo(g.at(14, 3.4));
    shield.cubicTo(g.at(14, 9.5), g.at(11.5, 13), g.at(8, 14.8));
    shield.cubicTo(g.at(4.5, 13), g.at(2, 9.5), g.at(2, 3.4));
    shield.closeSubpath();
    g.painter.setPen(Qt::NoPen);
    g.painter.setBrush(t);
    g.painter.drawPath(shield);
    g.painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    stroke(g, Qt::black, {{5.2, 8}, {7.2, 10}, {10.8, 5.8}});
    g.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  });
  install("exclamationmark.triangle", [](const Grid& g, const QColor& t) {
    stroke(g, t, {{8, 1.8}, {14.6, 13.8}, {1.4, 13.8}, {8, 1.8}});
    stroke(g, t, {{8, 6}, {8, 9.6}});
    stroke(g, t, {{8, 11.8}, {8, 11.9}});
  });
  install("questionmark.square.dashed", [](const Grid& g, const QColor& t) {
    QPen dashed = g.pen(t, 1.2);
    dashed.setDashPattern({2, 2});
    g.painter.setPen(dashed);
    g.painter.setBrush(Qt::NoBrush);
    g.painter.drawRoundedRect(g.rect(1.5, 1.5, 13, 13), 2 * g.bounds.width() / 16, 2 * g.bounds.width() / 16);
    g.painter.setPen(g.pen(t, 1.3));
    g.painter.drawArc(g.rect(5.6, 3.6, 4.8, 4.4), -60 * 16, 240 * 16);
    stroke(g, t, {{8.3, 7.9}, {8, 9.6}});
    stroke(g, t, {{8, 11.8}, {8, 11.9}});
  });
  install("moduleCreator.toggle", [](const Grid& g, const QColor& t) {
    g.painter.setPen(Qt::NoPen);
    g.painter.setBrush(t);
    g.painter.drawPath(ModuleCreatorToggleIcon::path(g.bounds));
  });
}

}  // namespace Orvanta
