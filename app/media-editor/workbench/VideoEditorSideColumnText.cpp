// The selected title's styling: its text, font, size, spacing, opacity,
// colour and shadow, each written through the model's title edits.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

#include "app/media-editor/adjust/VideoEditorCaptionPanel.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

// Grows with its text from two lines to five, then scrolls.
class TitleTextField : public QPlainTextEdit {
 public:
  // Tab moves on to the next control instead of typing a tab. The vertical policy is Fixed because
  // fitHeight alone decides the height, both here and after each change of the document.
  explicit TitleTextField(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fitHeight(); });
    fitHeight();
  }
  // A plain text edit's document measures its height in lines, not pixels, so the count is clamped
  // first and then multiplied by the line spacing. With a spacing of 15, three lines give 45
  // pixels and nine lines are held at five, 75 pixels; the frame, the document margin and the
  // contents margins are added on top.
  void fitHeight() {
    const double lines = std::clamp(document()->size().height(), 2.0, 5.0);
    const int height = static_cast<int>(std::ceil(lines * fontMetrics().lineSpacing())) + 2 * frameWidth() +
                       static_cast<int>(2 * document()->documentMargin()) + contentsMargins().top() +
                       contentsMargins().bottom();
    // Setting the height resizes the field, and resizeEvent calls back into this method; the
    // comparison ends that round trip.
    if (height != this->height()) setFixedHeight(height);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, which changes the number of lines.
    fitHeight();
  }
  void changeEvent(QEvent* event) override {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitHeight();
  }
};

}  // namespace

// True while either the title field or the caption panel's editor has the keyboard. It reads
// titleText_ without a check, so buildTextSection must have run.
bool VideoEditorInspectorColumn::textEditorIsFocused() const {
  return titleText_->hasFocus() || captionPanel_->textEditorIsFocused();
}

// Creates the controls that refreshText later fills. The handlers for text, font, sliders and
// shadow write to the title named by sectionTextID_ and do nothing while it is empty, so the
// section may exist with no title selected.
void VideoEditorInspectorColumn::buildTextSection() {
  textSection_ = new QWidget(this);
  textSection_->setObjectName(QStringLiteral("inspectorTextStyling"));
  auto* rows = new QVBoxLayout(textSection_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(9);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  textSymbol_ = new QLabel(textSection_);
  textSymbol_->setObjectName(QStringLiteral("inspectorTextSymbol"));
  header->addWidget(textSymbol_);
  header->addWidget(label(tr("Text"), 10, QFont::Bold, 0.82, textSection_));
  header->addStretch(1);
  linkedSymbol_ = new QLabel(textSection_);
  linkedSymbol_->setObjectName(QStringLiteral("inspectorTextLinkedSymbol"));
  header->addWidget(linkedSymbol_);
  linked_ = new QLabel(textSection_);
  linked_->setObjectName(QStringLiteral("inspectorTextLinked"));
  linked_->setTextFormat(Qt::PlainText);
  linked_->setText(tr("Linked"));
  linked_->setAccessibleName(tr("Linked"));
  styled(linked_, 8, QFont::Bold, -1);
  header->addWidget(linked_);
  rows->addLayout(header);

  titleText_ = new TitleTextField(textSection_);
  titleText_->setObjectName(QStringLiteral("inspectorTextField"));
  titleText_->setPlaceholderText(tr("Enter text"));
  titleText_->setAccessibleName(tr("Text"));
  // textChanged also fires when code replaces the text, which is why refreshText blocks the
  // field's signals while it does so.
  connect(titleText_, &QPlainTextEdit::textChanged, this, [this] {
    if (sectionTextID_) editor_.setTextClipText(*sectionTextID_, titleText_->toPlainText());
  });
  rows->addWidget(titleText_);

  auto* fontRow = new QHBoxLayout;
  auto* fontTitle = new QLabel(tr("Font"), textSection_);
  fontRow->addWidget(fontTitle);
  titleFont_ = new QComboBox(textSection_);
  titleFont_->setObjectName(QStringLiteral("inspectorTextFont"));
  titleFont_->setAccessibleName(tr("Font"));
  fontTitle->setBuddy(titleFont_);
  keepWheelForScrolling(titleFont_);
  // The family is stored as the item's data as well as its label; the handler below reads it from
  // there and refreshText finds the entry by it.
  for (const QString& family : availableTextFontNames()) titleFont_->addItem(family, family);
  // activated comes from a choice by the user and not from setCurrentIndex, so showing another
  // title's font writes nothing to the model.
  connect(titleFont_, &QComboBox::activated, this, [this](int index) {
    if (sectionTextID_) editor_.setTextClipFont(*sectionTextID_, titleFont_->itemData(index).toString());
  });
  fontRow->addWidget(titleFont_, 1);
  rows->addLayout(fontRow);

  // One row of the table the loop below turns into sliders: the range, the members that receive
  // the slider and its value label, and the model edit it makes. Another slider needs an entry
  // here and one in refreshText's list.
  struct Block {
    QString title;
    double low, high;
    VideoEditorInspectorSlider** slider;
    QLabel** value;
    std::function<void(VideoEditorModel&, QUuid, double)> apply;
  } blocks[] = {
      {tr("FONT SIZE"), 18, 180, &titleSize_, &titleSizeValue_,
       [](VideoEditorModel& editor, QUuid id, double value) { editor.applyTextFontSize(id, value); }},
      {tr("CHARACTER SPACE"), -5, 30, &titleSpacing_, &titleSpacingValue_,
       [](VideoEditorModel& editor, QUuid id, double value) { editor.applyTextSpacing(id, value); }},
      {tr("OPACITY"), 0, 1, &titleOpacity_, &titleOpacityValue_,
       [](VideoEditorModel& editor, QUuid id, double value) { editor.setTextOpacity(id, value); }},
  };
  for (const auto& block : blocks) {
    auto* slider = new VideoEditorInspectorSlider(block.low, block.high, textSection_);
    *block.slider = slider;
    // apply is copied into the handler because blocks is local to this method and is gone by the
    // time a slider moves.
    connect(slider, &VideoEditorInspectorSlider::edited, this, [this, apply = block.apply](double value) {
      if (sectionTextID_) apply(editor_, *sectionTextID_, value);
    });
    // A drag is one step; the next change opens another.
    connect(slider, &VideoEditorInspectorSlider::editingEnded, this, [this] { editor_.breakUndoCoalescing(); });
    rows->addWidget(sliderBlock(block.title, slider, block.value));
  }

  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(label(tr("FONT COLOR"), 7.5, QFont::Bold, 0.46, textSection_));
  colorRow->addStretch(1);
  titleColor_ = new VideoEditorColorWell(textSection_);
  titleColor_->setObjectName(QStringLiteral("inspectorTextColor"));
  titleColor_->setAccessibleName(tr("FONT COLOR"));
  connect(titleColor_, &VideoEditorColorWell::clicked, this, &VideoEditorInspectorColumn::chooseTitleColor);
  colorRow->addWidget(titleColor_);
  rows->addLayout(colorRow);

  titleShadow_ = new QCheckBox(tr("Drop Shadow"), textSection_);
  titleShadow_->setObjectName(QStringLiteral("inspectorTextShadow"));
  setSmallControlSize(*titleShadow_);
  // clicked is sent for the user's click and not for setChecked, so refreshText can set the box
  // without an edit.
  connect(titleShadow_, &QCheckBox::clicked, this, [this](bool on) {
    if (sectionTextID_) editor_.applyTextDropShadow(*sectionTextID_, on);
  });
  rows->addWidget(titleShadow_);

  auto* hint = label(tr("Drag the text in the viewer to position it. Right-click its timeline clip for fades."), 8,
                     QFont::Medium, 0.42, textSection_);
  hint->setWordWrap(true);
  rows->addWidget(hint);
  column_->addWidget(textSection_);
}

// Carries the model's values into the controls without sending them back as edits. Text, font and
// shadow are touched only where they differ from the title.
void VideoEditorInspectorColumn::refreshText(const VideoEditorTextClip& section) {
  linked_->setVisible(section.linkedClipID.has_value());
  linkedSymbol_->setVisible(section.linkedClipID.has_value());
  // While the user types, the model normally holds the same text already, and skipping the rewrite
  // keeps the field's undo history, which setPlainText clears.
  if (titleText_->toPlainText() != section.text) {
    // The model's text (cut to its limit, or another title's) wins; the
    // caret stays where it was as far as the text reaches.
    const int caret = titleText_->textCursor().position();
    // Blocks the field's own signals, so no edit goes back to the model. The document is a
    // separate object whose contentsChanged still arrives, so the height is fitted to the new
    // text.
    const QSignalBlocker quiet(titleText_);
    titleText_->setPlainText(section.text);
    QTextCursor cursor = titleText_->textCursor();
    // characterCount includes the closing paragraph mark, so the last valid position is one less.
    // A caret at 12 in a text replaced by "Hello" (count 6) lands at 5.
    cursor.setPosition(std::min(caret, static_cast<int>(titleText_->document()->characterCount() - 1)));
    titleText_->setTextCursor(cursor);
  }
  // A font that is not in the list gives -1, which leaves the box with no entry chosen rather than
  // a wrong one.
  const int font = titleFont_->findData(section.fontName);
  if (font != titleFont_->currentIndex()) {
    const QSignalBlocker quiet(titleFont_);
    titleFont_->setCurrentIndex(font);
  }
  // A title without a stored opacity is shown as fully opaque, and a value outside the slider's 0
  // to 1 is brought to the nearer end.
  const double opacity = std::clamp(section.baseOpacity.value_or(1.0), 0.0, 1.0);
  const std::tuple<VideoEditorInspectorSlider*, QLabel*, double> values[] = {
      {titleSize_, titleSizeValue_, section.fontSize},
      {titleSpacing_, titleSpacingValue_, section.characterSpacing},
      {titleOpacity_, titleOpacityValue_, opacity},
  };
  for (const auto& [slider, value, number] : values) {
    slider->showValue(number);
    value->setText(inspectorSliderValueText(number));
    // Gives assistive tools the same formatted number that the label shows.
    slider->setAccessibleDescription(value->text());
  }
  titleColor_->setColor(textClipColor(section.colorHex));
  if (titleShadow_->isChecked() != section.dropShadow) {
    const QSignalBlocker quiet(titleShadow_);
    titleShadow_->setChecked(section.dropShadow);
  }
}

}  // namespace Orvanta
