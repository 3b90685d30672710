#pragma once
// What lies under the desktop's own windows where no compositor shows it
// through them: a see-through window there shows black wherever it paints
// nothing, so the columns paint the part of the backdrop they cover
// themselves. The windows that paint the desktop (the backdrop's, one per
// screen) register here and say when what they show changed (a new
// picture, a layer shown or hidden, a new tint); a moving wallpaper's
// frames do not count, the columns keep the last still of it. What moves
// over a still (the lander's flight and the ground it is seen over) says
// where, and the windows that paint the desktop take that part again.
//
// Thread: main thread only. Nothing fails: no registered window shown under
// a rectangle gives a null picture.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace Orvanta {

class DesktopUnderlay final : public QObject {
  Q_OBJECT
 public:
  static DesktopUnderlay& shared();

  // `window` paints the desktop while it is shown; it counts until it goes.
  void add(QWidget& window);
  // What a registered window shows changed: changed() follows on the next
  // turn, once for any number of calls.
  void announceChange();
  // What a registered window shows moved within `globalArea` (global,
  // device independent): changedIn() follows on the next turn with every
  // such area, once for any number of calls.
  void announceChangeIn(const QRect& globalArea);

  // The registered windows' paint under `globalArea` (global, device
  // independent) at `ratio` device pixels a point; null when none is shown
  // there.
  QImage picture(const QRect& globalArea, qreal ratio) const;

 signals:
  void changed();
  void changedIn(const QRegion& globalArea);

 private:
  std::vector<QPointer<QWidget>> windows_;
  bool announcing_ = false;
  QRegion changedArea_;
};

}  // namespace Orvanta
