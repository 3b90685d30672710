/*
 * Gives the inspector panels a common look: text fonts and inks, disclosure groups, and rounded
 * grounds behind small buttons. Text styling goes through stylePanelText, which treats hover
 * buttons apart from other widgets. A group is built once by makePanelGroup, then opened or closed
 * by showPanelGroup and rescaled by stylePanelGroupToggle. Nothing is kept here between calls; the
 * state lies in the widgets passed in.
 */
#include "app/media-editor/adjust/VideoEditorPanelInk.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {
// Shared by the first build and the later restyling, so a new group's chevron has the size that a
// scale of 1 gives it.
constexpr double groupChevronPoints = 9;
}  // namespace

QColor panelInk(QColor ink, double opacity) {
  // Replaces the ink's own alpha instead of multiplying it, so inking a colour twice at 0.55 still
  // gives 0.55.
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

void stylePanelText(QWidget* widget, double points, QFont::Weight weight, const QColor& colour,
                    bool monospacedDigits) {
  widget->setFont(fixedFont(points, weight, FontDesign::standard, monospacedDigits));
  // A hover button takes its title colour through its own setters, so its palette is left alone.
  // White has lightness 1 and counts as light ink, black has 0 and does not.
  if (auto* button = qobject_cast<HoverButton*>(widget)) {
    button->setLightInk(colour.lightnessF() > 0.5F);
    button->setTitleColor(colour);
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

void styleCaptionText(QWidget* widget, std::optional<QColor> ink, double fontScale) {
  // Without an ink the colour comes from the palette entry that stylePanelText writes for plain
  // widgets. Repeated calls do not fade the note, since panelInk sets the alpha afresh.
  const QColor colour = ink.value_or(widget->palette().color(QPalette::WindowText));
  // The platform's caption style: 10 points.
  stylePanelText(widget, 10 * fontScale, QFont::Normal, panelInk(colour, 0.55));
}

// The group comes back without a disclosure symbol; showPanelGroup must be called to set it along
// with the open state.
VideoEditorPanelGroup makePanelGroup(const QString& title, const char* name, int spacing, QWidget* parent,
                                     QVBoxLayout* outer) {
  VideoEditorPanelGroup group;
  group.toggle = new HoverButton(title, parent);
  group.toggle->setObjectName(QString::fromLatin1(name));
  group.toggle->setAccessibleName(title);
  group.toggle->setCheckable(true);
  group.toggle->setContentPadding(0, 2);
  group.toggle->setSymbolSize(scaledSymbolSide(groupChevronPoints, 1));
  group.toggle->setSpacing(4);
  outer->addWidget(group.toggle, 0, Qt::AlignLeft);
  group.content = new QWidget(parent);
  group.stack = new QVBoxLayout(group.content);
  group.stack->setContentsMargins(0, 8, 0, 0);
  group.stack->setSpacing(spacing);
  outer->addWidget(group.content);
  return group;
}

void showPanelGroup(const VideoEditorPanelGroup& group, bool open) {
  // Setting the checked state does not emit clicked, so a click handler may call this without
  // running itself again.
  group.toggle->setChecked(open);
  group.toggle->setLeadingSymbol(disclosureSymbol(open));
  group.content->setVisible(open);
}

void stylePanelGroupToggle(HoverButton* toggle, const QColor& colour, double fontScale) {
  stylePanelText(toggle, 10 * fontScale, QFont::Medium, colour);
  toggle->setSymbolSize(scaledSymbolSide(groupChevronPoints, fontScale));
}

void fillButtonGround(QWidget& widget, const QColor& colour, std::optional<double> radius) {
  if (!colour.isValid() || colour.alpha() == 0) return;
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The half-point inset keeps the smoothed edge inside the widget. A button 24 high gets bounds
  // 23 high and, with no radius given, corners of 11.5.
  const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double corner = radius.value_or(bounds.height() / 2);
  painter.drawRoundedRect(bounds, corner, corner);
}

}  // namespace Orvanta
