// The painted desktop controls against the style sheets they replace: each
// drawn over the card's dark and light grounds, pixel for pixel, at the
// sizes the sheets gave.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/support/EventWait.h"

using namespace Orvanta;

namespace {

// Replaces the alpha outright, whatever the colour had before. The colour comes in by value, so
// one ink can be reused at many strengths without changing the caller's copy.
QColor withAlphaF(QColor colour, double alpha) {
  colour.setAlphaF(alpha);
  return colour;
}

// Eight-digit colours in Qt style sheets put alpha first, which is the order HexArgb writes: white
// at 0.62 becomes "#9effffff". Painted counterparts of sheets written this way take the QColor as
// it is.
QString hex(const QColor& colour) { return colour.name(QColor::HexArgb); }

// The alpha is written with three decimals, so white at 0.12 reads "rgba(255,255,255,0.120)". That
// text is parsed again by the sheet, so the painted side of these cases passes its colour through
// sheetRgbaColour() to arrive at the same value.
QString rgba(const QColor& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(QString::number(colour.alphaF(), 'f', 3));
}

// `control` on a ground of `ground`, as drawn.
QImage drawn(QWidget* control, const QColor& ground) {
  // The layout gives `control` to this local frame, which deletes it on return. A control can
  // therefore be drawn only once, and anything else wanted from it, such as its size hint, must be
  // read before the call.
  QWidget frame;
  // The frame fills itself with its Window colour, so translucent backgrounds and text blend with
  // the ground as they would on a card.
  frame.setAutoFillBackground(true);
  QPalette colours = frame.palette();
  colours.setColor(QPalette::Window, ground);
  frame.setPalette(colours);
  auto* row = new QHBoxLayout(&frame);
  row->setContentsMargins(3, 3, 3, 3);
  row->addWidget(control);
  // The stretch takes the spare width, so a control that could grow is not widened to fill the
  // frame.
  row->addStretch(1);
  // The minimum keeps tiny controls in a frame of usable size: the 7 point dot with its margins
  // asks for a height of 13 and gets 16.
  frame.resize(frame.sizeHint().expandedTo(QSize(40, 16)));
  frame.show();
  // QImage treats images of different formats as unequal, so both sides of a comparison are
  // brought to one format first.
  return frame.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each function builds a new widget without a parent on every call, because drawn() consumes what
// it is given and each case runs once per ground.
struct Case {
  const char* name;
  // The control under its old sheet, and the painted one.
  std::function<QWidget*(const QColor& ink)> sheet;
  std::function<QWidget*(const QColor& ink)> painted;
};

QToolButton* sheetButton(const QString& sheet) {
  auto* button = new QToolButton;
  button->setStyleSheet(sheet);
  return button;
}

QFont sized(double points, QFont::Weight weight) {
  QFont font;
  font.setPointSizeF(points);
  font.setWeight(weight);
  return font;
}

// A disc on a transparent pixmap, so that the tinted box behind the icon shows around it. The
// pixmap has the 20 point size the buttons ask for as their icon size.
QIcon roundIcon() {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 80, 60));
  painter.drawEllipse(QRectF(3, 3, 14, 14));
  return QIcon(pixmap);
}

// Content for both scroll bar cases: thirty rows are taller than the 180 point area, so there is
// something to scroll. The caller owns the area and gives it either the sheet or the painted bar.
QScrollArea* scrolledRows(const QColor& ink) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  for (int row = 0; row < 30; ++row) {
    auto* label = new QLabel(QStringLiteral("Row %1").arg(row));
    setInkColour(*label, withAlphaF(ink, 0.7));
    column->addWidget(label);
  }
  area->setWidget(content);
  area->setFixedSize(150, 180);
  // A bar bounds its value by its range, which follows from the content and the area's size, so
  // both are set before this.
  area->verticalScrollBar()->setValue(40);
  return area;
}

// Two checkable segments side by side, the second checked; painted ones
// in the weather card's look.
QWidget* segmentRow(const QColor& ink, bool painted) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  for (const bool checked : {false, true}) {
    QToolButton* segment = nullptr;
    // Only painted segments get their look here. Plain ones wait for the sheet that the caller
    // puts on the returned row. QMargins counts left, top, right, bottom, so (7, 1, 7, 1) is the
    // sheet's "padding: 1px 7px".
    if (painted) {
      auto* drawn = new DesktopPaintedButton(row);
      drawn->setLook({.text = withAlphaF(ink, 0.8),
                      .checkedBackground = withAlphaF(ink, 0.16),
                      .border = withAlphaF(ink, 0.22),
                      .padding = QMargins(7, 1, 7, 1)});
      // From here both kinds are handled as QToolButton, so text and checked state cannot differ
      // between them.
      segment = drawn;
    } else {
      segment = new QToolButton(row);
    }
    segment->setText(checked ? QStringLiteral("3 hours") : QStringLiteral("1 hour"));
    segment->setCheckable(true);
    segment->setChecked(checked);
    line->addWidget(segment);
  }
  return row;
}

// Builds each control twice, by sheet and by painting, and compares size hints and then pixels on
// a dark and a light ground. A new painted control is covered by adding a pair to the table; both
// halves must set the same text, font, size and state.
TEST(PaintedControls, DrawTheSheetsTheyReplacePixelForPixel) {
  const Case cases[] = {
      {"preset dot",
       [](const QColor&) {
         auto* dot = sheetButton(QStringLiteral("QToolButton { border: none; border-radius: 3px; background: #ff3db9dc; }"));
         dot->setFixedSize(7, 7);
         // The sheet has no rule for a pressed button, so its dot looks the same held down. The
         // painted dot is pressed too, and must not add a pressed effect of its own.
         dot->setDown(true);
         return dot;
       },
       [](const QColor&) {
         auto* dot = new DesktopPaintedButton;
         dot->setLook({.background = QColor(61, 185, 220), .radius = 3});
         dot->setFixedSize(7, 7);
         dot->setDown(true);
         return dot;
       }},
      {"preset name",
       [](const QColor& ink) {
         auto* name = sheetButton(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                                      .arg(hex(withAlphaF(ink, 0.62))));
         name->setAutoRaise(true);
         name->setFont(sized(10, QFont::DemiBold));
         name->setText(QStringLiteral("Preset 1"));
         return name;
       },
       [](const QColor& ink) {
         auto* name = new DesktopPaintedButton;
         name->setAutoRaise(true);
         name->setFont(sized(10, QFont::DemiBold));
         name->setText(QStringLiteral("Preset 1"));
         // Only the text colour is given: the look's defaults have to match the sheet's missing
         // border and transparent background.
         name->setLook({.text = withAlphaF(ink, 0.62)});
         return name;
       }},
      {"meter bar",
       [](const QColor& ink) {
         auto* bar = new QProgressBar;
         bar->setRange(0, 1000);
         bar->setTextVisible(false);
         // 333 of 1000 across 120 points is 39.96, just short of a whole pixel, so the two bars
         // must also agree on how they round the filled part.
         bar->setValue(333);
         bar->setFixedSize(120, 4);
         bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                                           "QProgressBar::chunk { border-radius: 2px; background: %2; }")
                                .arg(hex(withAlphaF(ink, 0.12)), hex(withAlphaF(ink, 0.68))));
         return bar;
       },
       [](const QColor& ink) {
         auto* bar = new DesktopMeterBar;
         bar->setRange(0, 1000);
         bar->setValue(333);
         bar->setFixedSize(120, 4);
         bar->setColours(withAlphaF(ink, 0.12), withAlphaF(ink, 0.68), 2);
         return bar;
       }},
      {"outlined segments",
       [](const QColor& ink) {
         QWidget* row = segmentRow(ink, false);
         // The sheet sits on the row and reaches both segments through the QAbstractButton
         // selector. Its checked rule changes the background alone, which is what
         // checkedBackground stands for in the painted look.
         row->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; background: transparent; border: 1px solid %2; "
                                           "padding: 1px 7px; } QAbstractButton:checked { background: %3; }")
                                .arg(hex(withAlphaF(ink, 0.8)), hex(withAlphaF(ink, 0.22)), hex(withAlphaF(ink, 0.16))));
         return row;
       },
       [](const QColor& ink) { return segmentRow(ink, true); }},
      {"disabled padded badge",
       [](const QColor& ink) {
         auto* badge = sheetButton(
             QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 7px; padding: 2px 6px; }")
                 .arg(hex(withAlphaF(ink, 0.2)), hex(withAlphaF(ink, 0.03))));
         badge->setFont(sized(7, QFont::Bold));
         badge->setText(QStringLiteral("SYNC"));
         // Neither side has a separate colour for the disabled state, so the painted badge must
         // keep the ink it was given instead of fading it further.
         badge->setEnabled(false);
         return badge;
       },
       [](const QColor& ink) {
         auto* badge = new DesktopPaintedButton;
         badge->setFont(sized(7, QFont::Bold));
         badge->setText(QStringLiteral("SYNC"));
         badge->setEnabled(false);
         badge->setLook({.text = withAlphaF(ink, 0.2),
                         .background = withAlphaF(ink, 0.03),
                         .radius = 7,
                         .padding = QMargins(6, 2, 6, 2)});
         return badge;
       }},
      {"icon on a tinted box",
       [](const QColor&) {
         auto* toggle = sheetButton(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
                                        .arg(rgba(withAlphaF(QColor(61, 185, 220), 0.12))));
         toggle->setAutoRaise(true);
         toggle->setFixedSize(28, 28);
         toggle->setIconSize(QSize(20, 20));
         toggle->setIcon(roundIcon());
         return toggle;
       },
       [](const QColor&) {
         auto* toggle = new DesktopPaintedButton;
         toggle->setAutoRaise(true);
         toggle->setFixedSize(28, 28);
         toggle->setIconSize(QSize(20, 20));
         toggle->setIcon(roundIcon());
         toggle->setLook({.background = sheetRgbaColour(withAlphaF(QColor(61, 185, 220), 0.12)), .radius = 6});
         return toggle;
       }},
      {"rounded background",
       [](const QColor& ink) {
         auto* box = new QWidget;
         // The sheet selects by this name, so the background applies to the box and not to widgets
         // placed inside it.
         box->setObjectName(QStringLiteral("box"));
         box->setFixedSize(120, 36);
         new QHBoxLayout(box);
         box->setStyleSheet(QStringLiteral("#box { background: %1; border-radius: 10px; }").arg(rgba(withAlphaF(ink, 0.07))));
         return box;
       },
       [](const QColor& ink) {
         auto* box = new QWidget;
         box->setFixedSize(120, 36);
         // A layout is the box's first child: the background must not take it for its own.
         new QHBoxLayout(box);
         paintRoundedBackground(*box, sheetRgbaColour(withAlphaF(ink, 0.07)), 10);
         return box;
       }},
      {"label colour",
       [](const QColor& ink) {
         auto* label = new QLabel(QStringLiteral("Orvanta AI \u00B7"));
         label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(withAlphaF(ink, 0.36))));
         return label;
       },
       [](const QColor& ink) {
         auto* label = new QLabel(QStringLiteral("Orvanta AI \u00B7"));
         setInkColour(*label, sheetRgbaColour(withAlphaF(ink, 0.36)));
         return label;
       }},
      {"thin scroll bar",
       [](const QColor& ink) {
         auto* area = scrolledRows(ink);
         area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
         area->verticalScrollBar()->setStyleSheet(
             QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                 .arg(rgba(withAlphaF(ink, 0.25))));
         return area;
       },
       [](const QColor& ink) {
         auto* area = scrolledRows(ink);
         // QScrollArea::setWidget() turns on the content's background fill, so it is turned off
         // after scrolledRows() has set the widget. With the viewport's fill off as well, the
         // ground shows through, as under the transparent sheet.
         area->viewport()->setAutoFillBackground(false);
         area->widget()->setAutoFillBackground(false);
         // 6 and 24 are the width and the minimum handle height that the sheet names.
         makeThinScrollBar(*area->verticalScrollBar(), sheetRgbaColour(withAlphaF(ink, 0.25)), 6, 24);
         return area;
       }},
  };
  for (const bool dark : {true, false}) {
    const QColor ground = dark ? QColor(20, 20, 24) : QColor(235, 235, 232);
    const QColor ink = dark ? Qt::white : Qt::black;
    for (const auto& entry : cases) {
      SCOPED_TRACE(std::string(entry.name) + (dark ? ", dark" : ", light"));
      QWidget* sheet = entry.sheet(ink);
      QWidget* painted = entry.painted(ink);
      // Has to come before the drawing below, which deletes both widgets.
      EXPECT_EQ(painted->sizeHint(), sheet->sizeHint());
      EXPECT_TRUE(drawn(painted, ground) == drawn(sheet, ground));
    }
  }
}

// Compares behaviour where the table compares looks: the room the bar takes, its range, and the
// step of a click on its track.
TEST(PaintedControls, ThinScrollBarScrollsAsTheSheetsBarDid) {
  const auto sheetArea = std::unique_ptr<QScrollArea>(scrolledRows(Qt::white));
  sheetArea->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: 6px; margin: 0; }"
                     "QScrollBar::handle:vertical { background: white; border-radius: 3px; min-height: 24px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
  const auto paintedArea = std::unique_ptr<QScrollArea>(scrolledRows(Qt::white));
  makeThinScrollBar(*paintedArea->verticalScrollBar(), Qt::white, 6, 24);
  for (auto* area : {sheetArea.get(), paintedArea.get()}) area->show();
  QScrollBar* sheetBar = sheetArea->verticalScrollBar();
  QScrollBar* paintedBar = paintedArea->verticalScrollBar();
  EXPECT_EQ(paintedBar->width(), 6);
  // Equal viewport widths show that the painted bar takes the same room from the content as the
  // sheet's bar.
  EXPECT_EQ(paintedArea->viewport()->width(), sheetArea->viewport()->width());
  EXPECT_EQ(paintedBar->maximum(), sheetBar->maximum());
  // A press below the handle pages down on both.
  for (auto* bar : {sheetBar, paintedBar}) {
    // At 0 the handle is at the top, which leaves the point two above the bar's bottom edge on the
    // empty track.
    bar->setValue(0);
    const QPoint below(3, bar->height() - 2);
    QMouseEvent press(QEvent::MouseButtonPress, below, bar->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    // The release ends the press; a bar held down on its track would go on paging by timer and the
    // two values could drift apart.
    QMouseEvent release(QEvent::MouseButtonRelease, below, bar->mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
  }
  // Without this, two bars that both ignored the press would pass the comparison below at 0.
  EXPECT_GT(paintedBar->value(), 0);
  EXPECT_EQ(paintedBar->value(), sheetBar->value());
}

// Squeezed below its size hint, a painted button gives up its side padding
// before its text: at just the text's width inside the outline it draws as
// an unpadded button does, its text whole.
TEST(PaintedControls, ASqueezedButtonGivesUpItsPaddingBeforeItsText) {
  const PaintedBoxLook unpadded{.text = Qt::white, .background = Qt::black, .border = Qt::gray};
  // Copied from the unpadded look so that the padding is the only difference between the two
  // images.
  PaintedBoxLook padded = unpadded;
  padded.padding = QMargins(7, 1, 7, 1);
  const auto drawn = [](const PaintedBoxLook& look, int width) {
    DesktopPaintedButton button;
    button.setText(QStringLiteral("3 hours"));
    button.setLook(look);
    button.setFixedSize(width, 20);
    return button.grab().toImage();
  };
  DesktopPaintedButton measure;
  measure.setText(QStringLiteral("3 hours"));
  // The 2 is one point of outline on each side. A text 44 wide gives 46, while the padded button
  // would like 14 more for its sides, so all of that padding has to go.
  const int textWidth = measure.fontMetrics().horizontalAdvance(measure.text()) + 2;
  EXPECT_EQ(drawn(padded, textWidth), drawn(unpadded, textWidth));
}

// At 100 points for a range of 1000, ten units are one pixel: 50 to 70 moves the edge from 5 to 7
// and must repaint, while 70 to 72 only reaches 7.2 and must not.
TEST(PaintedControls, AMeterBarRepaintsWhenItsShareMovesAPixel) {
  struct Painted : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      // Returning false passes the event on, so the bar still paints while it is counted.
      return false;
    }
  } counter;
  DesktopMeterBar bar;
  bar.setRange(0, 1000);
  bar.setFixedSize(100, 4);
  bar.setColours(Qt::gray, Qt::white, 2);
  bar.setValue(50);
  bar.installEventFilter(&counter);
  bar.show();
  // The first paint has to be over before the count is taken, or it could be mistaken for the
  // repaint caused by the new value.
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
  // A small share, far under what QProgressBar itself would repaint for.
  const int before = counter.paints;
  bar.setValue(70);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > before; }, 5000));
  // Under a pixel: nothing to draw again.
  const int moved = counter.paints;
  bar.setValue(72);
  // Repaints are queued, so the count is read only after posted events have run; read at once, it
  // would be unchanged even if a repaint were on its way.
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  EXPECT_EQ(counter.paints, moved);
}

}  // namespace

namespace {

// A check box takes the desktop look on its box (face and mark) only: its
// label stands on the view's ground and keeps following the view's ink.
TEST(PaintedControls, ACheckBoxTakesTheDesktopLookOnItsBoxOnly) {
  QWidget view;
  QPalette ink = view.palette();
  ink.setColor(QPalette::WindowText, Qt::white);
  ink.setColor(QPalette::Text, Qt::white);
  // A white Base and white Text in the view make inheritance visible: a box that merely took over
  // the view's palette would have a white face and fail the first check below.
  ink.setColor(QPalette::Base, Qt::white);
  view.setPalette(ink);
  auto* box = new QCheckBox(QStringLiteral("Lines"), &view);
  takeDesktopControlsLook(*box, true);
  const auto luminance = [&](QPalette::ColorRole role) { return box->palette().color(role).lightnessF(); };
  EXPECT_LT(luminance(QPalette::Base), 0.2) << "the box's face in the dark look";
  EXPECT_GT(luminance(QPalette::Text), 0.7) << "its mark light on it";
  // A child widget inherits only the palette roles it has not set itself. Changing the view's ink
  // after the look was taken therefore shows whether the look left WindowText unset on the box.
  ink.setColor(QPalette::WindowText, QColor(200, 40, 40));
  view.setPalette(ink);
  EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(200, 40, 40)) << "the label follows the view's ink";
}

}  // namespace
