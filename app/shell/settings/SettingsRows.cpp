/*
 * Makes the shared building blocks of the settings pages: labels, rows, sections, a segmented
 * picker and a collapsible card. Text sizes are set relative to the surrounding font, and symbols
 * and fixed columns are measured from fonts and measured again on font changes, so the parts grow
 * together. Rows find a label's words by the object name "text", which symbolLabel() gives them.
 * The picker and the card report clicks through the callbacks `chosen` and `toggled`, while
 * setCurrent() and setExpanded() change what is shown without calling them, so an owner can feed
 * its state back without a loop.
 */
#include "app/shell/settings/SettingsRows.h"

#include "app/kit/symbols/PaletteSymbols.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QLocale>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// The caption style against the window's body text: the settings window's
// text styles follow the desktop's font, not sizes of points.
constexpr double captionScale = 0.85;
// The second caption against the caption.
constexpr double secondCaptionScale = 0.9;

// The window's secondary colour, taken again when its colours change.
void setSecondary(QWidget& widget) { widget.setForegroundRole(QPalette::PlaceholderText); }

// Holds its column at the width of "100%" in the current font, so a slider beside it does not
// shift as the figure gains or loses digits.
class PercentLabel final : public QLabel {
 public:
  explicit PercentLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fitColumn();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitColumn();
  }

 private:
  // Never narrower than 36: an advance of 30 gives 31 and so 36, while one of 44 gives 45. The
  // extra pixel leaves room for rounding.
  void fitColumn() { setFixedWidth(std::max(36, fontMetrics().horizontalAdvance(wholePercentText(1.0)) + 1)); }
};

// One line that ends in "…" where it has no room, never clipped at its
// start; text() keeps all of it.
class ElidingLine final : public QLabel {
 public:
  explicit ElidingLine(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
  // Elided for the present width at every call, so it follows resizing with nothing stored.
  QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }

 protected:
  // Replaces QLabel's own painting, which would clip. Passing foregroundRole() keeps the secondary
  // colour that styleAsCaption() sets.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
  }
};

// A symbol as large as the text it stands beside, drawn again whenever that
// text's font changes (the text size, a caption's style), so that the two
// grow and shrink together.
class TextSizedSymbol final : public QLabel {
 public:
  TextSizedSymbol(const QString& symbol, SymbolInk ink, QWidget* parent)
      : QLabel(parent), symbol_(symbol), ink_(std::move(ink)) {
    setObjectName(QStringLiteral("symbol"));
    setAlignment(Qt::AlignCenter);
    // Its text beside it says what it stands for.
    hideFromAccessibility(*this);
  }
  // Made before its text, as it stands before it.
  void follow(QLabel& text) {
    // Must be called before the symbol can show, since the constructor draws nothing. `text_`
    // empties itself when the label is destroyed; `watched_` is only compared, never dereferenced.
    text_ = &text;
    watched_ = &text;
    text.installEventFilter(this);
    redraw();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Compared as an object: the text may be going away.
    if (watched == watched_ && event->type() == QEvent::FontChange && text_) redraw();
    return QLabel::eventFilter(watched, event);
  }

 private:
  void redraw() {
    const int side = settingsSymbolSide(text_->font());
    // A font change that leaves the size alone, such as a heavier weight, needs no new picture.
    // `side_` starts at 0, so the first call draws.
    if (side == side_) return;
    side_ = side;
    setFixedSize(side + 2, side + 2);
    showPaletteSymbol(*this, symbol_, ink_, side);
  }

  QString symbol_;
  SymbolInk ink_;
  QPointer<QLabel> text_;
  const QObject* watched_ = nullptr;
  int side_ = 0;
};

// The public overloads all end here. A valid `ink.fixed` colours symbol and text alike; otherwise
// the text takes `ink.role` and so follows the window's palette.
QWidget* symbolLabel(const QString& text, const QString& symbol, QWidget* parent, const SymbolInk& ink) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* icon = new TextSizedSymbol(symbol, ink, box);
  row->addWidget(icon);
  auto* label = plainLabel(text, box);
  label->setObjectName(QStringLiteral("text"));
  if (ink.fixed.isValid()) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ink.fixed);
    label->setPalette(colours);
  } else {
    label->setForegroundRole(ink.role);
  }
  // Comes after the label exists; a later caption style on the label changes its font, and the
  // symbol then resizes itself through the event filter.
  icon->follow(*label);
  row->addWidget(label, 1);
  return box;
}


// Passes `primary` as true so that the colour chosen by symbolLabel() is kept and just the size
// changes. The symbol shrinks along with the text it watches.
QWidget* asCaption(QWidget* line) {
  if (auto* words = line->findChild<QLabel*>(QStringLiteral("text"))) styleAsCaption(*words, true);
  return line;
}

}  // namespace

int settingsSymbolSide(const QFont& font) { return textSymbolSide(font); }

// The literals must be listed under this context in the translation files; a text with no
// translation comes back as the English given.
QString settingsText(const char* english) { return QCoreApplication::translate("Orvanta::SettingsView", english); }

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text, so that a name containing "<b>" is shown as typed and not read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent, bool primary) {
  auto* label = plainLabel(text, parent);
  styleAsCaption(*label, primary);
  return label;
}

// With `primary` true the colour is left as it was, not reset: a label that is already secondary
// stays so.
void styleAsCaption(QLabel& label, bool primary) {
  setRelativeTextSize(label, captionScale);
  if (!primary) setSecondary(label);
}

void styleAsSecondCaption(QLabel& label, bool primary) {
  styleAsCaption(label, primary);
  setRelativeTextSize(label, secondCaptionScale);
}

QLabel* valueLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* calloutValueLabel(QWidget* parent) {
  auto* label = valueLabel(parent);
  setRelativeTextSize(*label, settingsCalloutScale);
  setSecondary(*label);
  return label;
}

// Rounds before formatting and uses the locale's digits and percent sign: 0.456 becomes 45.6, then
// 46, shown as "46%" in English. The value is not clamped, so 1.2 gives 120.
QString wholePercentText(double fraction) {
  const QLocale locale;
  return locale.toString(std::round(fraction * 100), 'f', 0) + locale.percent();
}

QLabel* percentLabel(QWidget* parent) { return new PercentLabel(parent); }

// An invalid `color` counts as none: the text then falls back to the WindowText role.
QWidget* symbolLabel(const QString& text, const QString& symbol, QWidget* parent, const QColor& color) {
  return symbolLabel(text, symbol, parent, SymbolInk{QPalette::WindowText, color});
}

QWidget* symbolLabel(const QString& text, const QString& symbol, QWidget* parent, QPalette::ColorRole role) {
  return symbolLabel(text, symbol, parent, SymbolInk{role, {}});
}

QWidget* captionSymbolLabel(const QString& text, const QString& symbol, QWidget* parent, const QColor& color) {
  return asCaption(symbolLabel(text, symbol, parent, color));
}

QWidget* captionSymbolLabel(const QString& text, const QString& symbol, QWidget* parent, QPalette::ColorRole role) {
  return asCaption(symbolLabel(text, symbol, parent, role));
}

QWidget* sectionHeader(const QString& title, const QString& symbol, QWidget* parent) {
  auto* header = symbolLabel(title, symbol, parent);
  auto* label = header->findChild<QLabel*>(QStringLiteral("text"));
  // Works on a copy of the label's font so that just the weight differs from what it had.
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  setRelativeTextSize(*label, captionScale);
  header->setObjectName(QStringLiteral("sectionHeader"));
  return header;
}

namespace {

// A labelled row whose control takes the line below its title where the
// row cannot hold both at their hints (a long calendar or account name at
// a large text size), and comes back beside it where it can.
class StacksWithoutRoom final : public QObject {
 public:
  // Child of the row it watches, so it goes away with it and its references to the layout, title
  // and control need no other owner.
  StacksWithoutRoom(QWidget& row, QBoxLayout& layout, QWidget& title, QWidget& control)
      : QObject(&row), layout_(layout), title_(title), control_(control) {
    row.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
      // With a title of 120, spacing of 6 and a control of 200 the row needs 326: at width 300 the
      // control drops below, at 326 it returns. The row's margins are zero, so its full width
      // counts.
      const int needed = title_.sizeHint().width() + layout_.spacing() + control_.sizeHint().width();
      const auto direction =
          static_cast<QWidget*>(watched)->width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
      // Set on a real change only: setDirection() invalidates the layout, which posts another
      // LayoutRequest back to this filter.
      if (layout_.direction() != direction) layout_.setDirection(direction);
    }
    return false;
  }

 private:
  QBoxLayout& layout_;
  QWidget& title_;
  QWidget& control_;
};

}  // namespace

// Takes over `control`, whatever parent it had, and returns a row the caller still has to add to a
// layout.
QWidget* labelledRow(const QString& title, const QString& symbol, QWidget* control, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = symbol.isEmpty() ? static_cast<QWidget*>(plainLabel(title, box)) : symbolLabel(title, symbol, box);
  // A row's title keeps one line; the control takes what is left.
  for (auto* text : label->findChildren<QLabel*>()) text->setWordWrap(false);
  // findChildren() looks below a widget and not at the widget itself, so a title without a symbol,
  // which is the label, needs its own line. Without wrapping, its size hint is the full one-line
  // width that StacksWithoutRoom compares.
  if (auto* text = qobject_cast<QLabel*>(label)) text->setWordWrap(false);
  row->addWidget(label);
  row->addStretch(1);
  control->setParent(box);
  row->addWidget(control);
  // A picker or stepper keeps its least size at a new font unless told.
  if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)) remeasureAtEachNewFont(*control);
  new StacksWithoutRoom(*box, *row, *label, *control);
  return box;
}

// The delegated constructor has already set up `rows_`, so the header can go in at the top, above
// whatever is added later.
SettingsSection::SettingsSection(const QString& title, const QString& symbol, QWidget* parent)
    : SettingsSection(parent) {
  rows_->insertWidget(0, sectionHeader(title, symbol, this));
}

SettingsSection::SettingsSection(QWidget* parent) : QWidget(parent) {
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 6, 0, 6);
  rows_ = frame;
  rows_->setSpacing(8);
}

namespace {

QLabel* footerLabel(const QString& text, QWidget* parent) {
  auto* footer = captionLabel(text, parent);
  footer->setObjectName(QStringLiteral("sectionFooter"));
  return footer;
}

}  // namespace

void SettingsSection::addFooter(const QString& text) { rows_->addWidget(footerLabel(text, this)); }

// The lines sit in a column of their own so that `spacing` applies between them, while the
// section's spacing of 8 still separates the group from its neighbours.
void SettingsSection::addFooters(const QStringList& texts, int spacing) {
  QVBoxLayout* lines = nullptr;
  auto* stack = rowsColumn(this, lines);
  lines->setSpacing(spacing);
  for (const QString& text : texts) lines->addWidget(footerLabel(text, stack));
  rows_->addWidget(stack);
}

CapsuleBadge::CapsuleBadge(const QString& text, QMargins padding, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setContentsMargins(padding);
  setAlignment(Qt::AlignCenter);
}

void CapsuleBadge::setInk(const QColor& ink) {
  // Only the text's role is the label's own; the rest follows the window.
  QPalette own;
  own.setColor(QPalette::WindowText, ink);
  setPalette(own);
  setForegroundRole(QPalette::WindowText);
}

// The ink at 12 percent of its own opacity: opaque ink gives an alpha of 0.12, half-transparent
// ink 0.06.
QColor CapsuleBadge::groundColor() const {
  QColor fill = ink();
  fill.setAlphaF(fill.alphaF() * 0.12f);
  return fill;
}

// The inner block ends the painter before QLabel opens its own, as a widget takes one painter at a
// time. The ground goes first so that the text lies on it.
void CapsuleBadge::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(groundColor());
    // The half-pixel inset keeps the smoothed edge inside the widget: a badge of 40 by 18 draws a
    // capsule of 39 by 17 with radius 8.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  }
  QLabel::paintEvent(event);
}

namespace {

// Wraps the application's style and hides states from tool buttons; other complex controls are
// passed through unchanged.
class PanelFreeToolStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* tool = control == CC_ToolButton ? qstyleoption_cast<const QStyleOptionToolButton*>(option) : nullptr;
    if (!tool) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // A press still shows; the pointer and the checked state do not.
    QStyleOptionToolButton flat(*tool);
    // Cleared on a copy, as the option given is const. State_Sunken is left in, which is what
    // keeps a press visible.
    flat.state &= ~(State_MouseOver | State_On | State_Raised);
    QProxyStyle::drawComplexControl(control, &flat, painter, widget);
  }
};

}  // namespace

void drawWithoutPanel(QToolButton& button) {
  // Built from the style's name, not its pointer, because a QProxyStyle takes ownership of a style
  // object it is given and would take the application's. The button becomes the parent because
  // setStyle() does not take ownership.
  auto* style = new PanelFreeToolStyle(QApplication::style()->name());
  style->setParent(&button);
  button.setStyle(style);
}

QFrame* settingsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  hideFromAccessibility(*line);
  return line;
}

// Returns the widget and hands its layout back through `rows`. The caller places the widget and
// fills the layout, whose margins are zero so that nested columns line up.
QWidget* rowsColumn(QWidget* parent, QVBoxLayout*& rows) {
  auto* body = new QWidget(parent);
  rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  return body;
}

QVBoxLayout* pageColumn(QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(14);
  return column;
}

QWidget* scrollingPage(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // No stop of Tab of its own, which would show nothing: the control that
  // Tab reaches is scrolled into view, and the wheel scrolls the page.
  scroll->setFocusPolicy(Qt::NoFocus);
  // The content takes the viewport's width, so wrapped labels reflow when the window narrows; that
  // is what makes a page without a horizontal bar workable.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

SegmentedPicker::SegmentedPicker(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
  setAccessibleName(accessibleName);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  // idClicked comes from the user's clicks and not from setChecked(), so setCurrent() does not
  // reach `chosen`. `chosen` may be empty.
  connect(group_, &QButtonGroup::idClicked, this, [this](int tag) {
    if (chosen) chosen(tag);
  });
}

// `tag` must not be -1: QButtonGroup reads that as a request to number the button itself, and
// current() takes it to mean that nothing is checked.
void SegmentedPicker::addOption(const QString& title, int tag) {
  auto* button = new QToolButton(this);
  button->setText(title);
  button->setCheckable(true);
  button->setAutoRaise(false);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  group_->addButton(button, tag);
  row_->addWidget(button);
}

void SegmentedPicker::clearOptions() {
  // buttons() returns a list of its own, so removing and deleting while going through it is sound.
  // Deleting a button also takes it out of the row.
  for (auto* button : group_->buttons()) {
    group_->removeButton(button);
    delete button;
  }
}

void SegmentedPicker::setCurrent(int tag) {
  const QSignalBlocker blocker(group_);
  if (auto* button = group_->button(tag)) {
    button->setChecked(true);
    return;
  }
  // No option has the value: show none chosen.
  group_->setExclusive(false);
  for (auto* button : group_->buttons()) button->setChecked(false);
  group_->setExclusive(true);
}

std::optional<int> SegmentedPicker::current() const {
  if (group_->checkedId() == -1) return std::nullopt;
  return group_->checkedId();
}

SettingsDisclosure::SettingsDisclosure(const QString& title, const QString& symbol,
                                       std::function<QWidget*(QWidget*)> makeBody, QWidget* parent)
    : QWidget(parent), makeBody_(std::move(makeBody)), symbol_(symbol) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  auto* headerRow = new QHBoxLayout;
  header_ = new QToolButton(this);
  header_->setText(literalMnemonicText(title));
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setAutoRaise(true);
  header_->setCheckable(true);
  header_->setArrowType(Qt::NoArrow);
  // The platform's disclosure look: no panel under the pointer or when open.
  drawWithoutPanel(*header_);
  header_->setAccessibleName(title);
  header_->installEventFilter(this);
  showIndicator();
  headerRow->addWidget(header_);
  headerRow->addSpacing(12);
  summary_ = new ElidingLine(this);
  summary_->setObjectName(QStringLiteral("disclosureSummary"));
  styleAsCaption(*summary_);
  summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Ignored width keeps a long summary from widening the page; the stretch gives it what the
  // header leaves, and ElidingLine shortens the text to that.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow->addWidget(summary_, 1);
  column_->addLayout(headerRow);
  // A click has already flipped the header's checked state but builds no body: the owner must
  // answer with setExpanded().
  connect(header_, &QToolButton::clicked, this, [this](bool on) {
    if (toggled) toggled(on);
  });
}

// The header is set even when the body needs no change, since a click or the owner may have left
// the two apart. The body exists just while open: closing destroys its widgets, and reopening
// starts from what makeBody_ builds, which must not be null.
void SettingsDisclosure::setExpanded(bool expanded) {
  {
    const QSignalBlocker blocker(header_);
    header_->setChecked(expanded);
  }
  if (expanded == isExpanded()) return;
  if (expanded) {
    body_ = makeBody_(this);
    body_->setContentsMargins(18, 0, 0, 0);
    column_->addWidget(body_);
    // A child added to a shown widget stays hidden until shown.
    body_->show();
  } else {
    delete body_.data();
  }
  // Comes last because the chevron is chosen by isExpanded(), which the lines above have just
  // changed.
  showIndicator();
}

QPixmap SettingsDisclosure::headerPicture(bool expanded, const QString& symbol, const QColor& ink, int side) {
  // The disclosure's chevron, then the section's own symbol.
  constexpr int ratio = 2;
  // For a side of 16 the chevron is 10, drawn 3 down to centre it, and the picture is 10 plus
  // indicatorSpacing plus 16 wide. The lower bound of 1 keeps a tiny font from giving an empty
  // size.
  const int chevron = std::max(1, static_cast<int>(std::lround(side * 0.625)));
  // Without a symbol of its own the title follows the chevron directly.
  const int width = symbol.isEmpty() ? chevron : chevron + indicatorSpacing + side;
  // Holds two pixels per unit in each direction; with the ratio set on the next line, painting
  // below still uses the logical sizes.
  QPixmap picture(QSize(width, side) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  symbolIcon(disclosureSymbol(expanded), ink, chevron).paint(&painter, QRect(0, (side - chevron) / 2, chevron, chevron));
  if (!symbol.isEmpty()) {
    symbolIcon(symbol, ink, side).paint(&painter, QRect(chevron + indicatorSpacing, 0, side, side));
  }
  return picture;
}

void SettingsDisclosure::showIndicator() {
  const QPixmap picture =
      headerPicture(isExpanded(), symbol_, header_->palette().color(QPalette::WindowText), textSymbolSide(header_->font()));
  // The icon size follows the picture's logical size, since the width differs with and without a
  // symbol; a fixed size would scale the picture.
  header_->setIconSize(picture.deviceIndependentSize().toSize());
  header_->setIcon(QIcon(picture));
}

// The title's font (the text size) and the window's colours (the appearance)
// reach the header: its picture is drawn again at their size and ink.
bool SettingsDisclosure::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)) {
    showIndicator();
  }
  return QWidget::eventFilter(watched, event);
}

void SettingsDisclosure::setSummary(const QString& summary) {
  summary_->setText(summary);
  // The tooltip carries the full text, as the line itself may be shortened.
  summary_->setToolTip(summary);
}

QString SettingsDisclosure::summary() const { return summary_->text(); }

// The cast holds because the constructor makes `summary_` as an ElidingLine; another label type
// there would break it.
QString SettingsDisclosure::shownSummary() const { return static_cast<const ElidingLine*>(summary_)->shownText(); }

}  // namespace Orvanta
