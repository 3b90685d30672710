#pragma once
// A row of two parts with a flexible space between them: the leading part
// at the leading edge, the trailing one at the trailing edge, vertically
// centred. Where the row is too narrow for both whole, the leading part
// keeps its width and the trailing one takes the line below, `indent` in
// from the leading edge, so that neither text is cut while there is room.
//
// Owner: its parent widget. Thread: main thread.
#include <QWidget>

namespace Orvanta {

class WeatherWrappingRow final : public QWidget {
 public:
  WeatherWrappingRow(QWidget* leading, QWidget* trailing, int spacing, int lineSpacing, int indent,
                     QWidget* parent = nullptr);

  // True while the trailing part stands on the line below.
  bool wraps() const { return wraps_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool wrapsAt(int width) const;
  int heightOf(bool wraps) const;
  void place();

  QWidget* leading_;
  QWidget* trailing_;
  int spacing_;
  int lineSpacing_;
  int indent_;
  bool wraps_ = false;
};

}  // namespace Orvanta
