#pragma once
// A generated image in a chat bubble: fitted to its aspect ratio within the
// width the bubble gives it and the height limit, its corners rounded. The
// pixmap stays as loaded; only the drawing is fitted.
//
// Owner: its parent widget. Thread: main thread only.
#include <QLabel>

namespace Orvanta {

class AIChatImagePreview final : public QLabel {
  Q_OBJECT
 public:
  static constexpr double cornerRadius = 7;

  AIChatImagePreview(int maximumHeight, QWidget* parent = nullptr);

  // Where the image is drawn in a width of `width`: leading, at the top.
  QRectF fittedRect(int width) const;

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int maximumHeight_;
};

}  // namespace Orvanta
