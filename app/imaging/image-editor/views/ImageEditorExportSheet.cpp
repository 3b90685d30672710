/*
 * Builds a modal dialog whose controls write straight into the image editor's model and read what
 * they show back from it. A control's signal calls a setter of the model; the model's change
 * signals lead to refresh(), which sets the controls again without setting off their handlers, so
 * the round ends there. Colours take a second path: applyColours() runs at the end of construction
 * and when the theme colour or the appearance changes. The model is held by a weak pointer that is
 * tested before use, so the sheet may outlive it. The export itself does not run here.
 */
#include "app/imaging/image-editor/views/ImageEditorExportSheet.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The secondary texts' share of the sheet's text colour.
constexpr double sheetSecondaryOpacity = 0.6;

// A text of the sheet at `points` (its body text without), following the
// text size as the body does.
QLabel* sheetText(const QString& text, QWidget* parent, int points = 0, QColor colour = {}) {
  // Plain text keeps a "<" or "&" in a translated string from being read as rich text, which a
  // QLabel otherwise guesses from the content.
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (points > 0) setScaledTextSize(*label, points);
  // A default QColor is invalid, so a label made without a colour keeps the text colour of its
  // palette.
  if (colour.isValid()) setInkColour(*label, colour);
  return label;
}

// The line is the widget's own background, one pixel high. It has the sheet's own Window colour,
// and so cannot be told from it, until applyColours() gives it another.
QWidget* sheetDivider(QWidget* parent) {
  auto* rule = new QWidget(parent);
  rule->setFixedHeight(1);
  rule->setAutoFillBackground(true);
  return rule;
}

}  // namespace

// The widgets are made first, the connections next, and applyColours() and refresh() come last:
// both go through the member pointers without testing them and would meet null ones any earlier.
ImageEditorExportSheet::ImageEditorExportSheet(AppModel& model, ImageEditorModel* editor, QWidget* parent)
    : QDialog(parent), model_(model), editor_(editor) {
  setObjectName(QStringLiteral("imageEditorExportSheet"));
  setWindowTitle(editorText("Export image"));
  setModal(true);
  // With the width fixed, adjustSize() can only change the height.
  setFixedWidth(360);
  // A window takes no font from the editor: the sheet takes the text size
  // itself, and follows it while open.
  followingAppFontSize(*this, model);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  glyph_ = new QLabel(this);
  hideFromAccessibility(*glyph_);
  header->addWidget(glyph_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* title = sheetText(editorText("Export image"), this, 15);
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  titles->addWidget(title);
  // Kept in the list so that applyColours() can colour it; a secondary label left out would stay
  // in the full text colour.
  secondaryTexts_.push_back(sheetText(editorText("Save a finished copy"), this, 11));
  titles->addWidget(secondaryTexts_.back());
  header->addLayout(titles, 1);
  column->addLayout(header);
  dividers_.push_back(sheetDivider(this));
  column->addWidget(dividers_.back());

  // Format: two segments; the arrow keys move between them.
  auto* format = new QWidget(this);
  format_ = format;
  format->setObjectName(QStringLiteral("exportFormat"));
  format->setAccessibleName(editorText("Format"));
  auto* segments = new QHBoxLayout(format);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  png_ = new QPushButton(QStringLiteral("PNG"), format);
  jpeg_ = new QPushButton(QStringLiteral("JPEG"), format);
  png_->setObjectName(QStringLiteral("formatPNG"));
  jpeg_->setObjectName(QStringLiteral("formatJPEG"));
  for (auto* segment : {png_, jpeg_}) {
    segment->setCheckable(true);
    // Exclusive among the siblings inside the format widget. One click makes both segments emit
    // toggled(), one with true and one with false, which is why the handlers below act on true
    // alone.
    segment->setAutoExclusive(true);
    // A push button in a dialog is auto-default, so with the focus on it Return would press it in
    // place of "Export…".
    segment->setAutoDefault(false);
    segments->addWidget(segment);
  }
  column->addWidget(format);
  description_ = sheetText({}, this, 11);
  // At the largest text sizes a description takes a second line.
  description_->setWordWrap(true);
  secondaryTexts_.push_back(description_);
  column->addWidget(description_);

  auto* widthRow = new QHBoxLayout;
  widthRow->addWidget(sheetText(editorText("Width"), this));
  widthRow->addStretch(1);
  width_ = new QLineEdit(this);
  width_->setObjectName(QStringLiteral("exportWidth"));
  width_->setPlaceholderText(editorText("Pixels"));
  width_->setAccessibleName(editorText("Width"));
  width_->setFixedWidth(100);
  widthRow->addWidget(width_);
  secondaryTexts_.push_back(sheetText(editorText("px"), this));
  widthRow->addWidget(secondaryTexts_.back());
  column->addLayout(widthRow);

  auto* presets = new QHBoxLayout;
  presets->setSpacing(8);
  // Name and label come from the whole percentage: 0.25 gives "preset.25" and "25%", while 1.0
  // gives "preset.100" and the words. The three fractions are exact in binary, so the cast to int
  // loses nothing.
  for (const double fraction : {1.0, 0.5, 0.25}) {
    auto* preset = new QPushButton(fraction == 1.0 ? editorText("Full size")
                                                   : QStringLiteral("%1%").arg(int(fraction * 100)),
                                   this);
    preset->setObjectName(QStringLiteral("preset.%1").arg(int(fraction * 100)));
    preset->setAutoDefault(false);
    setSmallControlSize(*preset);
    connect(preset, &QPushButton::clicked, this, [this, fraction] { applyWidthPreset(fraction); });
    presets->addWidget(preset);
  }
  presets->addStretch(1);
  column->addLayout(presets);

  output_ = sheetText({}, this, 11);
  secondaryTexts_.push_back(output_);
  output_->setObjectName(QStringLiteral("exportOutput"));
  column->addWidget(output_);
  // Shares its place with the output size: refresh() shows one of the two and hides the other. The
  // text stays the same, so it has to agree with the limits that exportPixelSize() keeps.
  widthError_ = sheetText(editorText("Choose a width from 1–16,000 px and an output under 40 megapixels."), this, 11,
                          QColor(255, 59, 48));
  widthError_->setObjectName(QStringLiteral("exportWidthError"));
  widthError_->setWordWrap(true);
  column->addWidget(widthError_);

  qualityRow_ = new QWidget(this);
  auto* qualityLine = new QHBoxLayout(qualityRow_);
  qualityLine->setContentsMargins(0, 0, 0, 0);
  qualityLine->addWidget(sheetText(editorText("Quality"), qualityRow_));
  quality_ = new QSlider(Qt::Horizontal, qualityRow_);
  keepWheelForScrolling(quality_);
  quality_->setObjectName(QStringLiteral("exportQuality"));
  quality_->setAccessibleName(editorText("Quality"));
  // Thousandths of the quality: 100 to 1000 stand for 0.1 to 1.0, so position 850 writes 0.85 into
  // the model.
  quality_->setRange(100, 1000);
  qualityLine->addWidget(quality_, 1);
  qualityValue_ = sheetText({}, qualityRow_);
  // A fixed width keeps the slider's length the same while the text goes from 10% to 100%.
  qualityValue_->setFixedWidth(36);
  qualityLine->addWidget(qualityValue_);
  column->addWidget(qualityRow_);
  dividers_.push_back(sheetDivider(this));
  column->addWidget(dividers_.back());

  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(editorText("Cancel"), this);
  cancel->setObjectName(QStringLiteral("exportSheetCancel"));
  cancel->setAutoDefault(false);
  export_ = new QPushButton(editorText("Export…"), this);
  export_->setObjectName(QStringLiteral("exportSheetExport"));
  // Return presses this button, from the width field too. While refresh() has it disabled, Return
  // exports nothing.
  export_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addWidget(export_);
  column->addLayout(buttons);

  connect(png_, &QPushButton::toggled, this, [this](bool on) { if (on && editor_) editor_->setJpeg(false); });
  connect(jpeg_, &QPushButton::toggled, this, [this](bool on) { if (on && editor_) editor_->setJpeg(true); });
  // textEdited comes from the user's typing and not from setText(), so refresh() can write the
  // field without coming back here. Text that is no whole number, an empty field included, leaves
  // the model's width as it was. The number is read in the user's locale: "1,920" is 1920 in an
  // English one. No range is applied here.
  connect(width_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
    if (ok && editor_) editor_->setExportWidth(value);
  });
  connect(quality_, &QSlider::valueChanged, this, [this](int value) { if (editor_) editor_->setQuality(value / 1000.0); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(export_, &QPushButton::clicked, this, [this] {
    // Set before accept(), which emits the dialog's closing signals: whoever reads
    // exportAfterDismiss() in answer to them must already find it true. Cancel leaves it false.
    exportAfterDismiss_ = true;
    accept();
  });
  if (editor_) {
    // Width, recipe and source size feed the output size, the busy state the export button. One
    // action may set off several of these; refresh() can run any number of times with the same
    // result.
    for (auto signal : {&ImageEditorModel::exportWidthChanged, &ImageEditorModel::jpegChanged,
                        &ImageEditorModel::qualityChanged, &ImageEditorModel::recipeChanged,
                        &ImageEditorModel::busyChanged, &ImageEditorModel::originalChanged,
                        &ImageEditorModel::sourceSizeChanged})
      connect(editor_, signal, this, &ImageEditorExportSheet::refresh);
  }
  // The symbol, the chosen format and "Export…" in the theme colour, and
  // the scheme of the appearance, also when either changes while the sheet
  // is open.
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &ImageEditorExportSheet::applyColours);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &ImageEditorExportSheet::applyColours);
  connect(&model, &AppModel::appFontSizeChanged, this, [this] {
    // Buttons under a style sheet keep the font they were polished with.
    for (auto* segment : {png_, jpeg_}) segment->setFont(font());
    const auto fit = [this] {
      // adjustSize() goes by the layout's size hint, which is cached, so the layout is worked out
      // anew first.
      if (QLayout* stack = layout()) stack->activate();
      adjustSize();
    };
    // Measured at once, and again once the new fonts have reached every
    // row: at once, the sheet can come out short by what its rows have not
    // yet taken.
    fit();
    QMetaObject::invokeMethod(this, fit, Qt::QueuedConnection);
  });
  // Colours first: refresh() then shows the chosen segment on the styling that applyColours() has
  // just put in place.
  applyColours();
  refresh();
  (editor_ && editor_->jpeg() ? jpeg_ : png_)->setFocus();
}

// setPalette() has to stay ahead of the segments' styling and the secondary colour, since both
// read palette() and would otherwise take the colours of the former appearance.
void ImageEditorExportSheet::applyColours() {
  const QColor theme = editorThemeColor(model_);
  // The scheme's highlight (the default button's ring) is the theme colour too.
  setPalette(editorWidgetPalette(model_, palette()));
  glyph_->setPixmap(symbolIcon(QStringLiteral("square.and.arrow.up"), theme, 24).pixmap(24, 24));
  styleSegments(format_, theme, palette());
  // A new style sheet gives its buttons the program's font again.
  for (auto* segment : {png_, jpeg_}) segment->setFont(font());
  tintProminent(export_, theme);
  // Each rule has a Window colour of its own, which the sheet's new palette does not replace, so
  // it is set again here.
  for (QWidget* rule : dividers_) {
    QPalette colour = rule->palette();
    colour.setColor(QPalette::Window, withAlpha(editorPalette(model_).ink, 0.12));
    rule->setPalette(colour);
  }
  // The secondary texts take their colour from the sheet's own scheme.
  const QColor secondary = withAlpha(palette().color(QPalette::WindowText), sheetSecondaryOpacity);
  for (QLabel* text : secondaryTexts_) setInkColour(*text, secondary);
}

// The width depends on the recipe as well as the source size, so it is worked out at each click
// and not when the buttons are made. The field is not touched here: it follows through
// exportWidthChanged and refresh().
void ImageEditorExportSheet::applyWidthPreset(double fraction) {
  if (!editor_) return;
  const qint64 width = presetExportWidth(editor_->recipe(), fraction, double(editor_->sourceWidth()),
                                         double(editor_->sourceHeight()));
  if (editor_->exportWidth() != width) editor_->setExportWidth(width);
}

// Sets the controls from the model, which stays the one source of what is shown. Nothing in it may
// write back to the model, or each change would start another round.
void ImageEditorExportSheet::refresh() {
  if (!editor_) return;
  const bool jpeg = editor_->jpeg();
  {
    const QSignalBlocker quietPNG(png_), quietJPEG(jpeg_);
    // A checked button of an exclusive pair cannot be unchecked directly. Going from PNG to JPEG,
    // this call does nothing and the next one checks JPEG, which unchecks PNG.
    png_->setChecked(!jpeg);
    jpeg_->setChecked(jpeg);
  }
  // Set without their signals: the chosen look follows here.
  showSegmentChoices(format_);
  description_->setText(jpeg ? editorText("JPEG · Smaller files, white background")
                             : editorText("PNG · Full quality, preserves transparency"));
  // The field is rewritten only when its number differs from the model's. Typing 1920 comes back
  // here with the same number, so the text and its cursor stay; rewriting it each time would put
  // "1,920" under the user's hands in an English locale. A field without a valid number gets the
  // model's width again.
  bool shownOk = false;
  const qlonglong shown = QLocale().toLongLong(width_->text().trimmed(), &shownOk);
  if (!shownOk || shown != editor_->exportWidth()) width_->setText(QLocale().toString(qlonglong(editor_->exportWidth())));
  const auto size = exportPixelSize(editor_->recipe(), editor_->exportWidth(), double(editor_->sourceWidth()),
                                    double(editor_->sourceHeight()));
  output_->setVisible(size.has_value());
  widthError_->setVisible(!size);
  if (size) {
    // Whole numbers in the locale's digits, with no group separator.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    output_->setText(QCoreApplication::translate("ImageEditor", "Output: %1 × %2 pixels")
                         .arg(locale.toString(size->width()), locale.toString(size->height())));
  }
  qualityRow_->setVisible(jpeg);
  {
    const QSignalBlocker quiet(quality_);
    // Clamped to the slider's range, then rounded: a product just under a whole number would lose
    // a step in a plain cast.
    quality_->setValue(int(std::lround(std::clamp(editor_->quality(), 0.1, 1.0) * 1000)));
  }
  // Shown in whole percent although the slider moves in tenths: 0.854 reads 85%.
  qualityValue_->setText(QLocale().toString(std::round(editor_->quality() * 100), 'f', 0) + QLocale().percent());
  export_->setEnabled(size && !editor_->busy() && editor_->hasImage());
  // The quality row, the error and a description of two lines change the height the sheet needs.
  adjustSize();
}

}  // namespace Orvanta
