#pragma once
// The compression knob: a dial with four detents (Off, Gentle, Balanced,
// Strong) and its label. A drag counts one detent per 20 points right or up
// from where it started; the arrows step one; a double click turns it off.
// It writes only through `selected`, once per detent change (and at a double
// click, also at Off); its owner writes the clip and shows the value back.
//
// Thread: main thread.
#include <QColor>
#include <QWidget>

#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorCompressionKnob : public QWidget {
  Q_OBJECT
 public:
  static constexpr int dialSize = 36;

  explicit VideoEditorCompressionKnob(QWidget* parent = nullptr);
  VideoEditorCompression value() const { return value_; }
  // Shown without reporting.
  void showValue(VideoEditorCompression value);
  void setColors(const QColor& ink, const QColor& accent);
  const QColor& accent() const { return accent_; }
  // The application's text size, as a factor of the label's 8 points.
  void setFontScale(double scale);
  // The detent `index` (clamped to 0...3), reported when it differs.
  void select(int index);
  QString label() const;

  // Detents a drag by (dx, dy) from its start moves: 20 points a detent,
  // halves away from zero, right and up raising.
  static int dragSteps(double dx, double dy);

  QSize sizeHint() const override;

 signals:
  void selected(VideoEditorCompression value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool onDial(const QPointF& at) const;

  VideoEditorCompression value_ = VideoEditorCompression::off;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<QPointF> pressedAt_;
  std::optional<int> dragStart_;
};

}  // namespace Orvanta
