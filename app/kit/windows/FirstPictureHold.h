#pragma once
// The mark of a view whose first picture comes from a thread of its own (the
// 3D views): until the view has painted one, a column's launch reveal keeps
// it covered, and fades the picture in once it is there, so that it comes in
// with its card instead of appearing whole after it.
//
// Owner: the view (its parent). Thread: main thread only.
#include <QObject>

class QWidget;

namespace Orvanta {

class FirstPictureHold final : public QObject {
  Q_OBJECT
 public:
  // None on the offscreen platform, which draws no scene: a view there never
  // gets a first picture.
  static FirstPictureHold* attach(QWidget& view);
  explicit FirstPictureHold(QWidget& view);

  QWidget* view() const;
  // From the view's paint, when it drew a picture.
  void release() { released_ = true; }
  bool isReleased() const { return released_; }

 private:
  bool released_ = false;
};

}  // namespace Orvanta
