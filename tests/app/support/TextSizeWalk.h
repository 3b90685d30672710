#pragma once
// A walk over every shown text of some windows, as a user reads them after a
// change of the text size: each text's font follows the setting (its size at
// Standard times the step's factor; the texts that keep one size whatever
// the setting stay at it), and nothing is cut: a wrapping label is as tall
// as its text at its width, a one-line label fits its text or elides it, a
// button or field shows its text's whole height and width, and no control
// lies outside the widgets that clip it (its window, a scroll area's
// content). Beside it: the contrast of every text and symbol wherever it
// lies in a scroll view, the disabled controls' dimming, the scroll bars'
// look and room, the bordered controls' faces (and the check boxes' and
// radio buttons' indicators, their marks readable) in the ground's look, the
// texts cut or wrapped beside room, the plain buttons' look under the
// pointer, the elements assistive technology reaches unnamed, the marked
// controls that read out no value, and ViewLook, which
// compares a view switched while open (its looping motions too) with a
// fresh build in the same state. Each fault names the widget: its class,
// object name, text and parents up to its window.
//
// A find that cannot be mended at once is listed in the walk suite's
// stillToMend() (TextSizeWalk_integration.cpp): each entry holds a part of
// the place's description, a part of the fault and why it is left; a fault
// an entry matches is printed ("still to mend (…)") instead of failing the
// walk, and the entry goes once its view is mended, so an empty list means
// the walk finds nothing. Colours and pictures are compared premultiplied, as
// they land on the desktop: a faint animated layer counts for what it shows.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QAbstractAnimation>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QEnterEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/settings-store/AppFontSize.h"

namespace OrvantaTest {

// A text the walk holds to another rule, and why: one kept at one size
// whatever the setting, one that shrinks to fit its row (checked whole by
// its own view's test), or one its design cuts to one line where the row
// is too narrow (it follows the text size still).
struct FixedSizeText {
  std::function<bool(const QWidget&)> matches;
  const char* reason;
  enum Kind { keepsItsSize, fitsItsRow, cutToOneLine } kind = keepsItsSize;
  // A text that fits its row: the least part of its scaled size it may
  // shrink to before it elides.
  double leastScale = 1;
};

// Matches a widget by its object name, or by that of a parent (the texts
// inside a control of that name).
inline std::function<bool(const QWidget&)> namedOrInside(QString name) {
  return [name](const QWidget& widget) {
    for (const QWidget* up = &widget; up; up = up->isWindow() ? nullptr : up->parentWidget())
      if (up->objectName() == name) return true;
    return false;
  };
}

inline std::function<bool(const QWidget&)> ofClassOrInside(const char* className) {
  return [className](const QWidget& widget) {
    for (const QWidget* up = &widget; up; up = up->isWindow() ? nullptr : up->parentWidget())
      if (up->inherits(className)) return true;
    return false;
  };
}

// The width of the row `widget` lies in beyond its neighbours' size hints:
// its spacers, and what a neighbour spreads past its hint.
inline int freeWidthBeside(const QWidget& widget) {
  const QWidget* row = widget.parentWidget();
  const QLayout* line = row ? row->layout() : nullptr;
  if (!line) return 0;
  int free = 0;
  for (int index = 0; index < line->count(); ++index) {
    QLayoutItem* item = line->itemAt(index);
    if (item->widget() == &widget || (item->widget() && item->widget()->isHidden())) continue;
    // A neighbour wider than its hint holds spacers of its own, and the
    // places its hidden parts keep are empty.
    free += std::max(0, item->geometry().width() - (item->spacerItem() ? 0 : item->sizeHint().width()));
    if (const QWidget* inner = item->widget(); inner && inner->layout())
      for (int part = 0; part < inner->layout()->count(); ++part)
        if (const QWidget* hidden = inner->layout()->itemAt(part)->widget();
            hidden && hidden->isHidden() && hidden->sizePolicy().retainSizeWhenHidden())
          free += hidden->width() + inner->layout()->spacing();
  }
  return free;
}

// The width the row of `widget` leaves free beside it: what its own place
// in its layout holds past it, and in a row, the row's stretches.
inline int roomBeside(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  if (!parent || !parent->layout()) return 0;
  std::function<std::pair<QLayout*, QLayoutItem*>(QLayout*)> holder = [&](QLayout* layout) {
    for (int index = 0; index < layout->count(); ++index) {
      QLayoutItem* item = layout->itemAt(index);
      if (item->widget() == &widget) return std::pair(layout, item);
      if (QLayout* inner = item->layout())
        if (auto found = holder(inner); found.second) return found;
    }
    return std::pair<QLayout*, QLayoutItem*>(nullptr, nullptr);
  };
  const auto [line, item] = holder(parent->layout());
  if (!item) return 0;
  int free = std::max(0, item->geometry().width() - widget.width());
  const auto* row = qobject_cast<const QBoxLayout*>(line);
  if (!row || (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft))
    return free;
  for (int index = 0; index < row->count(); ++index)
    // A stretch is free room; a fixed spacing is part of the row's design.
    if (QLayoutItem* other = row->itemAt(index);
        other != item && other->spacerItem() && (other->expandingDirections() & Qt::Horizontal))
      free += other->geometry().width();
  return free;
}

class ViewLook;

class TextSizeWalk {
  friend class ViewLook;

 public:
  explicit TextSizeWalk(std::vector<FixedSizeText> fixed = {}) : fixed_(std::move(fixed)) {}

  // The shown texts of `windows` and the faults they show now, at `size`.
  // A text first met here is measured against this size from now on.
  QStringList faults(const QList<QWidget*>& windows, Orvanta::AppFontSize size) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      visit(*window, *window, size, found);
    }
    return found;
  }

  // The shown texts (and a module's presentation controls) of `windows`
  // that do not stand out from what is drawn under them: a contrast ratio below 3 to 1 between the text's colour and
  // the commonest colour of its place in the window's picture (over a
  // shaded ground, the middle one of its other pixels), each laid over
  // `backdrop` where translucent (what a see-through window stands on).
  // The designs draw quiet texts in the ink at down to 0.38 of its strength,
  // which stands out a little over 2 to 1; a text left in the colours of the
  // other appearance stands out hardly at all.
  static constexpr double minimumContrast = 2;
  // A symbol at rest is drawn fainter, in the control grey at down to 0.3
  // of the ink, which stands out a little over 1.6 to 1; one in the other
  // appearance's ink hardly at all.
  static constexpr double minimumSymbolContrast = 1.5;

  // The part of `widget`, in its own coordinates, that its parents up to
  // `window` leave uncut.
  static QRect partInsideParents(const QWidget& widget, const QWidget& window) {
    QRect part = widget.rect();
    QPoint origin;
    for (const QWidget* at = &widget; at != &window && at->parentWidget(); at = at->parentWidget()) {
      origin += at->pos();
      part &= at->parentWidget()->rect().translated(-origin);
    }
    return part;
  }

  // Each scroll view is scrolled through, a page at a time, and its texts
  // read wherever they lie: a text below the fold is read on what is drawn
  // under it there. The disabled controls are read on the way
  // (brightWhileDisabled).
  static QStringList lowContrastTexts(const QList<QWidget*>& windows, const QColor& backdrop) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      QSet<const QWidget*> read;
      eachScrolledPage(*window, 1, [&](QWidget& from) { readTexts(*window, from, backdrop, read, found); });
    }
    return found;
  }

  // The desktop's plain buttons in `windows` (the kit's hover and icon
  // buttons, flat push buttons, raised-on-hover tool buttons, and every
  // push button of a popover, whose buttons the desktop draws plain) that
  // do not take the plain hover look under the pointer: their foreground
  // stays as it is (no pixel of their ink changes), or their ground changes
  // (a frame or a panel drawn under them; a popover's framed push button
  // shows its frame's own hover). An ink of its own colour keeps it under
  // the pointer, and is left out of the first.
  static QStringList unchangedUnderThePointer(const QList<QWidget*>& windows) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const auto* push = qobject_cast<const QPushButton*>(button);
        const bool framedInPopover = push && !push->isFlat() && button->window()->windowType() == Qt::Popup;
        if (!button->isVisible() || !button->isEnabled() || !(isPlainDesktopButton(*button) || framedInPopover) ||
            button->width() < 2 || button->height() < 2)
          continue;
        const QImage rest = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPointF centre = QRectF(button->rect()).center();
        QEnterEvent enter(centre, button->mapTo(window, centre), button->mapToGlobal(centre));
        QApplication::sendEvent(button, &enter);
        // A style that draws a raised frame asks whether the pointer is over the button.
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        button->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // A framed button's frame shows its own hover: its label is read inside it.
        QRect label = rest.rect();
        if (framedInPopover) {
          const double ratio = rest.devicePixelRatio();
          const QRect inside = insideFrame(*push);
          label &= QRect(inside.topLeft() * ratio, inside.size() * ratio);
        }
        const auto change = hoverChange(rest.copy(label), hovered.copy(label));
        if (!change) continue;
        if (change->ink && !*change->ink && !Orvanta::keepsItsInkUnderThePointer(*button))
          found << described(*button) + QStringLiteral(": its foreground stays under the pointer");
        if (!framedInPopover && change->ground > (button->width() + button->height()) / 2)
          found << described(*button) +
                       QStringLiteral(": its ground changes under the pointer in %1 px (a frame or a panel)")
                           .arg(change->ground);
      }
    }
    return found;
  }

  // The shown elements of `windows` that assistive technology reaches with
  // no name: a leaf of the accessibility tree (a control, a picture, a
  // drawn view) neither named nor hidden from it. An empty label draws
  // nothing and a separator is read as one.
  static QStringList unnamedElements(const QList<QWidget*>& windows) {
    QStringList found;
    std::function<void(QAccessibleInterface*)> visitElement = [&](QAccessibleInterface* element) {
      if (!element || !element->isValid() || element->state().invisible) return;
      const int count = element->childCount();
      for (int index = 0; index < count; ++index) visitElement(element->child(index));
      if (count > 0 || !element->text(QAccessible::Name).trimmed().isEmpty()) return;
      auto* widget = qobject_cast<QWidget*>(element->object());
      if (!widget || !widget->isVisible() || widget->width() < 1 || widget->height() < 1) return;
      if (element->role() == QAccessible::Separator || qobject_cast<QScrollBar*>(widget)) return;
      // A divider line is read as a separator.
      if (const auto* line = qobject_cast<const QFrame*>(widget);
          line && (line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine))
        return;
      if (const auto* label = qobject_cast<const QLabel*>(widget);
          label && label->text().isEmpty() && label->pixmap().isNull() && !label->movie())
        return;
      // A widget that only holds others' places (a layout's box) says nothing.
      if (element->role() == QAccessible::Client && !widget->testAttribute(Qt::WA_OpaquePaintEvent) &&
          widget->metaObject() == &QWidget::staticMetaObject)
        return;
      found << described(*widget) + QStringLiteral(": assistive technology reaches it with no name");
    };
    for (QWidget* window : windows)
      if (window && window->isVisible()) visitElement(QAccessible::queryAccessibleInterface(window));
    return found;
  }

  // The shown controls of `windows` marked as giving a value
  // (Orvanta::givesAccessibleValue, where each is made) that read out none:
  // a value put in the description or the name reads out as none, and a
  // slider left with Qt's own reading says only its bare number.
  static QStringList missingAccessibilityValues(const QList<QWidget*>& windows) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !Orvanta::givesAccessibleValue(*widget)) continue;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
        const QString value = access ? access->text(QAccessible::Value) : QString();
        const auto* slider = qobject_cast<const QAbstractSlider*>(widget);
        const bool bare = slider && Orvanta::accessibleValue(*widget).isEmpty() &&
                          value == QString::number(slider->value());
        if (!value.isEmpty() && !bare) continue;
        found << described(*widget) +
                     QStringLiteral(": reads out %1 (its name: \"%2\", its description: \"%3\")")
                         .arg(bare ? QStringLiteral("only its bare number %1").arg(value) : QStringLiteral("no value"),
                              access ? access->text(QAccessible::Name) : QString(),
                              access ? access->text(QAccessible::Description) : QString());
      }
    }
    return found;
  }

  // A disabled control is drawn dimmed: its ink (its few strongest
  // pixels) stands out from its ground at most `dimmedContrast` to 1. The
  // designs dim a disabled control's ink to 0.4 of its strength (the
  // platform's style to about 0.6), which stands out under 6 to 1 on either
  // appearance's grounds; full ink stands out over 9 to 1.
  static constexpr double dimmedContrast = 7;
  // Whether `control`, disabled and shown in `window`'s `picture`, draws
  // its ink at full strength (a fault line), or dimmed (none).
  static std::optional<QString> brightWhileDisabled(QWidget& control, const QWidget& window, const QImage& picture,
                                                    const QColor& backdrop) {
    if (control.isEnabled() || control.width() < 2 || control.height() < 2 ||
        !(qobject_cast<QAbstractButton*>(&control) || qobject_cast<QComboBox*>(&control)) || isInsidePart(control))
      return std::nullopt;
    const QRect place = labelPlace(control, window, picture);
    const auto ground = commonestColour(picture, place, backdrop);
    if (!ground) return std::nullopt;
    const auto drawn = strongestInk(picture, place, backdrop, *ground);
    const double ink = drawn ? contrastRatio(*drawn, *ground) : 1;
    if (ink <= dimmedContrast) return std::nullopt;
    return described(control) + QStringLiteral(": is disabled but drawn as bright as an enabled control (its ink "
                                               "stands out %1 to 1 on %2)")
                                    .arg(ink, 0, 'f', 2)
                                    .arg(ground->name());
  }

  // The scroll bars of `windows` that do not fit their view: one in another
  // appearance's colours than the view it stands in (the commonest colour it
  // draws over the view's ground, which a see-through groove shows, stands
  // out 3 to 1 or more from that ground), and one that takes
  // the room of what it scrolls across (a view that scrolls only one way,
  // whose content its bar leaves too little room the other way).
  static QStringList misfitScrollBars(const QList<QWidget*>& windows, const QColor& backdrop) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || partInsideParents(*area, *window).isEmpty()) continue;
        const QWidget& view = area->parentWidget() ? *area->parentWidget() : *area;
        const auto ground = commonestColour(picture, placeInPicture(view, *window, picture), backdrop);
        QScrollBar* const bars[] = {area->horizontalScrollBar(), area->verticalScrollBar()};
        for (QScrollBar* bar : bars) {
          if (!bar->isVisible() || bar->width() < 2 || bar->height() < 2 || !ground) continue;
          const auto look = commonestColour(picture, placeInPicture(*bar, *window, picture), backdrop, *ground);
          if (const double contrast = look ? contrastRatio(*look, *ground) : 1; contrast >= 3)
            found << described(*bar) + QStringLiteral(": is drawn in %1 on its view's %2 (%3 to 1), another look")
                                           .arg(look->name(), ground->name())
                                           .arg(contrast, 0, 'f', 2);
        }
        const auto* scroll = qobject_cast<const QScrollArea*>(area);
        const QWidget* content = scroll ? scroll->widget() : nullptr;
        if (!content) continue;
        const QSize needed = scroll->widgetResizable() ? content->minimumSizeHint().expandedTo(content->minimumSize())
                                                       : content->size();
        const QSize shown = area->viewport()->size();
        if (bars[0]->isVisible() && !bars[1]->isVisible() && needed.height() > shown.height() + 1)
          found << described(*area) + QStringLiteral(": its horizontal scroll bar leaves %1 px of the %2 its content "
                                                     "needs high")
                                          .arg(shown.height())
                                          .arg(needed.height());
        if (bars[1]->isVisible() && !bars[0]->isVisible() && needed.width() > shown.width() + 1)
          found << described(*area) + QStringLiteral(": its vertical scroll bar leaves %1 px of the %2 its content "
                                                     "needs wide")
                                          .arg(shown.width())
                                          .arg(needed.width());
      }
    }
    return found;
  }

  // The texts of `windows` cut or wrapped beside room: a line cut short
  // with "…" while its row holds free width, and a wrapping text broken
  // onto more lines while its row would hold it on one.
  static QStringList textsBesideRoom(const QList<QWidget*>& windows) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int room = roomBeside(*label);
        if (room <= 2) continue;
        if (const auto* line = dynamic_cast<const Orvanta::ElidedLineLabel*>(label);
            line && line->shownText() != line->text()) {
          found << described(*label) + QStringLiteral(": is cut to \"%1\" with %2 px free beside it")
                                           .arg(line->shownText())
                                           .arg(room);
          continue;
        }
        if (!label->wordWrap() || label->text().contains(QLatin1Char('\n')) || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
          continue;
        const QFontMetrics metrics(label->font());
        const QMargins margins = label->contentsMargins();
        const int oneLine = metrics.horizontalAdvance(label->text()) + margins.left() + margins.right() +
                            2 * label->margin() + std::max(0, label->indent());
        const int lines = label->heightForWidth(label->width()) / std::max(1, metrics.lineSpacing());
        if (lines > 1 && oneLine <= label->width() + room)
          found << described(*label) +
                       QStringLiteral(": wraps onto %1 lines where %2 px would hold it on one and its row has %3")
                           .arg(lines)
                           .arg(oneLine)
                           .arg(label->width() + room);
      }
    }
    return found;
  }

  // The bordered controls of `windows` (framed push buttons, combo boxes,
  // fields, spin boxes, and the indicators of check boxes and radio
  // buttons) whose face is drawn in the other appearance's look than the
  // ground around them: a light face on a dark ground, or a dark one on a
  // light ground. A face the design colours (a prominent button's tint,
  // marked where it is made) or of a hue is its own look and is left out.
  // A checked indicator's mark stands out from its face as a symbol must.
  static QStringList otherAppearanceFaces(const QList<QWidget*>& windows, const QColor& backdrop) {
    QStringList found;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      // Each scroll view is scrolled through, as for the texts: a control
      // below the fold is read where it shows whole.
      QSet<const QWidget*> read;
      eachScrolledPage(*window, 2, [&](QWidget& from) {
        readFaces(*window, from, backdrop, read, found);
        readIndicators(*window, from, backdrop, read, found);
      });
    }
    return found;
  }

  // Every check of the looks of `windows` that a fresh build in a state
  // must pass as well as a switched one: contrast of each text and symbol,
  // the disabled controls' dimming, the scroll bars, texts beside room, and
  // the bordered controls' faces.
  static QStringList lookFaults(const QList<QWidget*>& windows, const QColor& backdrop) {
    return lowContrastTexts(windows, backdrop) + misfitScrollBars(windows, backdrop) + textsBesideRoom(windows) +
           otherAppearanceFaces(windows, backdrop);
  }

  // How many texts the walk has met: none means it walked nothing.
  std::size_t textsMet() const { return base_.size(); }

  // "what" of `widget`, its text and its parents up to its window.
  static QString described(const QWidget& widget) {
    QString line = name(widget);
    if (const QString text = shownText(widget); !text.isEmpty())
      line += QStringLiteral(" \"%1\"").arg(text.left(48).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    line += QStringLiteral(" %1x%2").arg(widget.width()).arg(widget.height());
    QStringList chain;
    for (const QWidget* up = widget.parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
      chain << name(*up);
      if (up->isWindow() && !up->windowTitle().isEmpty()) chain.back() += QStringLiteral(" \"%1\"").arg(up->windowTitle());
    }
    return line + QStringLiteral(" in ") + chain.join(QStringLiteral(" < "));
  }

  // The size of `widget`'s own font in Qt points (a pixel font's at 96 dpi).
  static double points(const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
  }

 private:
  // The texts inside `from` that `window`'s picture shows now, each read
  // once (`read`), against what is drawn under it.
  static void readTexts(QWidget& window, QWidget& from, const QColor& backdrop, QSet<const QWidget*>& read,
                        QStringList& found) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::function<void(QWidget&)> visitTexts = [&](QWidget& parent) {
      for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible() || qobject_cast<QScrollBar*>(child)) continue;
        // Only its part inside its parents: a scroll view's hidden rows lie over other grounds.
        const QRect shown = partInsideParents(*child, window);
        if (shown.isEmpty()) continue;
        // A disabled control is dimmed on purpose.
        // A text the fold cuts through is read where more of it shows.
        if (!child->isEnabled() && !read.contains(child) && shown.height() * 2 >= child->height())
          if (const auto bright = brightWhileDisabled(*child, window, picture, backdrop)) {
            read.insert(child);
            found << *bright;
          }
        const bool symbol = isSymbol(*child);
        const std::optional<QColor> ink = symbol ? std::optional<QColor>(Qt::transparent) : inkOf(*child);
        if (!read.contains(child) && shown.height() * 2 >= child->height() && !isInsidePart(*child) &&
            child->isEnabled() && ink) {
          read.insert(child);
          const QRect inside = labelPlace(*child, window, picture);
          if (auto ground = commonestColour(picture, inside, backdrop)) {
            // A symbol's ink is what its picture shows; one of a hue shows its colour.
            const std::optional<QColor> drawn = symbol ? strongestInk(picture, inside, backdrop, *ground) : ink;
            // Over a shaded ground (a gradient) no colour of the ground
            // repeats as often as the text's own: read the ground there. A
            // framed button's face is read whole, as it may be a gradient.
            if (!symbol && (over(*ink, *ground) == *ground || isFramedPushButton(*child)))
              ground = shadedGround(picture, inside, backdrop, over(*ink, *ground)).value_or(*ground);
            const QColor text = drawn ? over(*drawn, *ground) : *ground;
            if (const double contrast = contrastRatio(text, *ground);
                (drawn || symbol) && (!symbol || text.hsvSaturationF() <= 0.25) &&
                contrast < (symbol ? minimumSymbolContrast : minimumContrast))
              found << described(*child) + QStringLiteral(": %1 on %2 stands out %3 to 1")
                                               .arg(text.name(), ground->name())
                                               .arg(contrast, 0, 'f', 2);
          }
        }
        visitTexts(*child);
      }
    };
    visitTexts(from);
  }

  // `visit` of `window` as it shows, then of each scroll view's content at
  // each step through it (a page over `parts`), the view then put back.
  static void eachScrolledPage(QWidget& window, int parts, const std::function<void(QWidget& from)>& visit) {
    visit(window);
    for (QScrollArea* area : window.findChildren<QScrollArea*>()) {
      QScrollBar* bar = area->verticalScrollBar();
      if (!area->isVisible() || !area->widget() || bar->maximum() <= bar->minimum()) continue;
      const int was = bar->value();
      for (int value = bar->minimum();; value += std::max(1, bar->pageStep() / parts)) {
        bar->setValue(std::min(value, bar->maximum()));
        visit(*area->widget());
        if (value >= bar->maximum()) break;
      }
      bar->setValue(was);
    }
  }

  // The bordered controls inside `from` that `window`'s picture shows whole
  // now, each read once (`read`), against the ground around them.
  static void readFaces(QWidget& window, QWidget& from, const QColor& backdrop, QSet<const QWidget*>& read,
                        QStringList& found) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QWidget* control : from.findChildren<QWidget*>()) {
      if (read.contains(control) || !control->isVisible() || !isBordered(*control) || isInsidePart(*control) ||
          Orvanta::hasFaceOfItsOwn(*control) || control->width() < 12 || control->height() < 12 ||
          partInsideParents(*control, window) != control->rect())
        continue;
      read.insert(control);
      // The face is read in a band just inside the frame, where no label
      // lies; the ground in a band just outside.
      const QRect place = placeInPicture(*control, window, picture);
      const int pixel = std::max(1, int(picture.devicePixelRatio()));
      const auto inset = [&](int by) { return place.adjusted(by * pixel, by * pixel, -by * pixel, -by * pixel); };
      const auto face = commonestInBand(picture, inset(2), inset(4), backdrop);
      const auto ground = commonestInBand(picture, inset(-3), place, backdrop);
      if (!face || !ground) continue;
      if (const auto fault = faceInOtherLook(*face, *ground))
        found << described(*control) + QStringLiteral(": its face ") + *fault;
    }
  }

  // How a grey `face` is drawn in the other look than its `ground` (light
  // on dark or dark on light); none where it is not, or is of a hue.
  static std::optional<QString> faceInOtherLook(const QColor& face, const QColor& ground) {
    if (face.hsvSaturationF() > 0.25) return std::nullopt;
    const auto look = [](const QColor& colour) {
      const double light = luminance(colour);
      return light >= 0.4 ? 1 : light <= 0.1 ? -1 : 0;
    };
    if (look(face) * look(ground) >= 0) return std::nullopt;
    const auto named = [](int side) { return side > 0 ? QStringLiteral("light") : QStringLiteral("dark"); };
    return QStringLiteral("%1 is drawn in the %2 look on the %3 ground %4")
        .arg(face.name(), named(look(face)), named(look(ground)), ground.name());
  }

  // The check boxes' and radio buttons' indicators inside `from` that
  // `window`'s picture shows whole now, each read once (`read`): the face
  // against the ground around it, and a checked one's mark against its face.
  static void readIndicators(QWidget& window, QWidget& from, const QColor& backdrop, QSet<const QWidget*>& read,
                             QStringList& found) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QAbstractButton* button : from.findChildren<QAbstractButton*>()) {
      const bool radio = qobject_cast<QRadioButton*>(button);
      if ((!radio && !qobject_cast<QCheckBox*>(button)) || read.contains(button) || !button->isVisible() ||
          isInsidePart(*button) || Orvanta::hasFaceOfItsOwn(*button) ||
          partInsideParents(*button, window) != button->rect())
        continue;
      QStyleOptionButton option;
      option.initFrom(button);
      const QRect indicator = button->style()->subElementRect(
          radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
      if (indicator.width() < 8 || indicator.height() < 8) continue;
      read.insert(button);
      const double ratio = picture.devicePixelRatio();
      const QRect place = QRect(button->mapTo(&window, indicator.topLeft()) * ratio, indicator.size() * ratio);
      const int pixel = std::max(1, int(ratio));
      // Inside the indicator's frame lies its face (and the mark); around it its ground.
      const QRect inside = place.adjusted(2 * pixel, 2 * pixel, -2 * pixel, -2 * pixel);
      const auto face = commonestColour(picture, inside.intersected(picture.rect()), backdrop);
      const auto ground = commonestInBand(picture, place.adjusted(-3 * pixel, -3 * pixel, 3 * pixel, 3 * pixel),
                                          place, backdrop);
      if (!face || !ground) continue;
      const QString what = radio ? QStringLiteral(": its indicator's face ") : QStringLiteral(": its box's face ");
      if (const auto fault = faceInOtherLook(*face, *ground)) found << described(*button) + what + *fault;
      if (!button->isChecked() || !button->isEnabled()) continue;
      const auto mark = strongestInk(picture, inside.intersected(picture.rect()), backdrop, *face);
      if (const double contrast = mark ? contrastRatio(*mark, *face) : 1; contrast < minimumSymbolContrast)
        found << described(*button) + QStringLiteral(": its checked mark %1 on its face %2 stands out %3 to 1")
                                          .arg(mark.value_or(*face).name(), face->name())
                                          .arg(contrast, 0, 'f', 2);
    }
  }

  // What a framed push button's frame holds: its label's place.
  static QRect insideFrame(const QPushButton& push) {
    QStyleOptionButton option;
    option.initFrom(&push);
    return push.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &push);
  }

  static bool isFramedPushButton(const QWidget& widget) {
    const auto* push = qobject_cast<const QPushButton*>(&widget);
    return push && !push->isFlat();
  }

  // A control the style draws with a frame around a face of its own.
  static bool isBordered(const QWidget& widget) {
    if (isFramedPushButton(widget)) return true;
    if (const auto* box = qobject_cast<const QComboBox*>(&widget)) return box->hasFrame();
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) return field->hasFrame();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&widget)) return spin->hasFrame();
    return false;
  }

  // The commonest colour of `picture` inside `outer` but outside `inner`.
  static std::optional<QColor> commonestInBand(const QImage& picture, const QRect& outer, const QRect& inner,
                                               const QColor& backdrop) {
    const QRect band = outer.intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = band.left(); x <= band.right(); ++x)
        if (!inner.contains(x, y)) ++counts[picture.pixel(x, y)];
    if (counts.empty()) return std::nullopt;
    const auto commonest = std::ranges::max_element(counts, {}, [](const auto& each) { return each.second; });
    return over(QColor::fromRgba(commonest->first), backdrop);
  }

  // Where `widget`'s label lies in `window`'s picture, in its pixels: a
  // framed push button's face inside its frame (its frame is no ground
  // of the label, nor its ink), any other widget's whole shown place.
  static QRect labelPlace(const QWidget& widget, const QWidget& window, const QImage& picture) {
    QRect place = placeInPicture(widget, window, picture);
    if (isFramedPushButton(widget)) {
      const QRect inside = insideFrame(*qobject_cast<const QPushButton*>(&widget));
      const double ratio = picture.devicePixelRatio();
      const QPoint origin = widget.mapTo(&window, QPoint()) * ratio;
      place &= QRect(origin + inside.topLeft() * ratio, inside.size() * ratio);
    }
    return place;
  }

  // The place of `widget` in `window`'s picture, in its pixels.
  static QRect placeInPicture(const QWidget& widget, const QWidget& window, const QImage& picture) {
    const double ratio = picture.devicePixelRatio();
    const QRect shown = partInsideParents(widget, window);
    return QRect(widget.mapTo(&window, shown.topLeft()) * ratio, shown.size() * ratio).intersected(picture.rect());
  }

  static QString name(const QWidget& widget) {
    QString text = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) text += QLatin1Char('#') + widget.objectName();
    return text;
  }

  static bool isScrolledContent(const QWidget& widget) {
    const QWidget* viewport = widget.parentWidget();
    const auto* area = qobject_cast<const QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
    return area && area->widget() == &widget;
  }

  // The text `widget` shows, if any.
  static QString shownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (const auto* tool = qobject_cast<const QToolButton*>(&widget);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
      return {};  // its text is only its name
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
      return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto* box = qobject_cast<const QComboBox*>(&widget)) return box->currentText();
    if (const auto* edit = qobject_cast<const QTextEdit*>(&widget))
      return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget))
      return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) return tabs->count() ? tabs->tabText(0) : QString();
    return {};
  }

  // The kit's hover button and the status menu's eliding button draw their
  // titles elided below their size hint.
  static bool elidesBelowItsHint(const QAbstractButton& button) {
    return button.inherits("Orvanta::HoverButton") ||
           std::string_view(typeid(button).name()).find("ElidingMenuButton") != std::string_view::npos;
  }

  static bool isPlainDesktopButton(const QAbstractButton& button) {
    if (button.inherits("Orvanta::HoverButton") || button.inherits("Orvanta::DesktopIconButton")) return true;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) return push->isFlat();
    if (const auto* tool = qobject_cast<const QToolButton*>(&button)) return tool->autoRaise();
    return false;
  }

  // What the pointer changes in a button's picture: whether an ink pixel
  // of `rest` (one far from its commonest colour) changes (none where the
  // ink is coloured or there is none), and how many of its ground's pixels do.
  struct HoverChange {
    std::optional<bool> ink;
    int ground = 0;
  };
  static std::optional<HoverChange> hoverChange(const QImage& rest, const QImage& hovered) {
    if (rest.size() != hovered.size() || rest.isNull()) return std::nullopt;
    std::map<QRgb, int> counts;
    for (int y = 0; y < rest.height(); ++y)
      for (int x = 0; x < rest.width(); ++x) ++counts[rest.pixel(x, y)];
    const QColor ground =
        QColor::fromRgba(std::ranges::max_element(counts, {}, [](const auto& each) { return each.second; })->first);
    // Premultiplied, as the pixels land: a soft edge that goes from clear to
    // nearly clear moves by what it shows, not by its unseen colour.
    const auto distance = [](const QColor& a, const QColor& b) {
      const auto channel = [](int value, int alpha) { return value * alpha / 255; };
      return std::abs(channel(a.red(), a.alpha()) - channel(b.red(), b.alpha())) +
             std::abs(channel(a.green(), a.alpha()) - channel(b.green(), b.alpha())) +
             std::abs(channel(a.blue(), a.alpha()) - channel(b.blue(), b.alpha())) + std::abs(a.alpha() - b.alpha());
    };
    HoverChange change;
    int ink = 0, coloured = 0, changed = 0;
    for (int y = 0; y < rest.height(); ++y)
      for (int x = 0; x < rest.width(); ++x) {
        const QColor before = QColor::fromRgba(rest.pixel(x, y));
        const int moved = distance(before, QColor::fromRgba(hovered.pixel(x, y)));
        if (distance(before, ground) <= 48) {
          // A ground pixel at rest: the ink's own soft edge moves a little.
          if (distance(before, ground) <= 8 && moved > 48) ++change.ground;
          continue;
        }
        ++ink;
        if (before.hsvSaturationF() > 0.25 && before.alpha() > 64) ++coloured;
        if (moved > 24) ++changed;
      }
    if (ink > 0 && coloured * 3 <= ink) change.ink = changed > 0;
    return change;
  }

  // A text's ink: its colour.
  static std::optional<QColor> inkOf(const QWidget& widget) {
    if (!shownText(widget).isEmpty()) return textColour(widget);
    return std::nullopt;
  }

  // A symbol alone: a symbol button without a title, a hover button's
  // leading symbol, or a small picture in a label (a larger one shows
  // what it shows).
  static bool isSymbol(const QWidget& widget) {
    if (!shownText(widget).isEmpty()) return false;
    if (const auto* hover = qobject_cast<const Orvanta::HoverButton*>(&widget)) return !hover->leadingSymbol().isEmpty();
    if (const auto* tool = qobject_cast<const QToolButton*>(&widget))
      return !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && !label->pixmap().isNull() && label->pixmap().deviceIndependentSize().width() <= 48 &&
           label->pixmap().deviceIndependentSize().height() <= 48;
  }

  // The contrast of each pixel of `place` with `ground`, the strongest first.
  static std::vector<std::pair<double, QColor>> inkPixels(const QImage& picture, const QRect& place,
                                                           const QColor& backdrop, const QColor& ground) {
    std::vector<std::pair<double, QColor>> pixels;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) {
        const QColor colour = over(QColor::fromRgba(picture.pixel(x, y)), backdrop);
        pixels.emplace_back(contrastRatio(colour, ground), colour);
      }
    const auto strongest = pixels.begin() + std::ptrdiff_t(std::min<std::size_t>(3, pixels.size()));
    std::ranges::partial_sort(pixels, strongest, std::greater<>(), &std::pair<double, QColor>::first);
    return pixels;
  }

  // The colour of the third strongest pixel of `place`: a stray pixel of a
  // soft edge is no ink. None where nothing there differs from `ground`.
  static std::optional<QColor> strongestInk(const QImage& picture, const QRect& place, const QColor& backdrop,
                                            const QColor& ground) {
    const auto pixels = inkPixels(picture, place, backdrop, ground);
    if (pixels.size() < 3 || pixels[2].first <= 1.0) return std::nullopt;
    return pixels[2].second;
  }

  static QColor textColour(const QWidget& widget) {
    if (const auto* hover = qobject_cast<const Orvanta::HoverButton*>(&widget)) return hover->titleColor();
    // A painted button draws its look's text, not its palette's.
    if (const auto* painted = dynamic_cast<const Orvanta::DesktopPaintedButton*>(&widget)) return painted->textColor();
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
      return field->palette().color(field->text().isEmpty() ? QPalette::PlaceholderText : QPalette::Text);
    return widget.palette().color(widget.foregroundRole());
  }

  // `colour` laid over the opaque `ground`.
  static QColor over(const QColor& colour, const QColor& ground) {
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * alpha + ground.redF() * (1 - alpha)),
                            float(colour.greenF() * alpha + ground.greenF() * (1 - alpha)),
                            float(colour.blueF() * alpha + ground.blueF() * (1 - alpha)));
  }

  // With `but`, the commonest colour other than it; none where all is `but`.
  static std::optional<QColor> commonestColour(const QImage& picture, const QRect& place, const QColor& backdrop,
                                               const std::optional<QColor>& but = std::nullopt) {
    if (place.isEmpty()) return std::nullopt;
    std::map<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) ++counts[picture.pixel(x, y)];
    if (but) std::erase_if(counts, [&](const auto& each) { return over(QColor::fromRgba(each.first), backdrop) == *but; });
    if (counts.empty()) return std::nullopt;
    const auto commonest = std::ranges::max_element(counts, {}, [](const auto& each) { return each.second; });
    return over(QColor::fromRgba(commonest->first), backdrop);
  }

  // The colour of middle luminance of `place` but for `ink`'s own pixels;
  // none where all of it is that ink (a text drawn in its ground's colour).
  static std::optional<QColor> shadedGround(const QImage& picture, const QRect& place, const QColor& backdrop,
                                            const QColor& ink) {
    std::vector<QColor> ground;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x)
        if (const QColor colour = over(QColor::fromRgba(picture.pixel(x, y)), backdrop); colour != ink)
          ground.push_back(colour);
    if (ground.empty()) return std::nullopt;
    const auto middle = ground.begin() + std::ptrdiff_t(ground.size() / 2);
    std::ranges::nth_element(ground, middle, {}, [](const QColor& colour) { return luminance(colour); });
    return *middle;
  }

  static double luminance(const QColor& colour) {
    const auto channel = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
  }

  static double contrastRatio(const QColor& a, const QColor& b) {
    const double lighter = std::max(luminance(a), luminance(b)), darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
  }

  // The inside parts of a compound control follow the control.
  static bool isInsidePart(const QWidget& widget) {
    if (widget.objectName().startsWith(QLatin1String("qt_"))) return true;
    const QWidget* parent = widget.parentWidget();
    return parent && (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent));
  }

  const FixedSizeText* exception(const QWidget& widget) const {
    for (const auto& each : fixed_)
      if (each.matches(widget)) return &each;
    return nullptr;
  }

  void visit(QWidget& widget, QWidget& window, Orvanta::AppFontSize size, QStringList& found) {
    for (QObject* object : widget.children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->isWindow() || !child->isVisible() || qobject_cast<QScrollBar*>(child)) continue;
      // A scroll area's viewport holds its content; a control's inside parts follow the control.
      if (!isInsidePart(*child)) check(*child, size, found);
      // A combo box's and a spin box's inside follow the control.
      if (!qobject_cast<QAbstractSpinBox*>(child) && !qobject_cast<QComboBox*>(child)) visit(*child, window, size, found);
    }
  }

  void check(QWidget& widget, Orvanta::AppFontSize size, QStringList& found) {
    const QString text = shownText(widget);
    const bool isText = !text.isEmpty() || qobject_cast<QLineEdit*>(&widget);
    const FixedSizeText* kept = exception(widget);
    if (isText) {
      // A text cut to one line follows the text size like any other; one
      // that fits its row lies between its least scale and its whole size.
      const bool fits = kept && kept->kind == FixedSizeText::fitsItsRow;
      checkFont(widget, size, kept && kept->kind == FixedSizeText::keepsItsSize, fits ? kept->leastScale : 1, found);
      checkWhole(widget, text, kept && kept->kind != FixedSizeText::keepsItsSize, found);
    }
    const bool isControl = qobject_cast<QAbstractSlider*>(&widget) || qobject_cast<QAbstractSpinBox*>(&widget) ||
                           qobject_cast<QComboBox*>(&widget);
    // A control squeezed below its least height (a slider row the layout cut short).
    if (isControl && !qobject_cast<QScrollBar*>(&widget) && widget.height() + 1 < widget.minimumSizeHint().height())
      found << described(widget) + QStringLiteral(": needs %1 px high but has %2").arg(widget.minimumSizeHint().height()).arg(widget.height());
    if (isText || isControl || qobject_cast<QAbstractButton*>(&widget)) checkInside(widget, isText, found);
  }

  void checkFont(QWidget& widget, Orvanta::AppFontSize size, bool fixed, double leastScale, QStringList& found) {
    const double shown = points(widget.font());
    const double factor = Orvanta::scale(size);
    auto known = base_.find(&widget);
    if (known == base_.end() || !known->second.widget) {
      // A text made anew at the change (a rebuilt row) is known by its place.
      const QString place = placeOf(widget);
      const auto before = places_.find(place);
      if (before == places_.end()) {
        // First met at this size: what it would be at Standard.
        places_[place] = {nullptr, shown, shown / factor};
        base_[&widget] = {&widget, shown, shown / factor};
        return;
      }
      known = base_.insert_or_assign(&widget, Base{&widget, before->second.first, before->second.standard}).first;
    }
    const double expected = fixed ? known->second.first : known->second.standard * factor;
    // A pixel font rounds to whole pixels.
    const double tolerance = widget.font().pointSizeF() > 0 ? 0.02 : 0.76;
    const double least = expected * leastScale;
    if (shown > expected + tolerance || shown < least - tolerance) {
      found << described(widget) +
                   QStringLiteral(": its text is %1 pt where %2 pt %3")
                       .arg(shown, 0, 'f', 2)
                       .arg(leastScale < 1 ? QStringLiteral("%1 to %2").arg(least, 0, 'f', 2).arg(expected, 0, 'f', 2)
                                           : QString::number(expected, 'f', 2))
                       .arg(fixed ? QStringLiteral("stays") : QStringLiteral("follows the text size"));
    }
  }

  static void checkWhole(QWidget& widget, const QString& text, bool mayElide, QStringList& found) {
    const QFontMetrics metrics(widget.font());
    const auto cut = [&](const QString& how) { found << described(widget) + QStringLiteral(": ") + how; };
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
      if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (label->height() + 1 < needed) cut(QStringLiteral("wraps to %1 px high but has %2").arg(needed).arg(label->height()));
        return;
      }
      const QSize needed = label->minimumSizeHint();
      const bool elides = label->inherits("Orvanta::ElidedLineLabel") || text.endsWith(QChar(0x2026));
      if (!elides && label->width() + 1 < needed.width())
        cut(QStringLiteral("needs %1 px wide but has %2").arg(needed.width()).arg(label->width()));
      if (label->height() + 1 < std::min(needed.height(), metrics.height()))
        cut(QStringLiteral("needs %1 px high but has %2").arg(metrics.height()).arg(label->height()));
      return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
      // A button that wraps its text is whole when it is as tall as its width needs.
      if (button->hasHeightForWidth()) {
        const int needed = button->heightForWidth(button->width());
        if (button->height() + 1 < needed) cut(QStringLiteral("wraps to %1 px high but has %2").arg(needed).arg(button->height()));
        return;
      }
      QString shown = text;
      shown.remove(QLatin1Char('&'));
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      const int advance = metrics.horizontalAdvance(shown) + icon;
      if (!mayElide && !shown.endsWith(QChar(0x2026))) {
        if (elidesBelowItsHint(*button)) {
          // It draws its title elided where it is narrower than its content:
          // it shows the whole only at its size hint.
          if (button->sizeHint().width() > button->width() + 1)
            cut(QStringLiteral("needs %1 px wide but has %2").arg(button->sizeHint().width()).arg(button->width()));
        } else if (auto* push = qobject_cast<QPushButton*>(button)) {
          // The label's room: what the style or the style sheet leaves inside
          // its frame and padding. The style's least width is no part of it.
          QStyleOptionButton option;
          option.initFrom(push);
          option.text = push->text();
          option.icon = push->icon();
          option.iconSize = push->iconSize();
          if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
          if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
          int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
          if (push->menu()) room -= push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
          if (advance > room + 1)
            cut(QStringLiteral("needs %1 px for its label but its frame and padding leave %2 of %3")
                    .arg(advance)
                    .arg(room)
                    .arg(push->width()));
        } else if (advance > button->width() + 1) {
          cut(QStringLiteral("needs %1 px wide but has %2").arg(advance).arg(button->width()));
        }
      }
      if (metrics.height() > button->height() + 1)
        cut(QStringLiteral("needs %1 px high but has %2").arg(metrics.height()).arg(button->height()));
      return;
    }
    if (auto* box = qobject_cast<QComboBox*>(&widget)) {
      // The current choice in the field the style leaves beside the arrow.
      QStyleOptionComboBox option;
      option.initFrom(box);
      option.editable = box->isEditable();
      option.currentText = text;
      option.currentIcon = box->itemIcon(box->currentIndex());
      option.iconSize = box->iconSize();
      const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
      const int needed = metrics.horizontalAdvance(text) + (option.currentIcon.isNull() ? 0 : box->iconSize().width() + 4);
      if (!mayElide && needed > field.width() + 1)
        cut(QStringLiteral("shows its choice in %1 px where it needs %2").arg(field.width()).arg(needed));
    }
    if (metrics.height() > widget.height() + 1)
      cut(QStringLiteral("needs %1 px high but has %2").arg(metrics.height()).arg(widget.height()));
  }

  // A control lies inside its window, or inside the content of the scroll
  // area that holds it (scrolling reaches it there); a text also inside
  // every parent, since each clips it.
  static void checkInside(QWidget& widget, bool isText, QStringList& found) {
    QRect place = widget.rect();
    const QWidget* at = &widget;
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
      place.translate(at->pos());
      at = up;
      const bool scrolledContent = [&] {
        const QWidget* viewport = up->parentWidget();
        const auto* area = qobject_cast<const QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
        return area && area->widget() == up;
      }();
      if ((isText || up->isWindow() || scrolledContent) && !up->rect().adjusted(-1, -1, 1, 1).contains(place)) {
        found << described(widget) + QStringLiteral(" lies outside ") + name(*up) +
                     QStringLiteral(" (%1,%2 %3x%4 of %5x%6)")
                         .arg(place.x())
                         .arg(place.y())
                         .arg(place.width())
                         .arg(place.height())
                         .arg(up->width())
                         .arg(up->height());
        return;
      }
      if (up->isWindow() || scrolledContent) return;
    }
  }

  // A text's place: its text (but for one cut short, which changes with
  // the size) and its object names up to its window, with the window's title.
  static QString placeOf(const QWidget& widget) {
    QString text = shownText(widget);
    if (text.endsWith(QChar(0x2026))) text.clear();
    QStringList chain{text};
    for (const QWidget* up = &widget; up; up = up->isWindow() ? nullptr : up->parentWidget())
      chain << name(*up) + (up->isWindow() ? up->windowTitle() : QString());
    return chain.join(QLatin1Char('<'));
  }

  struct Base {
    QPointer<QWidget> widget;
    double first;     // as first met, for the texts kept at one size
    double standard;  // at Standard
  };
  std::vector<FixedSizeText> fixed_;
  std::map<const QWidget*, Base> base_;
  std::map<QString, Base> places_;
};

// What ViewLook compares beside each widget's texts, fonts, colours,
// grounds, style sheets and symbols.
struct ViewLookStrictness {
  bool places = true;   // each widget's place in its parent
  bool picture = true;  // the whole picture, within anti-aliasing
};

// What a view draws, widget by widget, and its whole picture: a view
// switched while open is compared with a fresh build in the same state, so
// that a font, colour, symbol or ground read once at build time shows as a
// difference without anyone naming it.
class ViewLook {
 public:
  using Strictness = ViewLookStrictness;
  // Each widget's look alone: for a view whose own tests hold its places.
  static constexpr Strictness widgetsOnly{false, false};

  ViewLook() = default;
  // `view` as it is now, under `name` (the same for the live and the fresh
  // one); the places of the widgets that `moves` names (an animation, a
  // clock's hand) are left out of its picture.
  ViewLook(QString name, QWidget& view, const std::function<bool(const QWidget&)>& moves = {},
           Strictness strictness = {})
      : name_(std::move(name)), strictness_(strictness) {
    moves_ = moves;
    visit(view, view, QString());
    if (!strictness.picture) return;
    // Premultiplied, as the picture is laid over what lies behind it: a
    // faint layer of a translucent view (a moving backdrop at a few levels
    // of alpha) differs by what it shows, not by the colour it would have
    // at full strength. Over an opaque ground nothing changes.
    picture_ = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!moves) return;
    QPainter blank(&picture_);
    blank.setCompositionMode(QPainter::CompositionMode_Source);
    for (QWidget* widget : view.findChildren<QWidget*>())
      if (widget->isVisible() && moves(*widget))
        blank.fillRect(QRect(widget->mapTo(&view, QPoint()), widget->size()), Qt::transparent);
  }

  const QString& name() const { return name_; }
  // Whether it holds no shown widget.
  bool empty() const { return parts_.empty(); }

  // How `live` differs from `fresh`: each widget whose look differs, with
  // what differs; where no widget does, the pictures' difference beyond
  // anti-aliasing, near the widget it lies in.
  static QStringList differences(const ViewLook& live, const ViewLook& fresh) {
    QStringList found;
    const QString view = live.name_ + QStringLiteral(": ");
    for (const auto& [path, part] : fresh.parts_) {
      const auto shown = live.parts_.find(path);
      if (shown == live.parts_.end()) {
        found << view + part.described + QStringLiteral(" is missing where a fresh build shows it");
        continue;
      }
      for (const auto& [what, value] : part.look) {
        const auto was = std::ranges::find(shown->second.look, what, &std::pair<const char*, QString>::first);
        if (was != shown->second.look.end() && was->second != value)
          found << view + shown->second.described +
                       QStringLiteral(": its %1 is %2 where a fresh build's is %3")
                           .arg(QString::fromLatin1(what), was->second, value);
      }
    }
    for (const auto& [path, part] : live.parts_)
      if (!fresh.parts_.contains(path)) found << view + part.described + QStringLiteral(" is shown where a fresh build has none");
    if (!found.isEmpty() || live.picture_.isNull() || fresh.picture_.isNull()) return found;
    if (live.picture_.size() != fresh.picture_.size()) {
      found << view + QStringLiteral("its picture is %1x%2 where a fresh build's is %3x%4")
                          .arg(live.picture_.width())
                          .arg(live.picture_.height())
                          .arg(fresh.picture_.width())
                          .arg(fresh.picture_.height());
      return found;
    }
    QRect region;
    int count = 0;
    for (int y = 0; y < live.picture_.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(live.picture_.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(fresh.picture_.constScanLine(y));
      for (int x = 0; x < live.picture_.width(); ++x)
        if (channelDistance(a[x], b[x]) > antiAliasing) {
          ++count;
          region |= QRect(x, y, 1, 1);
        }
    }
    // A column a caret wide is a text cursor that blinks.
    if (count > strayPixels && region.width() > caretWidth)
      found << view + QStringLiteral("its picture differs from a fresh build's in %1 px within %2,%3 %4x%5, at %6")
                          .arg(count)
                          .arg(region.x())
                          .arg(region.y())
                          .arg(region.width())
                          .arg(region.height())
                          .arg(fresh.widgetAt(region.center() / fresh.picture_.devicePixelRatio()));
    return found;
  }

  // The views' differences, each view met in both by its name.
  static QStringList differences(const std::vector<ViewLook>& live, const std::vector<ViewLook>& fresh) {
    QStringList found;
    for (const ViewLook& made : fresh) {
      const auto shown = std::ranges::find(live, made.name(), &ViewLook::name);
      if (shown == live.end()) {
        found << made.name() + QStringLiteral(": a fresh build shows it where the switched one has none");
        continue;
      }
      found << differences(*shown, made);
    }
    return found;
  }

  // A channel may differ this much where an edge is smoothed; a few pixels
  // may differ more (a caret, a rounding of a sub-pixel place).
  static constexpr int antiAliasing = 40;
  static constexpr int strayPixels = 12;
  static constexpr int caretWidth = 2;

 private:
  struct Part {
    QString described;
    QRect place;  // in the view
    std::vector<std::pair<const char*, QString>> look;
  };

  static int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
  }

  static QString colourName(const QColor& colour) { return colour.name(QColor::HexArgb); }

  static QString fontName(const QFont& font) {
    return QStringLiteral("%1 %2%3 weight %4%5")
        .arg(font.family())
        .arg(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize(), 0, 'f', 2)
        .arg(font.pointSizeF() > 0 ? QStringLiteral("pt") : QStringLiteral("px"))
        .arg(font.weight())
        .arg(font.italic() ? QStringLiteral(" italic") : QString());
  }

  // A picture by its size and the colour of its most opaque pixels.
  static QString pictureName(const QPixmap& picture) {
    if (picture.isNull()) return QStringLiteral("none");
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > qAlpha(ink)) ink = image.pixel(x, y);
    return QStringLiteral("%1x%2 in %3")
        .arg(picture.width())
        .arg(picture.height())
        .arg(QColor::fromRgba(ink).name(QColor::HexArgb));
  }

  void visit(QWidget& widget, QWidget& view, const QString& path) {
    // Siblings of one kind and name are told apart by their place.
    std::vector<QWidget*> shown;
    for (QObject* object : widget.children())
      if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow() && child->isVisibleTo(&view))
        shown.push_back(child);
    std::ranges::stable_sort(shown, [](const QWidget* a, const QWidget* b) {
      return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    std::map<QString, int> seen;
    for (QWidget* child : shown) {
      QString key = QString::fromLatin1(child->metaObject()->className()) + QLatin1Char('#') + child->objectName();
      key += QLatin1Char('[') + QString::number(seen[key]++) + QLatin1Char(']');
      const QString at = path + QLatin1Char('/') + key;
      record(*child, view, at);
      visit(*child, view, at);
    }
  }

  void record(QWidget& widget, QWidget& view, const QString& path) {
    Part part;
    part.described = TextSizeWalk::described(widget);
    part.place = QRect(widget.mapTo(&view, QPoint()), widget.size());
    auto& look = part.look;
    if (strictness_.places) {
      // Its place in its parent: a parent moved or grown is one difference,
      // not one for each widget inside it.
      // A scroll area's content keeps its size; where it is scrolled to is the user's.
      const QPoint at = TextSizeWalk::isScrolledContent(widget) ? QPoint() : widget.pos();
      look.emplace_back("place in its parent", QStringLiteral("%1,%2 %3x%4")
                                                   .arg(at.x())
                                                   .arg(at.y())
                                                   .arg(widget.width())
                                                   .arg(widget.height()));
    }
    const auto* hover = qobject_cast<const Orvanta::HoverButton*>(&widget);
    // The font and colour of what draws a text: a box's own are only its
    // texts'. A hover button draws in colours of its own, never its palette's.
    if (!TextSizeWalk::shownText(widget).isEmpty() || qobject_cast<const QLineEdit*>(&widget)) {
      look.emplace_back("font", fontName(widget.font()));
      if (!hover) look.emplace_back("text colour", colourName(widget.palette().color(widget.foregroundRole())));
    }
    if (widget.autoFillBackground())
      look.emplace_back("ground", colourName(widget.palette().color(widget.backgroundRole())));
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
      look.emplace_back("field ground", colourName(field->palette().color(QPalette::Base)));
    if (!widget.styleSheet().isEmpty()) look.emplace_back("style sheet", widget.styleSheet());
    // A motion that loops runs or stays as the reduce-motion setting gives it.
    const auto animations = widget.findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
    look.emplace_back("motion", std::ranges::any_of(animations, [](const QAbstractAnimation* animation) {
                                  return animation->loopCount() < 0 && animation->state() == QAbstractAnimation::Running;
                                })
                                    ? QStringLiteral("a looping animation runs")
                                    : QStringLiteral("still"));
    // What moves on its own keeps its place and colours, not its words.
    const bool moving = moves_ && moves_(widget);
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
      if (!moving) look.emplace_back("text", label->text());
      look.emplace_back("picture", pictureName(label->pixmap()));
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
      look.emplace_back("text", button->text());
      if (!button->icon().isNull())
        look.emplace_back("symbol", QStringLiteral("%1x%2 drawn ")
                                            .arg(button->iconSize().width())
                                            .arg(button->iconSize().height()) +
                                        pictureName(button->icon().pixmap(button->iconSize())));
      if (hover) {
        if (!moving) look.emplace_back("shown title", hover->shownText());
        look.emplace_back("title colour", colourName(hover->titleColor()));
        look.emplace_back("trailing colours", QStringLiteral("symbol %1, text %2, ground %3")
                                                  .arg(colourName(hover->trailingSymbolColor()),
                                                       colourName(hover->trailingTextColor()),
                                                       colourName(hover->groundColor())));
        // Its symbol, and the pixel size of a font it was given.
        look.emplace_back("leading symbol", QStringLiteral("%1 at %2 in %3, font %4 px")
                                                .arg(hover->leadingSymbol())
                                                .arg(hover->symbolSize())
                                                .arg(colourName(hover->leadingSymbolColor()))
                                                .arg(hover->font().pixelSize()));
      }
    }
    parts_.emplace(path, std::move(part));
  }

  // The smallest recorded widget at `point` of the view.
  QString widgetAt(const QPoint& point) const {
    const Part* smallest = nullptr;
    for (const auto& [path, part] : parts_)
      if (part.place.contains(point) &&
          (!smallest || part.place.width() * part.place.height() < smallest->place.width() * smallest->place.height()))
        smallest = &part;
    return smallest ? smallest->described : QStringLiteral("the view's own ground");
  }

  QString name_;
  Strictness strictness_;
  QImage picture_;
  std::function<bool(const QWidget&)> moves_;
  std::map<QString, Part> parts_;
};

// One failure listing every fault, a line each.
inline void expectNoFaults(const QStringList& faults, const QString& when) {
  if (!faults.isEmpty())
    ADD_FAILURE() << faults.size() << " texts wrong " << when.toStdString() << ":\n"
                  << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace OrvantaTest
