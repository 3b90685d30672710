#pragma once
// A symbol button of the chat's composer (dictation, voice, send) in the
// desktop's hover look: its symbol rests in its tone and, where that tone is
// the ink's neutral grey, turns pure white or black under the pointer;
// coloured tones keep their colour. While a start is prepared it shows a
// turning arc instead.
//
// Owner: its parent widget. Thread: main thread only.
#include <QPixmap>

#include "app/kit/hover/ControlHover.h"

namespace Orvanta {

class AIChatSymbolButton final : public HoverButton {
  Q_OBJECT
 public:
  explicit AIChatSymbolButton(QWidget* parent = nullptr);

  // `tone` is the colour drawn while the button is enabled; a disabled
  // button dims its ink itself, so its tone is the one it should show.
  void showSymbol(const QString& name, const QColor& tone, int side);
  void showProgress(const QPixmap& arc, int side);

  // No title to shrink to an ellipsis: the symbol's room is the least.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap progress_;
};

}  // namespace Orvanta
