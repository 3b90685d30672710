/*
 * Builds the side column of the image editor: a row of tabs over a scrolled stack of adjust, crop
 * and markup pages. Handlers send each change to the module, the canvas or the model, and the
 * widgets are set again when those signal, so the column keeps little state of its own. The
 * adjustment rows follow the recipe by themselves; refresh(), refreshCrop() and refreshMarkup()
 * cover the rest. Updates made by code block signals or raise a flag, since a slider set by code
 * would otherwise write its rounded value back.
 */
#include "app/imaging/image-editor/views/ImageEditorSideColumn.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/imaging/image-editor/ImageEditorFonts.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/imaging/image-editor/views/ImageEditorCurvesEditor.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/DesktopPaintedControls.h"

namespace Orvanta {

namespace {

// Sliders count whole steps, so the range of a value is cut into this many: one step is 0.0006 for
// Exposure (-3 to 3) and 0.8 for Temperature (-4000 to 4000).
constexpr int adjustmentSteps = 10'000;
constexpr int markSizeSteps = 1000;
// The ends of the size slider. One of its 1000 steps adds 0.000023, so step 500 stands for 0.0135.
constexpr double minimumMarkWidth = 0.002, maximumMarkWidth = 0.025;

// The colour is fixed in the label's own palette when it is made, so a later change of appearance
// needs a new label or a new palette. Wrapping has to be asked for: without it the whole text on
// one line counts in the page's least width.
QLabel* inspectorText(const QString& text, const QColor& colour, int pixelSize, QWidget* parent, bool wraps = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wraps);
  QFont font = label->font();
  setLayoutPointSize(font, pixelSize);
  label->setFont(font);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
  return label;
}

QWidget* sectionLabel(const char* symbol, const char* text, const QColor& ink, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* glyph = new QLabel(row);
  // The title says it: one element for the label and its symbol.
  hideFromAccessibility(*glyph);
  glyph->setPixmap(symbolIcon(QString::fromLatin1(symbol), withAlpha(ink, 0.9), 14).pixmap(14, 14));
  auto* title = inspectorText(editorText(text), withAlpha(ink, 0.9), 12, row);
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  line->addWidget(glyph);
  // The title takes the spare width, which keeps the symbol at the left edge.
  line->addWidget(title, 1);
  return row;
}

// A disclosure as the platform draws one: its chevron and its title in the
// section labels' font and ink, and no panel under them, open or closed,
// under the pointer or not.
class InspectorDisclosure final : public QAbstractButton {
 public:
  // The checked state is the open state, and the button does no more than hold it: whoever makes
  // it connects toggled() to show or hide the content. The fixed vertical policy keeps a layout
  // from stretching it.
  InspectorDisclosure(const QString& title, const QColor& ink, QWidget* parent) : QAbstractButton(parent), ink_(ink) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    QFont bold = font();
    setLayoutPointSize(bold, 12);
    bold.setWeight(QFont::DemiBold);
    setFont(bold);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // Chevron, gap, title and the inset on both sides: a side of 12 and a title 70 wide give 12 + 6
  // + 70 + 4 = 92.
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    return {chevronSide() + spacing + metrics.horizontalAdvance(text()) + 2 * inset, metrics.height() + 2 * inset};
  }
  // May shrink to the chevron alone, since the title is elided when painted; a long translation
  // then cannot widen the column.
  QSize minimumSizeHint() const override { return {chevronSide() + 2 * inset, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = withAlpha(ink_, 0.9);
    // Taken from QFontInfo, which knows the pixel size even where the font was set in points and
    // QFont::pixelSize() is -1.
    const int side = chevronSide();
    symbolIcon(disclosureSymbol(isChecked()), ink, side, QFont::DemiBold).paint(&painter, QRect(inset, (height() - side) / 2, side, side));
    // What is left beside the chevron. In a very narrow button this width is negative, so it is
    // held at 0 or more for the eliding below.
    const QRect title = rect().adjusted(inset + side + spacing, 0, -inset, 0);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, title.width())));
    // Half a pixel in on each side, so that a thin line is not cut at the widget's edge.
    paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ink, 4);
  }

 private:
  static constexpr int inset = 2, spacing = 6;
  // The chevron at the title's size.
  int chevronSide() const { return QFontInfo(font()).pixelSize(); }
  QColor ink_;
};

QWidget* divider(const QColor& ink, QWidget* parent, double opacity = 0.1) {
  auto* rule = new QWidget(parent);
  rule->setFixedHeight(1);
  // Without this a plain widget paints no background, and the background is the whole line.
  rule->setAutoFillBackground(true);
  QPalette colour = rule->palette();
  colour.setColor(QPalette::Window, withAlpha(ink, opacity));
  rule->setPalette(colour);
  return rule;
}

// The untranslated text is the object name, so finding a button by name does not depend on the
// language; the shown and the spoken text are translated.
QPushButton* inspectorButton(const char* text, QWidget* parent) {
  auto* button = new QPushButton(editorText(text), parent);
  button->setObjectName(QString::fromUtf8(text));
  button->setAccessibleName(editorText(text));
  return button;
}


// Icon over caption, so that the turns and flips fit on one row.
// A caption may end in a symbol of the icon set ("Rotate ↻"): the button
// then lays out its symbol, word and trailing symbol itself, since a tool
// button's caption is text alone.
struct CompactCaption {
  // Read only when trailingSymbol is set. Without one the button shows its whole title, and word
  // may stay null, as it does for the flips.
  const char* word;
  const char* trailingSymbol = nullptr;
};

// Makes one of two builds. Without a trailing symbol the tool button draws icon and text itself;
// with one it gets neither, and a layout of labels inside it shows the same arrangement.
QToolButton* compactActionButton(const char* symbol, const char* title, const QColor& ink, QWidget* parent,
                                 CompactCaption caption = {}) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromUtf8(title));
  button->setAccessibleName(editorText(title));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QColor tint = withAlpha(ink, 0.85);
  if (!caption.trailingSymbol) {
    // The height of the other build, so that both stand alike: 18 for the symbol, 16 for the
    // margins of 8 above and below, 7 for the gap and 14 for a caption line, 55 in all.
    button->setMinimumHeight(18 + 16 + 7 + 14);
    button->setText(editorText(title));
    button->setIcon(symbolIcon(QString::fromLatin1(symbol), tint, 18));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
  }
  const auto glyph = [&](const char* name, int side) {
    auto* label = new QLabel(button);
    label->setObjectName(QStringLiteral("symbol.") + QString::fromLatin1(name));
    label->setPixmap(symbolIcon(QString::fromLatin1(name), tint, side).pixmap(side, side));
    // Mouse events pass to the button as if the label were not there, so hover and press belong to
    // one control.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  };
  auto* stack = new QVBoxLayout(button);
  stack->setContentsMargins(4, 8, 4, 8);
  stack->setSpacing(7);
  // As tall as its symbol and caption at any text size.
  stack->setSizeConstraint(QLayout::SetMinimumSize);
  stack->addWidget(glyph(symbol, 18), 0, Qt::AlignHCenter);
  auto* line = new QHBoxLayout;
  line->setSpacing(3);
  // This stretch and the one after the symbol centre word and symbol as a pair.
  line->addStretch(1);
  auto* word = new QLabel(editorText(caption.word), button);
  word->setObjectName(QStringLiteral("caption"));
  word->setTextFormat(Qt::PlainText);
  word->setAttribute(Qt::WA_TransparentForMouseEvents);
  setInkColour(*word, tint);
  line->addWidget(word);
  // The trailing symbol goes by the height of the caption's capitals: 9 gives a side of 12, and it
  // does not fall below 8.
  const int side = std::max(8, QFontMetrics(word->font()).capHeight() + 3);
  line->addWidget(glyph(caption.trailingSymbol, side));
  line->addStretch(1);
  stack->addLayout(line);
  return button;
}

// Buttons side by side, or one above the other where the column has no
// room for them in a row (a large text size), so that none is cut.
class StackingButtonRow : public QWidget {
 public:
  explicit StackingButtonRow(QWidget* parent) : QWidget(parent), line_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    line_->setContentsMargins(0, 0, 0, 0);
    // The row's least width is its widest button's, not the row's.
    line_->setSizeConstraint(QLayout::SetNoConstraint);
  }
  void addButton(QWidget* button) { line_->addWidget(button); }
  // Asks for the width of the row even while the buttons are stacked, so that a layout with room
  // can bring the row back. The height is that of the present direction.
  QSize sizeHint() const override { return {rowWidth(), height(line_->direction())}; }
  // Only the widest button counts, since the buttons can stack: 120 and 70 need 120, not their
  // sum.
  QSize minimumSizeHint() const override {
    int widest = 0;
    for (const QWidget* button : buttons()) widest = std::max(widest, button->minimumSizeHint().width());
    return {widest, height(line_->direction())};
  }

 protected:
  // The width it is given and its buttons' (a new text size in place)
  // decide the direction, and so its height.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    chooseDirection();
  }
  bool event(QEvent* event) override {
    // A LayoutRequest arrives when a button's size hint changes or a button is shown or hidden,
    // which can change the direction although the row's own width has not.
    if (event->type() == QEvent::LayoutRequest) chooseDirection();
    return QWidget::event(event);
  }

 private:
  // Tests isHidden(), the button's own flag, and not isVisible(), which is false for every button
  // until the row itself is on screen and would make the first size hint empty.
  std::vector<const QWidget*> buttons() const {
    std::vector<const QWidget*> shown;
    for (int i = 0; i < line_->count(); ++i)
      if (const QWidget* button = line_->itemAt(i)->widget(); button && !button->isHidden()) shown.push_back(button);
    return shown;
  }
  // Buttons of 120 and 70 with a gap of 6 need 196: at 196 they stand in a row, at 195 they stack.
  // The early return matters: updateGeometry() makes the parent lay out again, which can resize
  // this row and come back here, and the round ends once the direction is settled.
  void chooseDirection() {
    const auto direction = width() >= rowWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (line_->direction() == direction) return;
    line_->setDirection(direction);
    updateGeometry();
  }
  int rowWidth() const {
    int width = 0;
    // The gap is added from the second button on, so one button alone counts none.
    for (const QWidget* button : buttons()) width += button->sizeHint().width() + (width > 0 ? line_->spacing() : 0);
    return width;
  }
  // Hides QWidget::height() inside this class: a plain height() does not compile here. The tallest
  // button gives the height of a row, the sum with the gaps that of a stack.
  int height(QBoxLayout::Direction direction) const {
    int tallest = 0, stacked = 0;
    for (const QWidget* button : buttons()) {
      tallest = std::max(tallest, button->sizeHint().height());
      stacked += button->sizeHint().height() + (stacked > 0 ? line_->spacing() : 0);
    }
    return direction == QBoxLayout::LeftToRight ? tallest : stacked;
  }

  QBoxLayout* line_;
};

QIcon swatchIcon(const QColor& colour, const QColor& ink) {
  QPixmap circle(17, 17);
  // A new pixmap's pixels are undefined, so the corners outside the circle must be cleared first.
  circle.fill(Qt::transparent);
  QPainter painter(&circle);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(QPen(withAlpha(ink, 0.2), 1));
  // Half a pixel in, so that the one pixel outline fits: 0.5 + 16 + 0.5 fills the 17 pixels
  // without being cut.
  painter.drawEllipse(QRectF(0.5, 0.5, 16, 16));
  return QIcon(circle);
}

// Names the font the system really gives for the wanted one, which can be a substitute where that
// is not installed. The style is added unless it is empty or "Regular", and the raw name serves
// when there is no family.
QString fontDisplayName(const QString& postScriptName) {
  const QFont font = markFont(postScriptName, 12);
  // Qt tells fonts of one name from two foundries apart by "Name [foundry]":
  // the foundry is no part of the name a user reads.
  QString family = QFontInfo(font).family();
  if (const qsizetype foundry = family.indexOf(QStringLiteral(" [")); foundry > 0 && family.endsWith(u']'))
    family.truncate(foundry);
  if (family.isEmpty()) return postScriptName;
  const QString style = QFontInfo(font).styleName();
  return style.isEmpty() || style == QStringLiteral("Regular") ? family : family + u' ' + style;
}

}  // namespace

// Give one of field and colorField and null for the other: field, a member of the recipe itself,
// is used whenever it is set, and otherwise colorField is followed without a test. The number of
// decimals goes by the English label, not its translation: none for Temperature and Tint, two for
// the rest. That reads label_, so label_ has to be declared ahead of digits_.
ImageEditorAdjustmentRow::ImageEditorAdjustmentRow(DesktopImageEditorModule& module, const char* label, double minimum,
                                                   double maximum, double ImageEditRecipe::* field,
                                                   double VideoEditorColor::* colorField, QWidget* parent)
    : QWidget(parent), module_(module), label_(QString::fromUtf8(label)), minimum_(minimum), maximum_(maximum),
      field_(field), colorField_(colorField),
      digits_(label_ == QStringLiteral("Temperature") || label_ == QStringLiteral("Tint") ? 0 : 2) {
  setObjectName(QStringLiteral("adjust.") + label_);
  const QColor ink = editorPalette(module.appModel()).ink;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->addWidget(inspectorText(editorText(label), withAlpha(ink, 0.9), 11, this));
  header->addStretch(1);
  value_ = inspectorText({}, withAlpha(ink, 0.55), 11, this);
  value_->setObjectName(QStringLiteral("value"));
  header->addWidget(value_);
  reset_ = new QToolButton(this);
  reset_->setObjectName(QStringLiteral("reset"));
  reset_->setAutoRaise(true);
  // Disabled at the neutral value its symbol dims: the style keeps a light symbol bright.
  reset_->setIcon(symbolIconDimmedWhenDisabled(QStringLiteral("arrow.counterclockwise"), withAlpha(ink, 0.7), 9));
  reset_->setIconSize(QSize(9, 9));
  const QString resetText = QCoreApplication::translate("ImageEditor", "Reset %1").arg(editorText(label));
  reset_->setToolTip(resetText);
  reset_->setAccessibleName(resetText);
  header->addWidget(reset_);
  column->addLayout(header);
  slider_ = new QSlider(Qt::Horizontal, this);
  keepWheelForScrolling(slider_);
  slider_->setRange(0, adjustmentSteps);
  // A twentieth of the range, 500 steps: 0.3 for Exposure.
  slider_->setPageStep(adjustmentSteps / 20);
  slider_->setAccessibleName(editorText(label));
  column->addWidget(slider_);
  // Taken once and captured by the handlers as a plain pointer, so the editor has to live as long
  // as the row. A null one leaves the row showing neutral values.
  ImageEditorModel* editor = module.editor();
  // Step 7500 of Exposure is -3 + 6 * 0.75 = 1.5. following_ is true while refresh() moves the
  // slider, so that only the user's moves reach the model.
  connect(slider_, &QSlider::valueChanged, this, [this, editor](int step) {
    if (following_ || !editor) return;
    const double value = minimum_ + (maximum_ - minimum_) * double(step) / adjustmentSteps;
    field_ ? editor->setAdjustment(value, field_) : editor->setColorAdjustment(value, colorField_);
  });
  // Comes once, when a drag ends, after the many values sent on the way, and tells the model that
  // they were one gesture.
  connect(slider_, &QSlider::sliderReleased, this, [editor] { if (editor) editor->commitGesture(); });
  connect(reset_, &QToolButton::clicked, this, [this, editor] {
    if (!editor) return;
    field_ ? editor->resetAdjustment(field_) : editor->resetColorAdjustment(colorField_);
  });
  if (editor) connect(editor, &ImageEditorModel::recipeChanged, this, &ImageEditorAdjustmentRow::refresh);
  refresh();
}

// The const reference also keeps a temporary alive to the end of the method, so the neutral recipe
// can stand in when there is no editor.
double ImageEditorAdjustmentRow::value() const {
  const ImageEditorModel* editor = module_.editor();
  const ImageEditRecipe& recipe = editor ? editor->recipe() : ImageEditRecipe::neutral();
  return field_ ? recipe.*field_ : recipe.color.*colorField_;
}

QString ImageEditorAdjustmentRow::valueText() const { return value_->text(); }

void ImageEditorAdjustmentRow::refresh() {
  const double current = value();
  const ImageEditRecipe neutral = ImageEditRecipe::neutral();
  const double neutralValue = field_ ? neutral.*field_ : neutral.color.*colorField_;
  value_->setText(QLocale().toString(current, 'f', digits_));
  // Compared exactly: a value of 0.004 over a neutral 0 reads 0.00 and still leaves the reset
  // button on.
  reset_->setEnabled(current != neutralValue);
  // During a drag the slider stays where the pointer holds it; the text and the reset button have
  // followed already.
  if (slider_->isSliderDown()) return;
  following_ = true;
  // An Exposure of 1.5 is (1.5 + 3) / 6 = 0.75, step 7500. A value between two steps is rounded,
  // and one outside the range sits at the end, which is why the flag must keep this position from
  // going back to the model. The text above shows the value as it is.
  const double position = (std::clamp(current, minimum_, maximum_) - minimum_) / (maximum_ - minimum_);
  slider_->setValue(int(std::lround(position * adjustmentSteps)));
  following_ = false;
}

// The three pages are made before any signal is connected, and the refreshes come last, because
// they use widgets that the make methods create.
ImageEditorInspectorColumn::ImageEditorInspectorColumn(DesktopImageEditorModule& module, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("imageEditorInspector"));
  const QColor ink = editorPalette(module.appModel()).ink, accent = editorThemeColor(module.appModel());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(10, 10, 10, 10);
  tabRow->setSpacing(3);
  std::size_t index = 0;
  for (const auto page : allImageEditorInspectors) {
    auto* tab = new ImageEditorTile(ImageEditorTile::Layout::tab, {}, editorText(rawValue(page).toUtf8().constData()), this);
    tab->setObjectName(QStringLiteral("tab.") + rawValue(page));
    tab->setAccessibleName(
        QCoreApplication::translate("ImageEditor", (rawValue(page) + QStringLiteral(" panel")).toUtf8().constData()));
    tab->setColours(ink, accent);
    tabRow->addWidget(tab);
    // The tab does not mark itself: the module takes the choice, and its panelChanged leads to
    // refresh(), which marks the tab.
    connect(tab, &ImageEditorTile::clicked, this, [this, page] { module_.selectPanel(page); });
    // Stored in the order of allImageEditorInspectors; refresh() walks the same list to find each
    // tab again.
    tabs_[index++] = tab;
  }
  column->addLayout(tabRow);
  // Lighter than the pages' own dividers.
  auto* tabDivider = divider(ink, this, 0.08);
  tabDivider->setObjectName(QStringLiteral("imageEditorTabDivider"));
  column->addWidget(tabDivider);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Its pages fit the column's width at every text size: it scrolls up and down only.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages_ = new QStackedWidget(scroll);
  // The order of the pages must be that of the panel enum, since refresh() uses the enum's value
  // as the page index.
  pages_->addWidget(makeAdjustPage());
  pages_->addWidget(makeCropPage());
  pages_->addWidget(makeMarkupPage());
  // The column's controls in the small control size; texts sized on their
  // own keep their sizes.
  for (QWidget* control : pages_->findChildren<QWidget*>()) {
    // A pixel size, or a font set on the control itself, means that its size was chosen where it
    // was made. Controls added after this loop are not reached, so the annotation rows take the
    // small size when they are built.
    const bool sizedAlone = control->font().pixelSize() > 0 || control->testAttribute(Qt::WA_SetFont);
    if (!sizedAlone && (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                        qobject_cast<QLineEdit*>(control)))
      setSmallControlSize(*control);
  }
  scroll->setWidget(pages_);
  // After setWidget, which turns the content's fill on.
  makeSeeThrough(*scroll);
  column->addWidget(scroll, 1);

  connect(&module, &DesktopImageEditorModule::panelChanged, this, &ImageEditorInspectorColumn::refresh);
  connect(&module, &DesktopImageEditorModule::markupControlsChanged, this, &ImageEditorInspectorColumn::refreshMarkup);
  // A text size set in place: the annotation list takes its rows' new
  // height once their fonts have changed.
  connect(&module.appModel(), &AppModel::appFontSizeChanged, this, &ImageEditorInspectorColumn::refreshMarkup,
          Qt::QueuedConnection);
  // Connected only here, so the module must have its canvas before it makes this column.
  if (auto* canvas = module.canvas()) {
    connect(canvas, &ImageEditorCanvas::toolChanged, this, &ImageEditorInspectorColumn::refreshMarkup);
    connect(canvas, &ImageEditorCanvas::selectionChanged, this, &ImageEditorInspectorColumn::refreshMarkup);
    connect(canvas, &ImageEditorCanvas::cropDraftChanged, this, &ImageEditorInspectorColumn::refreshCrop);
  }
  if (auto* editor = module.editor()) {
    // The geometry comes first, as it may drop the crop draft. The adjustment rows are left out
    // because each listens to recipeChanged itself.
    connect(editor, &ImageEditorModel::recipeChanged, this, [this] {
      followGeometry();
      refreshMarkup();
    });
    connect(editor, &ImageEditorModel::sourceSizeChanged, this, &ImageEditorInspectorColumn::refreshMarkup);
  }
  // This first call only records the geometry: with nothing stored before, nothing counts as
  // changed, and a draft already on the canvas stays.
  followGeometry();
  refresh();
}

// Watches the annotation's text field and tells the module when it gains or loses the keyboard
// focus. It takes no event for itself, so the field still handles the focus as usual.
bool ImageEditorInspectorColumn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    module_.setMarkTextFocused(event->type() == QEvent::FocusIn);
  return QWidget::eventFilter(watched, event);
}

bool ImageEditorInspectorColumn::curvesOpen() const { return disclosure_->isChecked(); }

// Goes through the button, so that chevron, curves and page height change together by way of
// toggled(). Setting the state it already has does nothing.
void ImageEditorInspectorColumn::setCurvesOpen(bool open) { disclosure_->setChecked(open); }

void ImageEditorInspectorColumn::refresh() {
  const auto current = module_.panel();
  // A page's own passing state goes with it.
  if (current != ImageEditorInspector::adjust) setCurvesOpen(false);
  std::size_t index = 0;
  for (const auto page : allImageEditorInspectors) tabs_[index++]->setSelected(page == current);
  pages_->setCurrentIndex(int(current));
  // The stack takes the height of the page shown, not of the tallest.
  for (int i = 0; i < pages_->count(); ++i)
    pages_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == int(current) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  // After the policies, since the size hint the stack takes here depends on them.
  pages_->adjustSize();
  refreshCrop();
  refreshMarkup();
}

QWidget* ImageEditorInspectorColumn::makeAdjustPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("page.Adjust"));
  const QColor ink = editorPalette(module_.appModel()).ink;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(18);
  // Each call names a member of the recipe or one of its colour part and passes nullptr for the
  // other, as ImageEditorAdjustmentRow needs.
  const auto row = [&](const char* label, double minimum, double maximum, double ImageEditRecipe::* field,
                       double VideoEditorColor::* colorField) {
    stack->addWidget(new ImageEditorAdjustmentRow(module_, label, minimum, maximum, field, colorField, page));
  };
  stack->addWidget(sectionLabel("sun.max", "Light", ink, page));
  // The range limits the slider and not the recipe: a Contrast of 2.5 would read 2.50 with the
  // slider at its end.
  row("Exposure", -3, 3, &ImageEditRecipe::exposure, nullptr);
  row("Contrast", 0, 2, nullptr, &VideoEditorColor::contrast);
  row("Shadows", -1, 1, nullptr, &VideoEditorColor::shadows);
  row("Highlights", 0, 1, nullptr, &VideoEditorColor::highlights);
  stack->addWidget(divider(ink, page));
  stack->addWidget(sectionLabel("circle.lefthalf.filled", "Color", ink, page));
  row("Vibrance", -1, 1, nullptr, &VideoEditorColor::vibrance);
  row("Temperature", -4000, 4000, nullptr, &VideoEditorColor::temperature);
  row("Tint", -150, 150, nullptr, &VideoEditorColor::tint);
  stack->addWidget(divider(ink, page));
  stack->addWidget(sectionLabel("wand.and.stars", "Detail", ink, page));
  row("Sharpen", 0, 2, &ImageEditRecipe::sharpness, nullptr);
  stack->addWidget(divider(ink, page));
  auto* disclosure = new InspectorDisclosure(editorText("RGB curves"), ink, page);
  disclosure_ = disclosure;
  disclosure->setObjectName(QStringLiteral("RGB curves"));
  stack->addWidget(disclosure);
  curves_ = new ImageEditorCurvesEditor(module_.appModel(), module_.editor(), page);
  // The channel is the module's, kept while the inspector is made anew.
  curves_->setCurveChannel(module_.curveChannel());
  // Connected after the channel has been taken over, so that this does not come back to the module
  // as a change.
  connect(curves_, &ImageEditorCurvesEditor::curveChannelChanged, &module_, &DesktopImageEditorModule::setCurveChannel);
  // Hidden by hand: the disclosure starts unchecked, and toggled() reports changes only.
  curves_->hide();
  stack->addWidget(curves_);
  connect(disclosure, &QAbstractButton::toggled, this, [this](bool open) {
    curves_->setVisible(open);
    // The page has grown or shrunk by the curves, so the stack has to take its new height.
    pages_->adjustSize();
  });
  auto* reset = inspectorButton("Reset adjustments", page);
  connect(reset, &QPushButton::clicked, this, [this] { if (module_.editor()) module_.editor()->resetAdjustments(); });
  stack->addWidget(reset);
  stack->addStretch(1);
  return page;
}

QWidget* ImageEditorInspectorColumn::makeCropPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("page.Crop"));
  const QColor ink = editorPalette(module_.appModel()).ink, theme = editorThemeColor(module_.appModel());
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(18);
  stack->addWidget(sectionLabel("crop", "Composition", ink, page));
  stack->addWidget(inspectorText(editorText("Drag a crop, then move it or resize its corners. Apply when it looks right."),
                                 withAlpha(ink, 0.55), 11, page, true));
  ratio_ = new QComboBox(page);
  keepWheelForScrolling(ratio_);
  ratio_->setObjectName(QStringLiteral("cropRatio"));
  ratio_->setAccessibleName(editorText("Aspect ratio"));
  // The items stand in the order of allCropRatios, so an index of the box is an index into that
  // list, in the handler below and in refreshCrop().
  for (const auto value : allCropRatios) ratio_->addItem(editorText(rawValue(value).toUtf8().constData()));
  stack->addWidget(ratio_);
  // Connected once the items are in: adding the first one moves the current index from -1 to 0,
  // which would already set up a crop.
  connect(ratio_, &QComboBox::currentIndexChanged, this, [this](int index) {
    auto* canvas = module_.canvas();
    if (!canvas || index < 0 || index >= int(std::size(allCropRatios))) return;
    const auto ratio = allCropRatios[index];
    // The canvas has this ratio already, so a draft the user has moved or resized is not replaced
    // by a centred one.
    if (canvas->cropRatio() == ratio) return;
    // The order counts: cropAspect() is asked after the new ratio is set, and the draft is placed
    // after the tool is chosen, so that it is what remains on the canvas.
    canvas->setCropRatio(ratio);
    module_.selectTool(ImageEditorTool::crop);
    canvas->setCropDraft(centredCropDraft(canvas->cropAspect()));
  });
  auto* buttons = new QHBoxLayout;
  // Not the page's 18 points, which it would inherit: the pair is wider
  // than the narrow column then.
  buttons->setSpacing(8);
  applyCrop_ = inspectorButton("Apply crop", page);
  tintProminent(applyCrop_, theme);
  cancelCrop_ = inspectorButton("Cancel", page);
  buttons->addWidget(applyCrop_);
  buttons->addWidget(cancelCrop_);
  stack->addLayout(buttons);
  connect(applyCrop_, &QPushButton::clicked, this, [this] { if (module_.canvas()) module_.canvas()->applyCropDraft(); });
  connect(cancelCrop_, &QPushButton::clicked, this, [this] { module_.cancelCanvasEdit(); });
  auto* resetCrop = inspectorButton("Reset crop", page);
  connect(resetCrop, &QPushButton::clicked, this, [this] {
    // Dropped here as well, because followGeometry() clears a draft only when the recipe's
    // geometry changes, and a reset of an image without a crop need not change it.
    if (module_.canvas()) module_.canvas()->setCropDraft(std::nullopt);
    if (module_.editor()) module_.editor()->resetCrop();
  });
  stack->addWidget(resetCrop);
  stack->addWidget(divider(ink, page));
  stack->addWidget(sectionLabel("rotate.left", "Transform", ink, page));
  ImageEditorModel* editor = module_.editor();
  // One inner row per line of buttons. The title is also the object name, and its arrow keeps the
  // two Rotate buttons apart. The flips leave the caption empty and so get the build with icon and
  // text.
  const struct {
    const char* symbol;
    const char* title;
    CompactCaption caption;
    void (ImageEditorModel::*action)();
  } transforms[2][2] = {
      {{"rotate.left", "Rotate \u21BA", {"Rotate", "arrow.counterclockwise"}, &ImageEditorModel::rotateLeft},
       {"rotate.right", "Rotate \u21BB", {"Rotate", "arrow.clockwise"}, &ImageEditorModel::rotateRight}},
      {{"arrow.left.and.right.righttriangle.left.righttriangle.right", "Flip H", {}, &ImageEditorModel::flipHorizontal},
       {"arrow.up.and.down.righttriangle.up.righttriangle.down", "Flip V", {}, &ImageEditorModel::flipVertical}}};
  for (const auto& pair : transforms) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    for (const auto& [symbol, title, caption, action] : pair) {
      auto* button = compactActionButton(symbol, title, ink, page, caption);
      // The handler copies the pointer to the model's method, since the table is local and gone by
      // the time of a click.
      connect(button, &QToolButton::clicked, this, [editor, action] { if (editor) (editor->*action)(); });
      line->addWidget(button);
    }
    stack->addLayout(line);
  }
  // The angle is part of the geometry that followGeometry() compares, so moving this slider drops
  // a crop draft.
  stack->addWidget(new ImageEditorAdjustmentRow(module_, "Straighten", -15, 15, &ImageEditRecipe::angle, nullptr, page));
  stack->addWidget(inspectorText(editorText("Crop and transform edits can be undone."), withAlpha(ink, 0.4), 11, page, true));
  stack->addStretch(1);
  return page;
}

void ImageEditorInspectorColumn::followGeometry() {
  const ImageEditorModel* editor = module_.editor();
  if (!editor) return;
  // Crop, turns and angle alone are compared, so a change of colour or of an annotation leaves a
  // draft in place.
  const auto now = std::make_tuple(editor->recipe().crop, int(editor->recipe().turns), editor->recipe().angle);
  const bool changed = geometry_ && *geometry_ != now;
  geometry_ = now;
  // A draft drawn on the old geometry no longer fits the image shown.
  if (changed && module_.panel() == ImageEditorInspector::crop && module_.canvas() && module_.canvas()->cropDraft())
    module_.canvas()->setCropDraft(std::nullopt);
}

void ImageEditorInspectorColumn::refreshCrop() {
  const auto* canvas = module_.canvas();
  const auto draft = canvas ? canvas->cropDraft() : std::nullopt;
  // Both sides must be over 0.01, so a sliver left by a slip of the pointer cannot be applied. It
  // can still be cancelled, as that needs only a draft.
  applyCrop_->setEnabled(draft && draft->width() > 0.01 && draft->height() > 0.01);
  cancelCrop_->setEnabled(draft.has_value());
  if (canvas) {
    // The box follows the canvas here, and the handler that starts a new centred draft is for the
    // user's choice.
    const QSignalBlocker quiet(ratio_);
    for (std::size_t i = 0; i < std::size(allCropRatios); ++i)
      if (allCropRatios[i] == canvas->cropRatio()) ratio_->setCurrentIndex(int(i));
  }
}

// Makes the controls for every state of the page at once. The titles, values and hints made empty
// here are filled by refreshMarkup(), which also shows and hides parts by tool and selection.
QWidget* ImageEditorInspectorColumn::makeMarkupPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("page.Markup"));
  const QColor ink = editorPalette(module_.appModel()).ink, theme = editorThemeColor(module_.appModel());
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(18);
  // The current tool's symbol, then the title.
  auto* titleRow = new QWidget(page);
  auto* titleLine = new QHBoxLayout(titleRow);
  titleLine->setContentsMargins(0, 0, 0, 0);
  titleLine->setSpacing(6);
  markupSymbol_ = new QLabel(titleRow);
  markupSymbol_->setObjectName(QStringLiteral("markupTitleSymbol"));
  hideFromAccessibility(*markupSymbol_);
  markupTitle_ = inspectorText({}, withAlpha(ink, 0.9), 12, titleRow);
  markupTitle_->setObjectName(QStringLiteral("markupTitle"));
  QFont bold = markupTitle_->font();
  bold.setWeight(QFont::DemiBold);
  markupTitle_->setFont(bold);
  titleLine->addWidget(markupSymbol_);
  titleLine->addWidget(markupTitle_, 1);
  stack->addWidget(titleRow);

  textBlock_ = new QWidget(page);
  auto* textColumn = new QVBoxLayout(textBlock_);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(8);
  text_ = new QLineEdit(textBlock_);
  text_->setObjectName(QStringLiteral("markText"));
  text_->setPlaceholderText(editorText("Text to place"));
  text_->setAccessibleName(editorText("Text to place"));
  text_->installEventFilter(this);
  textColumn->addWidget(text_);
  font_ = new QComboBox(textBlock_);
  keepWheelForScrolling(font_);
  font_->setObjectName(QStringLiteral("markFont"));
  font_->setAccessibleName(editorText("Font"));
  // Its longest name must not make the page wider than the narrow column.
  font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  font_->setMinimumContentsLength(8);
  for (const char* name : DesktopImageEditorModule::fonts) {
    const QString raw = QString::fromLatin1(name);
    // The raw name goes along as the item's data, and the handler and findData() use that: two
    // fonts may share a shown name, for example when both are replaced by the same substitute.
    font_->addItem(fontDisplayName(raw), raw);
  }
  textColumn->addWidget(font_);
  stack->addWidget(textBlock_);
  connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { module_.setMarkText(text); });
  connect(text_, &QLineEdit::returnPressed, this, [this] { module_.submitMarkText(); });
  // activated() comes from the user's choice alone, so a font set by refreshMarkup() is not
  // reported back to the module.
  connect(font_, &QComboBox::activated, this, [this](int index) { module_.setFontName(font_->itemData(index).toString()); });

  colour_ = inspectorButton("Color", page);
  connect(colour_, &QPushButton::clicked, this, [this] {
    chooseColor(module_.ink(), this, editorText("Color"), this, [this](const QColor& chosen) { module_.setInk(chosen); });
  });
  stack->addWidget(colour_);
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(9);
  const std::pair<const char*, QColor> swatchColours[] = {
      {"White", QColor(255, 255, 255)}, {"Black", QColor(0, 0, 0)},     {"Red", QColor(255, 59, 48)},
      {"Orange", QColor(255, 149, 0)},  {"Yellow", QColor(255, 204, 0)}, {"Green", QColor(52, 199, 89)},
      {"Blue", QColor(0, 122, 255)}};
  for (const auto& [name, colour] : swatchColours) {
    auto* swatch = new QToolButton(page);
    swatch->setObjectName(QStringLiteral("swatch.") + QString::fromLatin1(name));
    swatch->setAccessibleName(editorText(name));
    swatch->setToolTip(editorText(name));
    swatch->setAutoRaise(true);
    // The faint ring of swatchIcon() keeps White visible on a light column and Black on a dark
    // one.
    swatch->setIcon(swatchIcon(colour, ink));
    swatch->setIconSize(QSize(17, 17));
    // The style's padding would make the row wider than the narrow column.
    swatch->setFixedSize(17, 17);
    connect(swatch, &QToolButton::clicked, this, [this, colour] { module_.setInk(colour); });
    swatches->addWidget(swatch);
  }
  swatches->addStretch(1);
  stack->addLayout(swatches);

  auto* sizeBlock = new QVBoxLayout;
  sizeBlock->setSpacing(6);
  auto* sizeHeader = new QHBoxLayout;
  sizeLabel_ = inspectorText({}, withAlpha(ink, 0.8), 11, page);
  sizeValue_ = inspectorText({}, withAlpha(ink, 0.5), 11, page);
  sizeValue_->setObjectName(QStringLiteral("markSizeValue"));
  sizeHeader->addWidget(sizeLabel_);
  sizeHeader->addStretch(1);
  sizeHeader->addWidget(sizeValue_);
  sizeBlock->addLayout(sizeHeader);
  size_ = new QSlider(Qt::Horizontal, page);
  keepWheelForScrolling(size_);
  size_->setObjectName(QStringLiteral("markSize"));
  size_->setAccessibleName(editorText("Stroke / text size"));
  size_->setRange(0, markSizeSteps);
  sizeBlock->addWidget(size_);
  stack->addLayout(sizeBlock);
  // Step 0 gives 0.002 and step 1000 gives 0.025. A drag sends many widths and ends at the
  // release, handled below; a key press has no release, so its change is ended at once.
  connect(size_, &QSlider::valueChanged, this, [this](int step) {
    module_.setLineWidth(minimumMarkWidth + (maximumMarkWidth - minimumMarkWidth) * double(step) / markSizeSteps);
    if (!size_->isSliderDown()) module_.endLineWidthEditing();
  });
  connect(size_, &QSlider::sliderReleased, this, [this] { module_.endLineWidthEditing(); });

  markupHint_ = inspectorText({}, withAlpha(ink, 0.5), 11, page, true);
  markupHint_->setObjectName(QStringLiteral("markupHint"));
  stack->addWidget(markupHint_);
  auto* editRow = new StackingButtonRow(page);
  editActions_ = editRow;
  auto* remove = inspectorButton("Delete annotation", editActions_);
  markDestructive(*remove);
  auto* done = inspectorButton("Done", editActions_);
  // The style's least width of 80 for any text would push the pair past
  // the narrow column; "Done" needs only its word.
  done->setMinimumWidth(done->fontMetrics().horizontalAdvance(done->text()) + 16);
  editRow->addButton(remove);
  editRow->addButton(done);
  stack->addWidget(editActions_);
  connect(remove, &QPushButton::clicked, this, [this] { module_.deleteSelectedMark(); });
  connect(done, &QPushButton::clicked, this, [this] { module_.finishMarkEditing(); });
  addText_ = inspectorButton("Add Text", page);
  tintProminent(addText_, theme);
  stack->addWidget(addText_);
  connect(addText_, &QPushButton::clicked, this, [this] { module_.addText(); });
  stack->addWidget(divider(ink, page));

  auto* listHeader = new QHBoxLayout;
  listHeader->addWidget(inspectorText(editorText("Annotations"), withAlpha(ink, 0.8), 11, page));
  listHeader->addStretch(1);
  count_ = inspectorText({}, withAlpha(ink, 0.5), 11, page);
  count_->setObjectName(QStringLiteral("markCount"));
  listHeader->addWidget(count_);
  stack->addLayout(listHeader);
  auto* listScroll = new QScrollArea(page);
  listScroll->setObjectName(QStringLiteral("markList"));
  listScroll->setWidgetResizable(true);
  listScroll->setFrameShape(QFrame::NoFrame);
  listScroll->setMaximumHeight(125);
  listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rows = new QWidget(listScroll);
  list_ = new QVBoxLayout(rows);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(3);
  // This stretch stays the last item. rebuildAnnotationList() counts on it: the rows are all the
  // items before it.
  list_->addStretch(1);
  listScroll->setWidget(rows);
  makeSeeThrough(*listScroll);
  // rebuildAnnotationList() casts this back to QScrollArea without a test, so it has to stay one.
  listBox_ = listScroll;
  stack->addWidget(listScroll);
  clearMarkup_ = inspectorButton("Clear markup", page);
  connect(clearMarkup_, &QPushButton::clicked, this, [this] { module_.clearMarkup(); });
  stack->addWidget(clearMarkup_);
  stack->addStretch(1);
  return page;
}

// Makes the rows anew only when the kinds or the shown texts have changed, then marks the selected
// row and fits the height in every case, as those can change while the titles stay.
void ImageEditorInspectorColumn::rebuildAnnotationList() {
  const ImageEditorModel* editor = module_.editor();
  const auto& marks = editor ? editor->recipe().marks : std::vector<ImageMarkup>{};
  QStringList titles;
  // One key per annotation: its kind and, for a text, its beginning as the row shows it. Moving or
  // recolouring an annotation leaves the keys alone, so a drag on the canvas does not rebuild the
  // list at each step.
  for (const auto& mark : marks) titles << mark.kind + u'\n' + (mark.kind == markText ? graphemePrefix(mark.text, 24) : QString());
  if (titles != listed_) {
    listed_ = titles;
    while (list_->count() > 1) {
      // takeAt() hands the item over, and deleting the item does not delete its widget, so both
      // are deleted here. The row goes at once, so a row's own click handler must not change a
      // kind or a shown text.
      QLayoutItem* item = list_->takeAt(0);
      delete item->widget();
      delete item;
    }
    const QColor ink = editorPalette(module_.appModel()).ink, accent = editorThemeColor(module_.appModel());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const ImageMarkup& mark = marks[i];
      // Empty when the kind names no tool; the row then gets the pencil.
      const auto tool = imageEditorToolFromRaw(mark.kind);
      const QString localisedKind = editorText(mark.kind.toUtf8().constData());
      const QString title = mark.kind == markText ? graphemePrefix(mark.text, 24) : localisedKind;
      auto* row = new ImageEditorTile(ImageEditorTile::Layout::row, tool ? symbolName(*tool) : QStringLiteral("pencil"),
                                      title, listBox_);
      // Names count from 1 and positions from 0: "mark.1" is marks[0].
      row->setObjectName(QStringLiteral("mark.%1").arg(i + 1));
      row->setAccessibleName(QCoreApplication::translate("ImageEditor", "Annotation %1: %2")
                                 .arg(QLocale().toString(qlonglong(i + 1)), localisedKind));
      row->setColours(ink, accent);
      setSmallControlSize(*row);
      // The position is copied into the handler. It stays right because a change in the number of
      // annotations changes the titles and so makes new rows.
      connect(row, &ImageEditorTile::clicked, this, [this, i] { module_.selectMark(i); });
      list_->insertWidget(int(i), row);
      // Shown now, not on the layout's later turn, so that the height taken
      // below counts it.
      row->show();
    }
  }
  const auto* canvas = module_.canvas();
  const auto selected = canvas ? canvas->selectedMark() : std::nullopt;
  // Stops one short of the count, at the stretch, which has no widget.
  for (int i = 0; i + 1 < list_->count(); ++i)
    if (auto* row = qobject_cast<ImageEditorTile*>(list_->itemAt(i)->widget()))
      row->setSelected(selected && *selected == std::size_t(i));
  listBox_->setVisible(!marks.empty());
  // As high as its rows up to 125, where it starts to scroll: rows that need 90 get 90, rows that
  // need 180 get 125.
  if (auto* rows = static_cast<QScrollArea*>(listBox_)->widget())
    listBox_->setFixedHeight(std::min(125, rows->sizeHint().height()));
}

// Sets the whole markup page from the module, the canvas and the recipe. Without a canvas or an
// editor it leaves the page as it is.
void ImageEditorInspectorColumn::refreshMarkup() {
  const auto* canvas = module_.canvas();
  const ImageEditorModel* editor = module_.editor();
  if (!canvas || !editor) return;
  const ImageEditorTool tool = canvas->tool();
  const bool selected = canvas->selectedMarkup().has_value();
  const bool textContext = module_.textContext();
  // A selected annotation outranks the tool: with the text tool active and an annotation selected,
  // the title speaks of editing.
  const QString title = selected                         ? editorText("Edit annotation")
                        : tool == ImageEditorTool::text ? editorText("Add Text")
                                                         : editorText("Markup");
  markupTitle_->setText(title);
  const QString symbol = symbolName(tool);
  // The label remembers the name of its symbol, so the picture is drawn anew only for another
  // tool, although this method runs at each change of the recipe.
  if (markupSymbol_->property("symbol").toString() != symbol) {
    markupSymbol_->setProperty("symbol", symbol);
    const QColor ink = editorPalette(module_.appModel()).ink;
    markupSymbol_->setPixmap(symbolIcon(symbol, withAlpha(ink, 0.9), 14).pixmap(14, 14));
  }
  textBlock_->setVisible(textContext);
  // setText() moves the cursor to the end, so equal text is left alone; otherwise typing in the
  // middle of a word would jump after each letter.
  if (text_->text() != module_.markupText()) {
    const QSignalBlocker quiet(text_);
    text_->setText(module_.markupText());
  }
  {
    const QSignalBlocker quiet(font_);
    // findData() gives -1 for a font that is not in the box. It is then added at the end under its
    // raw name, and later calls find it there.
    const int index = font_->findData(module_.fontName());
    if (index >= 0) {
      font_->setCurrentIndex(index);
    } else {
      font_->addItem(module_.fontName(), module_.fontName());
      font_->setCurrentIndex(font_->count() - 1);
    }
  }
  colour_->setIcon(swatchIcon(module_.ink(), editorPalette(module_.appModel()).ink));
  sizeLabel_->setText(textContext ? editorText("Text size") : editorText("Stroke size"));
  sizeValue_->setText(QLocale().toString(module_.sizeInPixels(), 'f', 0) + QStringLiteral(" px"));
  if (!size_->isSliderDown()) {
    const QSignalBlocker quiet(size_);
    // A width of 0.0135 is (0.0135 - 0.002) / 0.023 = 0.5, step 500. The signals are blocked
    // because the handler would send the rounded width to the module and end an edit that the user
    // never began.
    const double position = (std::clamp(module_.lineWidth(), minimumMarkWidth, maximumMarkWidth) - minimumMarkWidth) /
                            (maximumMarkWidth - minimumMarkWidth);
    size_->setValue(int(std::lround(position * markSizeSteps)));
  }
  if (selected) {
    markupHint_->setText(editorText("Drag the selected annotation to move it. Changes appear on the image."));
  } else if (tool == ImageEditorTool::text) {
    markupHint_->setText(editorText("Click the image to place text, or use Add Text."));
  } else {
    markupHint_->setText(tool == ImageEditorTool::select ? editorText("Click an annotation to edit it, or select one below.")
                                                         : editorText("Drag on the image to draw"));
  }
  editActions_->setVisible(selected);
  // Never shown together with the edit buttons above, which need a selection.
  addText_->setVisible(!selected && tool == ImageEditorTool::text);
  // Spaces alone do not count as text to place.
  addText_->setEnabled(!module_.markupText().trimmed().isEmpty());
  const auto marks = editor->recipe().marks.size();
  count_->setText(QLocale().toString(qlonglong(marks)) + QStringLiteral(" / 200"));
  clearMarkup_->setEnabled(marks > 0);
  rebuildAnnotationList();
}

}  // namespace Orvanta
