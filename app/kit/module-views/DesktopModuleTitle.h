#pragma once
// A module's title row: an optional glyph (a symbol at the row's font, the
// lander's craft in a 16-point frame), then the name in the palette's ink at
// reduced strength. The name is shown as plain text; when
// eliding, it may be narrower than the name and is cut at the end with "…"
// (the whole name then in its tooltip).
// Owner: its parent widget. Thread: main thread only.
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <optional>

#include "app/model/settings-store/AppFontSize.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

class DesktopModuleTitle : public QWidget {
  Q_OBJECT
 public:
  DesktopModuleTitle(QString title, std::optional<QString> systemImage, std::optional<DesktopModule> module,
                     QWidget* parent = nullptr);
  void setAppearance(const DesktopDashboardPalette& palette, AppFontSize fontSize);
  // A renamed module keeps its row; the glyph changes only where the row has one.
  void setTitle(QString title, std::optional<QString> systemImage);
  // The whole name.
  QString title() const { return title_; }
  // The name as drawn now.
  QString shownTitle() const { return titleLabel_->text(); }
  // Off: the row asks for the whole name's width. On: it takes what it gets.
  void setElidesTitle(bool elides);
  // Whether a row `width` wide would show the whole name, at the smallest
  // size a long name is drawn at: the measure the row itself fits by.
  bool showsWholeIn(int width) const;
  // The same for the name in `row`, beside the row's other shown widgets and
  // `fullControls`, counted even while hidden: `compactControls` are the
  // narrow stand-in for them and take no room of their own.
  bool showsWholeInRow(const QWidget& row, const QWidget* fullControls, const QWidget* compactControls) const;
  // The share of its size a long name may give up before it is cut (none
  // unless a card's design asks for it).
  void setMinimumScale(double scale);
  // The whole name at its full size, whatever is shown now: a row gives the
  // name its width before what spreads beside it.
  QSize sizeHint() const override;
  // A cut name keeps at least its first character and "…" at the smallest
  // size: a row too narrow for everything never squeezes the name to nothing.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitTitle();
  // The name as shown in `width` for the label (glyph left out) at a size
  // in pixels.
  QString shownAt(int width, double pixels) const;
  QFont fontAt(double pixels) const;
  // The share of its full size a title whose name is drawn at `pixels`
  // keeps, and the glyph's side, its gap and both together at that share.
  double shareAt(double pixels) const;
  int glyphSideAt(double pixels) const;
  int glyphGapAt(double pixels) const;
  int glyphRoomAt(double pixels) const;
  int labelWidth(int width, double pixels) const;
  double smallestPixels() const;

  void showGlyph();

  static constexpr int framedGlyphSide = 16;
  static constexpr int glyphGap = 7;
  QLabel* glyph_ = nullptr;
  bool framedGlyph_ = false;
  int glyphSide_ = framedGlyphSide;
  // Degrees the glyph is turned about its centre, clockwise (the flight
  // tracker's airplane climbs).
  double glyphTurn_ = 0;
  QLabel* titleLabel_;
  QString title_;
  std::optional<QString> symbol_;
  QColor ink_;
  // The row's font at its full size; a long name is drawn smaller.
  QFont fullFont_;
  // The full size before its rounding to whole pixels: the least size is
  // its share of this, so that it follows the text size exactly.
  double scaledPixels_ = 11;
  bool elides_ = false;
  double minimumScale_ = 1.0;
};

// The title row's name at its full size and in its ink: a caption inside a
// view that reads as a module title takes these.
QFont moduleTitleFont(AppFontSize fontSize);
QColor moduleTitleInk(const DesktopDashboardPalette& palette);

// What a built-in module's title row shows: the heading the module's own
// view gives itself (mostly upper case, some with a symbol), which is not
// always its name in menus and settings. The lander draws its own glyph.
struct ModuleHeading {
  QString title;
  std::optional<QString> systemImage;
};
ModuleHeading moduleHeading(DesktopModule module);

}  // namespace Orvanta
