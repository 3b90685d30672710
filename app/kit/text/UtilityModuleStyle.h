#pragma once
// What the utility modules' views share: the palette's ink at an opacity,
// the system font at a size scaled by the text-size setting, and a one-line
// label that shrinks its font down to a floor to fit its width.
// Owner: widgets belong to their parent. Thread: main thread only.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "app/model/settings-store/AppFontSize.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

QColor withOpacity(const QColor& color, double opacity);

// The system font at `size` desktop points times the text-size scale.
QFont appScaledFont(double size, QFont::Weight weight, AppFontSize fontSize, double tracking = 0);

// One line of plain text drawn in one colour; the font shrinks down to
// `minimumScale` of its size when the width is short, then the text is cut.
class FittingLabel : public QWidget {
  Q_OBJECT
 public:
  explicit FittingLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  void setTextFont(const QFont& font);
  void setColor(const QColor& color);
  void setMinimumScale(double scale) { minimumScale_ = scale; }
  void setAlignment(Qt::Alignment alignment);
  // The font the text is drawn in at the current width.
  QFont fittedFont() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  QColor color_ = Qt::white;
  double minimumScale_ = 1.0;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace Orvanta
