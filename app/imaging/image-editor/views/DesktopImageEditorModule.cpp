#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/platform/ShowInFiles.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

namespace {

QString editorText(const char* text) { return QCoreApplication::translate("ImageEditor", text); }

QPushButton* editorButton(const char* text, QWidget* parent) {
  auto* button = new QPushButton(editorText(text), parent);
  button->setObjectName(QString::fromUtf8(text));
  button->setAccessibleName(editorText(text));
  return button;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One slider row of the Adjust page: `scale` steps per unit.
struct AdjustRow {
  const char* label;
  double minimum;
  double maximum;
  double ImageEditRecipe::* field;
  double VideoEditorColor::* colorField;
};

double valueOf(const ImageEditRecipe& recipe, const AdjustRow& row) {
  return row.field ? recipe.*(row.field) : recipe.color.*(row.colorField);
}

}  // namespace

DesktopImageEditorModule::DesktopImageEditorModule(AppModel& model, ImageEditorModel* editor, bool expanded,
                                                   QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), expanded_(expanded), ink_(255, 59, 48),
      fontName_(QStringLiteral("Helvetica-Bold")) {
  setObjectName(QStringLiteral("imageEditorModule"));
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(expanded ? 10 : 6, 6, expanded ? 10 : 6, 6);
  layout->addWidget(expanded ? makeWorkspace() : makeCard());
  if (!editor_) return;
  connect(editor_, &ImageEditorModel::errorChanged, this, &DesktopImageEditorModule::showErrorIfAny);
  connect(editor_, &ImageEditorModel::originalChanged, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::previewChanged, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::busyChanged, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::lastExportURLChanged, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::sourceSizeChanged, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::exportRequestChanged, this, [this] {
    const bool shownElsewhere = model_.expandedDesktopModule() == DesktopModule::imageEditor ||
                                model_.fullDesktopModule() == DesktopModule::imageEditor;
    if (expanded_ || !shownElsewhere) presentExport();
  });
  if (expanded_) {
    connect(editor_, &ImageEditorModel::cancelCanvasRequestChanged, this, [this] {
      if (canvas_) canvas_->cancelEdit();
    });
    connect(editor_, &ImageEditorModel::recipeChanged, this, &DesktopImageEditorModule::syncMarkupControls);
  }
  refresh();
}

DesktopImageEditorModule::~DesktopImageEditorModule() {
  if (expanded_ && editor_) {
    editor_->commitGesture();
    editor_->setHasActiveCanvasEdit(false);
  }
}

QWidget* DesktopImageEditorModule::makeCard() {
  auto* card = new QWidget(this);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  auto* title = plainLabel(editorText("Image Editor"), card);
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  header->addWidget(title);
  header->addStretch();
  auto* open = editorButton("Open…", card);
  auto* paste = editorButton("Paste", card);
  auto* expand = editorButton("Edit image", card);
  header->addWidget(open);
  header->addWidget(paste);
  header->addWidget(expand);
  column->addLayout(header);
  cardPreview_ = new QLabel(card);
  cardPreview_->setAlignment(Qt::AlignCenter);
  cardPreview_->setMinimumHeight(90);
  column->addWidget(cardPreview_, 1);
  sizeLabel_ = plainLabel({}, card);
  column->addWidget(sizeLabel_);
  connect(open, &QPushButton::clicked, this, [this] { if (editor_) editor_->openImage(); });
  connect(paste, &QPushButton::clicked, this, [this] { if (editor_) editor_->pasteImage(); });
  connect(expand, &QPushButton::clicked, this, [this] { model_.expandModule(DesktopModule::imageEditor, false); });
  return card;
}

QWidget* DesktopImageEditorModule::makeWorkspace() {
  auto* workspace = new QWidget(this);
  auto* column = new QVBoxLayout(workspace);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(makeToolbar());
  content_ = new QStackedWidget(workspace);
  emptyState_ = new QWidget(content_);
  {
    auto* empty = new QVBoxLayout(emptyState_);
    empty->addStretch();
    auto* headline = plainLabel(editorText("Your next image starts here"), emptyState_);
    headline->setAlignment(Qt::AlignCenter);
    empty->addWidget(headline);
    auto* hint = plainLabel(editorText("Drop an image, open a file, or paste"), emptyState_);
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(hint);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* open = editorButton("Open image…", emptyState_);
    auto* paste = editorButton("Paste image", emptyState_);
    row->addWidget(open);
    row->addWidget(paste);
    row->addStretch();
    empty->addLayout(row);
    empty->addStretch();
    connect(open, &QPushButton::clicked, this, [this] { if (editor_) editor_->openImage(); });
    connect(paste, &QPushButton::clicked, this, [this] { if (editor_) editor_->pasteImage(); });
  }
  content_->addWidget(emptyState_);
  auto* editing = new QWidget(content_);
  auto* row = new QHBoxLayout(editing);
  row->setContentsMargins(0, 0, 0, 0);
  canvas_ = new ImageEditorCanvas(editor_, editing);
  row->addWidget(makeTools());
  row->addWidget(canvas_, 1);
  row->addWidget(makeInspector());
  content_->addWidget(editing);
  column->addWidget(content_, 1);
  auto* footer = new QHBoxLayout;
  sizeLabel_ = plainLabel({}, workspace);
  footerNotice_ = plainLabel({}, workspace);
  auto* reveal = editorButton("Show in Files", workspace);
  footer->addWidget(sizeLabel_);
  footer->addStretch();
  footer->addWidget(footerNotice_);
  footer->addWidget(reveal);
  column->addLayout(footer);
  connect(reveal, &QPushButton::clicked, this, [this] {
    if (editor_ && editor_->lastExportURL()) showInFiles(editor_->lastExportURL()->toLocalFile().toStdString());
  });
  reveal->setVisible(false);
  connect(editor_, &ImageEditorModel::lastExportURLChanged, reveal,
          [this, reveal] { reveal->setVisible(editor_ && editor_->lastExportURL().has_value()); });
  connect(canvas_, &ImageEditorCanvas::localEditChanged, this,
          [this](bool active) { if (editor_) editor_->setHasActiveCanvasEdit(active); });
  connect(canvas_, &ImageEditorCanvas::selectionChanged, this, &DesktopImageEditorModule::syncMarkupControls);
  return workspace;
}

QWidget* DesktopImageEditorModule::makeToolbar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  // Which image each action needs: none, an image, or a step to go back or forward to.
  enum class Needs { nothing, image, undo, redo };
  struct ToolbarAction {
    const char* text;
    Needs needs;
    std::function<void()> action;
  };
  const ToolbarAction actions[] = {
      {"Open…", Needs::nothing, [this] { editor_->openImage(); }},
      {"Paste", Needs::nothing, [this] { editor_->pasteImage(); }},
      {"Undo", Needs::undo, [this] { editor_->undo(); }},
      {"Redo", Needs::redo, [this] { editor_->redo(); }},
      {"Rotate ↺", Needs::image, [this] { editor_->rotateLeft(); }},
      {"Rotate ↻", Needs::image, [this] { editor_->rotateRight(); }},
      {"Flip H", Needs::image, [this] { editor_->flipHorizontal(); }},
      {"Flip V", Needs::image, [this] { editor_->flipVertical(); }},
      {"Reset all edits", Needs::image, [this] { editor_->resetAll(); }},
      {"Clear Image", Needs::image, [this] { editor_->clearEditor(); }},
  };
  std::vector<std::pair<QPushButton*, Needs>> buttons;
  for (const auto& [text, needs, action] : actions) {
    auto* button = editorButton(text, bar);
    connect(button, &QPushButton::clicked, this, [this, action] {
      if (editor_ && !editor_->busy()) action();
    });
    row->addWidget(button);
    buttons.emplace_back(button, needs);
  }
  auto* before = editorButton("Before", bar);
  before->setCheckable(true);
  before->setToolTip(editorText("Compare with the original image"));
  connect(before, &QPushButton::toggled, this, [this](bool on) { if (canvas_) canvas_->setBefore(on); });
  row->addWidget(before);
  row->addStretch();
  auto* exportButton = editorButton("Export…", bar);
  connect(exportButton, &QPushButton::clicked, this, &DesktopImageEditorModule::presentExport);
  row->addWidget(exportButton);
  buttons.emplace_back(before, Needs::image);
  buttons.emplace_back(exportButton, Needs::image);
  const auto enable = [this, bar, buttons] {
    if (!editor_) return;
    bar->setEnabled(!editor_->busy());
    for (const auto& [button, needs] : buttons) {
      const bool enabled = needs == Needs::nothing ? true
                           : needs == Needs::image ? editor_->hasImage()
                           : needs == Needs::undo  ? editor_->canUndo()
                                                   : editor_->canRedo();
      button->setEnabled(enabled);
    }
  };
  for (auto signal : {&ImageEditorModel::busyChanged, &ImageEditorModel::historyChanged,
                      &ImageEditorModel::originalChanged})
    connect(editor_, signal, bar, enable);
  enable();
  return bar;
}

QWidget* DesktopImageEditorModule::makeTools() {
  auto* rail = new QWidget(this);
  auto* column = new QVBoxLayout(rail);
  column->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(rail);
  const std::pair<const char*, ImageEditorTool> tools[] = {
      {"View", ImageEditorTool::view}, {"Select", ImageEditorTool::select},       {"Crop", ImageEditorTool::crop},
      {"Pen", ImageEditorTool::pen},   {"Arrow", ImageEditorTool::arrow}, {"Rectangle", ImageEditorTool::rectangle},
      {"Text", ImageEditorTool::text}};
  for (const auto& [text, tool] : tools) {
    auto* button = new QToolButton(rail);
    button->setText(editorText(text));
    button->setObjectName(QStringLiteral("tool.") + QString::fromUtf8(text));
    button->setCheckable(true);
    button->setChecked(tool == ImageEditorTool::view);
    group->addButton(button);
    column->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, tool] {
      if (canvas_) canvas_->setTool(tool);
    });
    connect(canvas_, &ImageEditorCanvas::toolChanged, button, [button, tool](ImageEditorTool now) {
      if (now == tool) button->setChecked(true);
    });
  }
  auto* apply = editorButton("Apply crop", rail);
  connect(apply, &QPushButton::clicked, this, [this] { if (canvas_) canvas_->applyCropDraft(); });
  column->addWidget(apply);
  column->addStretch();
  return rail;
}

QWidget* DesktopImageEditorModule::makeInspector() {
  auto* tabs = new QTabWidget(this);
  tabs->setMaximumWidth(280);
  auto* adjust = new QWidget(tabs);
  auto* form = new QFormLayout(adjust);
  static const AdjustRow rows[] = {
      {"Exposure", -3, 3, &ImageEditRecipe::exposure, nullptr},
      {"Contrast", 0, 2, nullptr, &VideoEditorColor::contrast},
      {"Vibrance", -1, 1, nullptr, &VideoEditorColor::vibrance},
      {"Shadows", -1, 1, nullptr, &VideoEditorColor::shadows},
      {"Highlights", 0, 1, nullptr, &VideoEditorColor::highlights},
      {"Temperature", -4000, 4000, nullptr, &VideoEditorColor::temperature},
      {"Tint", -150, 150, nullptr, &VideoEditorColor::tint},
      {"Sharpen", 0, 2, &ImageEditRecipe::sharpness, nullptr},
      {"Straighten", -15, 15, &ImageEditRecipe::angle, nullptr},
  };
  for (const AdjustRow& row : rows) {
    auto* slider = new QSlider(Qt::Horizontal, adjust);
    slider->setObjectName(QStringLiteral("slider.") + QString::fromUtf8(row.label));
    slider->setRange(0, 1000);
    auto position = [row](double value) { return int(std::lround((value - row.minimum) / (row.maximum - row.minimum) * 1000)); };
    slider->setValue(position(valueOf(ImageEditRecipe::neutral(), row)));
    connect(slider, &QSlider::valueChanged, this, [this, row, slider](int step) {
      if (!editor_ || !slider->isSliderDown()) return;
      const double value = row.minimum + (row.maximum - row.minimum) * step / 1000.0;
      if (row.field)
        editor_->setAdjustment(value, row.field);
      else
        editor_->setColorAdjustment(value, row.colorField);
    });
    connect(slider, &QSlider::sliderReleased, this, [this] { if (editor_) editor_->commitGesture(); });
    connect(editor_, &ImageEditorModel::recipeChanged, slider, [this, slider, row, position] {
      if (!slider->isSliderDown() && editor_) {
        const QSignalBlocker quiet(slider);
        slider->setValue(position(valueOf(editor_->recipe(), row)));
      }
    });
    form->addRow(editorText(row.label), slider);
  }
  auto* resetAdjustments = editorButton("Reset adjustments", adjust);
  connect(resetAdjustments, &QPushButton::clicked, this, [this] { if (editor_) editor_->resetAdjustments(); });
  form->addRow(resetAdjustments);
  tabs->addTab(adjust, editorText("Adjust"));

  auto* crop = new QWidget(tabs);
  auto* cropForm = new QFormLayout(crop);
  auto* ratio = new QComboBox(crop);
  ratio->setObjectName(QStringLiteral("cropRatio"));
  for (const auto value : allCropRatios) ratio->addItem(editorText(rawValue(value).toUtf8().constData()));
  connect(ratio, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!canvas_ || !editor_ || index < 0) return;
    const auto choice = allCropRatios[index];
    const auto aspect = pixelAspect(choice);
    const QRectF pixels = editor_->recipe().geometry(double(editor_->sourceWidth()), double(editor_->sourceHeight())).crop;
    if (!aspect || pixels.width() <= 0 || pixels.height() <= 0) {
      canvas_->setCropAspect(std::nullopt);
    } else {
      canvas_->setCropAspect(choice == ImageEditorCropRatio::original ? 1.0 : *aspect * pixels.height() / pixels.width());
    }
  });
  cropForm->addRow(editorText("Aspect ratio"), ratio);
  auto* resetCrop = editorButton("Reset crop", crop);
  connect(resetCrop, &QPushButton::clicked, this, [this] { if (editor_) editor_->resetCrop(); });
  cropForm->addRow(resetCrop);
  tabs->addTab(crop, editorText("Crop"));

  auto* markup = new QWidget(tabs);
  auto* markupForm = new QFormLayout(markup);
  markText_ = new QLineEdit(editorText("Text"), markup);
  markText_->setObjectName(QStringLiteral("markText"));
  markupForm->addRow(editorText("Text to place"), markText_);
  markWidth_ = new QSlider(Qt::Horizontal, markup);
  markWidth_->setRange(1, 100);
  markWidth_->setValue(5);
  markupForm->addRow(editorText("Stroke / text size"), markWidth_);
  auto* font = new QComboBox(markup);
  for (const char* name : {"Helvetica-Bold", "Helvetica", "TimesNewRomanPSMT", "Courier", "Georgia", "Menlo-Regular"})
    font->addItem(QString::fromLatin1(name));
  markupForm->addRow(editorText("Font"), font);
  auto* clear = editorButton("Clear markup", markup);
  connect(clear, &QPushButton::clicked, this, [this] { if (editor_) editor_->clearMarks(); });
  markupForm->addRow(clear);
  tabs->addTab(markup, editorText("Markup"));
  connect(markText_, &QLineEdit::textEdited, this, [this] { pushMarkStyle(); });
  connect(markWidth_, &QSlider::valueChanged, this, [this] { pushMarkStyle(); });
  connect(font, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    fontName_ = name;
    pushMarkStyle();
  });
  return tabs;
}

void DesktopImageEditorModule::pushMarkStyle() {
  if (canvas_ && markText_ && markWidth_)
    canvas_->setMarkStyle(markText_->text(), ink_, markWidth_->value() / 1000.0, fontName_);
}

void DesktopImageEditorModule::syncMarkupControls() {
  if (!canvas_ || !editor_ || !canvas_->selectedMark()) return;
  const auto& marks = editor_->recipe().marks;
  if (*canvas_->selectedMark() >= marks.size()) return;
  const ImageMarkup& mark = marks[*canvas_->selectedMark()];
  // Filling the controls must not write back into the mark.
  const QSignalBlocker quietText(markText_), quietWidth(markWidth_);
  if (!markText_->hasFocus()) markText_->setText(mark.text);
  markWidth_->setValue(int(std::lround(mark.width * 1000)));
  fontName_ = mark.fontName.value_or(QStringLiteral("Helvetica-Bold"));
  const double difference = std::abs(ink_.redF() - mark.red) + std::abs(ink_.greenF() - mark.green) +
                            std::abs(ink_.blueF() - mark.blue);
  if (difference > 0.000001) ink_ = QColor::fromRgbF(float(mark.red), float(mark.green), float(mark.blue));
  pushMarkStyle();
}

void DesktopImageEditorModule::refresh() {
  if (!editor_) return;
  const bool loaded = editor_->hasImage();
  if (content_) content_->setCurrentIndex(loaded ? 1 : 0);
  if (cardPreview_) {
    const QImage& image = editor_->preview();
    cardPreview_->setPixmap(image.isNull() ? QPixmap()
                                           : QPixmap::fromImage(image.scaled(QSize(260, 120), Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation)));
    if (image.isNull()) cardPreview_->setText(editorText("Drop an image here"));
  }
  if (sizeLabel_) {
    sizeLabel_->setText(loaded ? QStringLiteral("%1 × %2 px").arg(editor_->sourceWidth()).arg(editor_->sourceHeight())
                               : editorText("Local image workspace"));
  }
  if (footerNotice_) footerNotice_->setText(editor_->lastExportURL() ? editorText("Exported") : QString());
  if (canvas_) canvas_->update();
}

void DesktopImageEditorModule::showErrorIfAny() {
  if (!editor_ || !editor_->error() || alertShown_ || !isVisible()) return;
  // Only one view answers: the expanded one when it exists.
  if (!expanded_ && (model_.expandedDesktopModule() == DesktopModule::imageEditor ||
                     model_.fullDesktopModule() == DesktopModule::imageEditor))
    return;
  alertShown_ = true;
  auto* alert = new QMessageBox(QMessageBox::Warning, editorText("Image Editor"), *editor_->error(), QMessageBox::Ok, this);
  alert->setObjectName(QStringLiteral("imageEditorAlert"));
  alert->setTextFormat(Qt::PlainText);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  connect(alert, &QMessageBox::finished, this, [this] {
    alertShown_ = false;
    if (editor_) editor_->setError(std::nullopt);
  });
  connect(editor_, &ImageEditorModel::errorChanged, alert, [this, alert] {
    if (editor_ && !editor_->error()) alert->close();
  });
  alert->open();
}

void DesktopImageEditorModule::presentExport() {
  if (!editor_) return;
  editor_->commitGesture();
  if (canvas_) canvas_->applyCropDraft();
  if (!editor_->hasImage() || editor_->busy()) return;
  auto* sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("imageEditorExportSheet"));
  sheet->setWindowTitle(editorText("Export image"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout(sheet);
  form->addRow(plainLabel(editorText("Save a finished copy"), sheet));
  auto* format = new QComboBox(sheet);
  format->setObjectName(QStringLiteral("exportFormat"));
  format->addItem(editorText("PNG · Full quality, preserves transparency"));
  format->addItem(editorText("JPEG · Smaller files, white background"));
  format->setCurrentIndex(editor_->jpeg() ? 1 : 0);
  form->addRow(editorText("Format"), format);
  auto* width = new QSpinBox(sheet);
  width->setObjectName(QStringLiteral("exportWidth"));
  width->setRange(1, ImageEditorWorker::maximumExportWidth);
  width->setSuffix(editorText(" px"));
  width->setValue(int(std::clamp<qint64>(editor_->exportWidth(), 1, ImageEditorWorker::maximumExportWidth)));
  auto* fullSize = editorButton("Full size", sheet);
  auto* widthRow = new QHBoxLayout;
  widthRow->addWidget(width, 1);
  widthRow->addWidget(fullSize);
  form->addRow(editorText("Width"), widthRow);
  auto* quality = new QSlider(Qt::Horizontal, sheet);
  quality->setRange(10, 100);
  quality->setValue(int(std::lround(editor_->quality() * 100)));
  form->addRow(editorText("Quality"), quality);
  auto* output = plainLabel({}, sheet);
  form->addRow(output);
  auto* widthError =
      plainLabel(editorText("Choose a width from 1–16,000 px and an output under 40 megapixels."), sheet);
  widthError->setObjectName(QStringLiteral("exportWidthError"));
  form->addRow(widthError);
  auto* buttons = new QDialogButtonBox(sheet);
  buttons->addButton(editorText("Cancel"), QDialogButtonBox::RejectRole);
  auto* exportButton = buttons->addButton(editorText("Export…"), QDialogButtonBox::AcceptRole);
  exportButton->setObjectName(QStringLiteral("exportSheetExport"));
  auto updateOutput = [this, width, output, quality, format, widthError, exportButton] {
    if (!editor_) return;
    const QRectF crop = editor_->recipe().geometry(double(editor_->sourceWidth()), double(editor_->sourceHeight())).crop;
    const int w = width->value();
    const int h = crop.width() > 0 ? std::max(1, int(std::floor(crop.height() * w / crop.width()))) : 0;
    output->setText(editorText("Output: %1 × %2 pixels").arg(w).arg(h));
    quality->setEnabled(format->currentIndex() == 1);
    const bool fits = double(w) * double(h) <= 40'000'000;
    widthError->setVisible(!fits);
    exportButton->setEnabled(fits);
  };
  updateOutput();
  connect(width, &QSpinBox::valueChanged, sheet, updateOutput);
  connect(format, &QComboBox::currentIndexChanged, sheet, updateOutput);
  connect(fullSize, &QPushButton::clicked, sheet, [this, width] {
    if (!editor_) return;
    const QRectF crop = editor_->recipe().geometry(double(editor_->sourceWidth()), double(editor_->sourceHeight())).crop;
    width->setValue(int(std::floor(crop.width())));
  });
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, sheet, [this, sheet, width, format, quality] {
    if (editor_) {
      editor_->setJpeg(format->currentIndex() == 1);
      editor_->setExportWidth(width->value());
      editor_->setQuality(quality->value() / 100.0);
    }
    sheet->accept();
  });
  // The save dialog opens once the sheet has closed.
  connect(sheet, &QDialog::accepted, this, [this] {
    if (editor_ && editor_->hasImage() && !editor_->busy()) editor_->exportWithSavePanel();
  }, Qt::QueuedConnection);
  sheet->open();
}

void DesktopImageEditorModule::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls() && !data->hasImage()) return;
  event->acceptProposedAction();
  dropTargeted_ = true;
  update();
}

void DesktopImageEditorModule::dragLeaveEvent(QDragLeaveEvent*) {
  dropTargeted_ = false;
  update();
}

void DesktopImageEditorModule::dropEvent(QDropEvent* event) {
  dropTargeted_ = false;
  update();
  if (editor_ && editor_->acceptDrop(event->mimeData())) event->acceptProposedAction();
}

void DesktopImageEditorModule::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!dropTargeted_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& theme = model_.tessarineThemeColor();
  painter.setPen(QPen(QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue)), 2, Qt::DashLine));
  painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
}

void DesktopImageEditorModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (editor_) editor_->restoreIfNeeded();
  showErrorIfAny();
}

void DesktopImageEditorModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (expanded_ && editor_) {
    editor_->commitGesture();
    editor_->setHasActiveCanvasEdit(false);
  }
}

}  // namespace Orvanta
