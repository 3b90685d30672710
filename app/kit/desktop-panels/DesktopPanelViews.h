#pragma once
// The small views of the desktop panels: a symbol button that tints under
// the pointer and takes the first click, a strip that drags its window, and
// the 40-point grid drawn behind a column while it is dragged.
// Owner: their parent widget. Thread: main thread only.
#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class DesktopIconButton : public QToolButton {
  Q_OBJECT
 public:
  DesktopIconButton(QString systemName, QString helpText, QColor tint, bool darkWallpaper,
                    std::function<void()> action, QWidget* parent = nullptr);
  void update(QString systemName, QString helpText, QColor tint, bool darkWallpaper);
  // Above normal thickens the symbol's strokes, as a bold font's symbol.
  void setSymbolWeight(QFont::Weight weight);
  bool isHovered() const { return hovered_; }
  const QString& systemName() const { return systemName_; }
  const DesktopIconButtonTints& tints() const { return tints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void applyTint();

  QString systemName_;
  QColor tint_;
  bool darkWallpaper_ = false;
  DesktopIconButtonTints tints_;
  QFont::Weight symbolWeight_ = QFont::Normal;
  bool hovered_ = false;
};

// Dragging moves the window (a desktop panel through its user clamp);
// onDragBegan and onDragEnded come in pairs, also for a click without a move
// and for a drag whose mouse grab is lost (the area or its window hidden, a
// modal window blocking it, the grab taken, a move without the button, a new
// press).
class WindowDragArea : public QWidget {
  Q_OBJECT
 public:
  explicit WindowDragArea(QWidget* parent = nullptr);
  std::function<void(QWidget*)> onDragBegan;
  std::function<void(QWidget*)> onDragEnded;
  bool isDragging() const { return dragging_; }

 protected:
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void endDrag();

  bool dragging_ = false;
  QPointF pressGlobal_;
  QPointF windowOrigin_;
};

// Where a dragged card would land: a capsule 3 points high in the theme
// colour, laid over the stack in a gap; it takes no clicks.
class DesktopDropMarker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int markerHeight = 3;
  explicit DesktopDropMarker(QWidget* parent = nullptr);
  void setColor(QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Lines every 40 points from each of the four edges.
class DesktopColumnGridView : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopColumnGridView(QColor lineColor, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor lineColor_;
};

}  // namespace Orvanta
