#include "app/common/usage/AccessibilityHidden.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/windows/RelativeTextSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/info/documents/DocumentsModel.h"
#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/info/documents/views/DocumentDraftPreview.h"
#include "app/info/documents/views/DocumentTransmissionDisclosure.h"
#include "app/platform/settings/RawValueEnum.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/platform/text/LocalDateText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/dialogs/SheetOpening.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "core/Date.h"

namespace Orvanta {

namespace {

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  QLabel* label = plainLabel(parent, text);
  label->setWordWrap(true);
  return label;
}

// The opacity of the desktop's ink a text or control is drawn in, kept on
// it so that a change of the appearance colours it again in place.
constexpr const char* inkOpacityProperty = "documentsInkOpacity";
constexpr const char* symbolProperty = "documentsSymbol";
// The factor of the body text a symbol stands beside (the caption's for a
// caption), kept on its button so that a new text size redraws it in place.
constexpr const char* symbolTextProperty = "documentsSymbolText";

// A symbol beside a text `factor` times the body text, at the text size.
int textSymbolSide(const AppModel& model, double factor = 1.0) {
  return scaledSymbolSide(16 * factor, scale(model.appFontSize()));
}

void tint(QWidget* widget, const AppModel& model, double opacity) {
  widget->setProperty(inkOpacityProperty, opacity);
  setInkColour(*widget, inkColor(model, opacity));
}

// A weight over the font the widget inherits, so that it keeps following
// the window's text size.
void setWeight(QWidget* widget, QFont::Weight weight) {
  QFont font;
  font.setWeight(weight);
  widget->setFont(font);
}

QString rowDetail(const DocumentRecord& record) {
  return record.assessment ? record.assessment->nextAction : QStringLiteral("Ready for review · stored locally");
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->layout() != nullptr) clearLayout(item->layout());
    delete item->widget();
    delete item;
  }
}

// A group's title with its open or closed chevron; the name stays on the
// button for whoever asks which one it shows.
void setDisclosure(QPushButton* button, bool shown, const QString& title, const QColor& tint) {
  const QString symbol = disclosureSymbol(shown);
  button->setIcon(symbolIcon(symbol, tint, 12, QFont::DemiBold));
  button->setIconSize(QSize(12, 12));
  button->setProperty("symbolName", symbol);
  button->setText(title);
}

void applySymbolInk(QAbstractButton* button, const AppModel& model) {
  const double opacity = button->property(inkOpacityProperty).toDouble();
  const int side = textSymbolSide(model);
  button->setIcon(symbolIcon(button->property(symbolProperty).toString(), inkColor(model, opacity), side));
  button->setIconSize(QSize(side, side));
}

// A hover button's symbol beside a text `factor` times the body text.
void sizeSymbolToText(HoverButton* button, const AppModel& model, double factor = 1.0) {
  button->setProperty(symbolTextProperty, factor);
  button->setSymbolSize(textSymbolSide(model, factor));
}

QPushButton* symbolButton(const QString& symbol, const QString& help, const AppModel& model, double opacity,
                          QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setProperty(symbolProperty, symbol);
  button->setProperty(inkOpacityProperty, opacity);
  applySymbolInk(button, model);
  button->setFlat(true);
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

// A row's plain symbol button: its symbol in the desktop's ink at
// `opacity`, turning to the hover colour under the pointer, with no panel;
// the ink follows the appearance in place.
HoverButton* rowSymbolButton(const QString& symbol, const QString& help, const AppModel& model, double opacity,
                             QWidget* parent) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  sizeSymbolToText(button, model);
  button->setContentPadding(4, 3);
  button->setCentersContent(true);
  button->setProperty(inkOpacityProperty, opacity);
  button->setLightInk(modulePalette(model).isForDarkWallpaper);
  button->setTitleColor(inkColor(model, opacity));
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

// A plain symbol button of the card's title row, in the row's ink, turning
// to the hover colour (`hover`, else white or black) under the pointer.
HoverButton* titleRowButton(const QString& symbol, const QString& help, std::optional<QColor> hover, QWidget* parent) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setHoverColor(hover);
  button->setContentPadding(0, 0);
  button->setSymbolSize(14);
  button->setFixedSize(16, 16);
  button->setCentersContent(true);
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

// A pane's leading rule: one line of the ink at `opacity`.
QFrame* divider(QWidget* parent, const AppModel& model, double opacity) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("documentsDivider"));
  hideFromAccessibility(*line);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  tint(line, model, opacity);
  return line;
}

// The caption style against the card's body text, which follows the text size.
constexpr double captionFactor = 0.85;
void useCaptionFont(QWidget* label) { setRelativeTextSize(*label, captionFactor); }

// A document row: a plain hover button as tall as the lines its layout
// holds, whose name, next step and symbol turn to the hover colour while the
// pointer is over it.
class DocumentRowButton final : public HoverButton {
 public:
  DocumentRowButton(QColor ink, QColor detailInk, bool lightInk, int symbolSide, QWidget* parent)
      : HoverButton(QString(), parent), ink_(ink), detailInk_(detailInk), symbolSide_(symbolSide) {
    setLightInk(lightInk);
  }
  QLabel* name = nullptr;
  QLabel* detail = nullptr;
  QLabel* symbol = nullptr;

  void recolour() {
    const auto drawn = [&](const QColor& base) {
      return hoverForegroundColor(base, true, isHovered(), isEnabled(), lightInk());
    };
    if (name) setLabelColor(name, drawn(ink_));
    if (detail) setLabelColor(detail, drawn(detailInk_));
    if (symbol) {
      symbol->setPixmap(
          symbolIcon(symbol->property("symbol").toString(), drawn(ink_), symbolSide_).pixmap(symbolSide_, symbolSide_));
    }
  }
  QSize sizeHint() const override {
    return layout() ? HoverButton::sizeHint().expandedTo(layout()->totalSizeHint()) : HoverButton::sizeHint();
  }
  QSize minimumSizeHint() const override {
    return layout() ? HoverButton::minimumSizeHint().expandedTo(layout()->totalMinimumSize())
                    : HoverButton::minimumSizeHint();
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    HoverButton::enterEvent(event);
    recolour();
  }
  void leaveEvent(QEvent* event) override {
    HoverButton::leaveEvent(event);
    recolour();
  }
  void hideEvent(QHideEvent* event) override {
    HoverButton::hideEvent(event);
    recolour();
  }

 private:
  QColor ink_;
  QColor detailInk_;
  int symbolSide_;
};

QLabel* captionLabel(const QString& text, const AppModel& model, double opacity, QWidget* parent) {
  QLabel* label = wrappedLabel(text, parent);
  useCaptionFont(label);
  tint(label, model, opacity);
  return label;
}

// A wrapped label in the ink at `opacity`; `selectable` for values the user
// may copy.
QLabel* inkLabel(const QString& text, const AppModel& model, double opacity, QWidget* parent,
                 QFont::Weight weight = QFont::Normal, bool selectable = false) {
  QLabel* label = wrappedLabel(text, parent);
  if (weight != QFont::Normal) setWeight(label, weight);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tint(label, model, opacity);
  return label;
}

QString abbreviatedDate(KestrelwoodCore::Date date) {
  return abbreviatedDateText(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(KestrelwoodCore::unixSeconds(date))));
}

QCoro::Task<void> prepareAnalysis(QPointer<DesktopDocumentsModule> view, AppModel* model,
                                  QPointer<DocumentsModel> documents, bool filling) {
  const auto record = documents->selectedRecord();
  if (!record) co_return;
  auto connecting = model->documentAIConnectionAsync(!record->hasAssessment());
  const auto connection = co_await connecting;
  if (!view || !documents) co_return;
  if (!connection) {
    documents->setError(message(connection.error()));
    co_return;
  }
  documents->prepareRequestReview(*connection, filling);
}

}  // namespace

DesktopDocumentsModule::DesktopDocumentsModule(AppModel& model, DocumentsModel* documents, bool expanded,
                                               QWidget* parent, bool fullDesktop)
    : QWidget(parent), model_(model), documents_(documents), expanded_(expanded) {
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  // The card lays its title row over the top of the view; a button there
  // would take the title's click, which opens the workspace.
  if (!expanded_) layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  layout->setSpacing(10);
  // The workspace's frame: 12 all round and between its parts; below the
  // caption, the activity and the banner only the panes scroll.
  QVBoxLayout* frame = layout;
  QScrollArea* panes = nullptr;
  if (expanded_) {
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    panes = new QScrollArea(this);
    panes_ = panes;
    panes->setObjectName(QStringLiteral("documentPanes"));
    panes->setFrameShape(QFrame::NoFrame);
    panes->setWidgetResizable(true);
    panes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  // The three controls stand in the title row: the card's, the expanded
  // panel's or Rado Redozuz's header, after the title.
  auto* titleControls = new QWidget(this);
  titleControls_ = titleControls;
  auto* buttons = new QHBoxLayout(titleControls);
  titleControls->setObjectName(QStringLiteral("documentsTitleControls"));
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(4);
  QWidget* buttonParent = titleControls;
  const double buttonInk = expanded_ ? 0.75 : 0.58;
  // The card's import is its plus symbol; the workspace's a text button.
  QAbstractButton* importButton = nullptr;
  if (expanded_) {
    // In the panel the workspace's header leads with its title; Rado
    // Redozuz's view shows its own.
    if (!fullDesktop) {
      auto* heading = new QLabel(tr("Documents"), titleControls);
      heading->setObjectName(QStringLiteral("documentsWorkspaceTitle"));
      heading->setFont(scaledFont(17, model_.appFontSize(), QFont::DemiBold));
      tint(heading, model_, 0.9);
      buttons->addWidget(heading);
      buttons->addStretch(1);
    }
    auto* text = new QPushButton(tr("Import"), buttonParent);
    text->setFlat(true);
    text->setToolTip(tr("Import documents"));
    text->setAccessibleName(tr("Import documents"));
    tint(text, model_, buttonInk);
    importButton_ = text;
    importButton = text;
  } else {
    // The card's title row: plain hover buttons in the row's ink.
    auto* plus = titleRowButton(QStringLiteral("plus"), tr("Import documents"), std::nullopt, buttonParent);
    plus->setProperty(inkOpacityProperty, buttonInk);
    importButton = plus;
  }
  importButton->setObjectName(QStringLiteral("importDocuments"));
  connect(importButton, &QAbstractButton::clicked, this, &DesktopDocumentsModule::importDocuments);
  buttons->addWidget(importButton);
  if (!expanded_) {
    auto* open = titleRowButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Open Documents"),
                                systemBlue(), buttonParent);
    open->setObjectName(QStringLiteral("openDocuments"));
    connect(open, &QAbstractButton::clicked, this, [this] { model_.expandModule(DesktopModule::documents, false); });
    buttons->addWidget(open);
    full_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), tr("Open Documents in Rado Redozuz"),
                                  inkColor(model_, 0.56), modulePalette(model_).isForDarkWallpaper,
                                  [this] { model_.showFullDesktop(DesktopModule::documents); }, buttonParent);
    full_->setObjectName(QStringLiteral("openDocumentsFullDesktop"));
    full_->setFixedSize(18, 18);
    buttons->addWidget(full_);
  }
  // Both layouts show a running operation as a small spinner before its text.
  activityRow_ = new QWidget(this);
  activityRow_->setObjectName(QStringLiteral("documentActivity"));
  auto* activityLine = new QHBoxLayout(activityRow_);
  activityLine->setContentsMargins(0, 0, 0, 0);
  auto* spinner = smallBusySpinner(activityRow_);
  spinner->setObjectName(QStringLiteral("documentActivitySpinner"));
  activityLine->addWidget(spinner);
  activity_ = wrappedLabel({}, activityRow_);
  activity_->setObjectName(QStringLiteral("documentActivityText"));
  // In the card the stack's own ink; the workspace's caption is quieter.
  tint(activity_, model_, expanded_ ? 0.6 : 0.68);
  activityLine->addWidget(activity_, 1);
  // The card's error line: the caption, two lines at most.
  if (expanded_) {
    error_ = wrappedLabel({}, this);
  } else {
    auto* limited = new FirstLinesLabel(this);
    limited->setLineLimit(2);
    error_ = limited;
  }
  error_->setObjectName(QStringLiteral("documentError"));
  if (!expanded_) useCaptionFont(error_);
  setLabelColor(error_, systemOrange());
  if (expanded_) {
    refreshButton_ = symbolButton(QStringLiteral("arrow.clockwise"), tr("Refresh local files"), model_, buttonInk, titleControls);
    refreshButton_->setObjectName(QStringLiteral("refreshDocuments"));
    connect(refreshButton_, &QPushButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->reload();
    });
    folderButton_ = symbolButton(QStringLiteral("folder"), tr("Open local document archive"), model_, buttonInk,
                                 titleControls);
    folderButton_->setObjectName(QStringLiteral("openDocumentArchive"));
    connect(folderButton_, &QPushButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->openArchiveFolder();
    });
    buttons->addWidget(refreshButton_);
    buttons->addWidget(folderButton_);
  }
  if (expanded_) {
    setExpandedTitleAccessory(this, titleControls);
  } else {
    setModuleTitleAccessory(this, titleControls);
    // Its own Rado Redozuz button stands for the card's.
    setModuleTitleAccessoryHoldsFullDesktop(this);
    // At a large text size the name stays whole and the buttons take the
    // line below.
    setModuleTitleWholeBeforeAccessory(this);
  }
  if (expanded_) {
    layout->addWidget(captionLabel(tr("Originals stay on your computer. AI requests are reviewed before sending."),
                                   model_, 0.6, this));
    // The running operation and the error banner read in the caption font.
    useCaptionFont(activity_);
    useCaptionFont(error_);
    auto* activity = static_cast<QHBoxLayout*>(activityRow_->layout());
    auto* cancel = new QPushButton(tr("Cancel"), activityRow_);
    cancel->setObjectName(QStringLiteral("cancelDocumentOperation"));
    // The operation ends itself; a pending review goes with it.
    connect(cancel, &QPushButton::clicked, this, [this] {
      if (documents_ == nullptr) return;
      documents_->cancelTask();
      documents_->clearRequestReview();
    });
    activity->addWidget(cancel);
    layout->addWidget(activityRow_);
    errorRow_ = new QWidget(this);
    auto* banner = new QHBoxLayout(errorRow_);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->addWidget(error_, 1);
    // The close mark turns red under the pointer.
    auto* dismiss = new HoverButton(QString(), errorRow_);
    dismiss->setObjectName(QStringLiteral("dismissDocumentError"));
    dismiss->setLeadingSymbol(QStringLiteral("xmark"));
    sizeSymbolToText(dismiss, model_, captionFactor);
    dismiss->setHoverColor(systemRed());
    dismiss->setLightInk(modulePalette(model_).isForDarkWallpaper);
    dismiss->setAccessibleName(tr("Dismiss"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->setError({});
    });
    banner->addWidget(dismiss, 0, Qt::AlignTop);
    layout->addWidget(errorRow_);
    auto* content = new QWidget(panes);
    panes->setWidget(content);
    // A style sheet here would hold every text below it at the size it had
    // when first shown.
    makeSeeThrough(*panes);
    frame->addWidget(panes, 1);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(16);
    if (!fullDesktop) {
      setMinimumHeight(520);
      setMaximumHeight(720);
    }
  }
  rows_ = new QVBoxLayout();
  rows_->setSpacing(4);
  layout->addLayout(rows_);
  summary_ = wrappedLabel({}, this);
  summary_->setObjectName(QStringLiteral("documentsSummary"));
  if (expanded_) {
    tint(summary_, model_, 0.6);
  } else {
    // The card's count line reads as the rows' next steps do.
    useCaptionFont(summary_);
    tint(summary_, model_, 0.48);
  }
  layout->addWidget(summary_);
  if (expanded_) {
    // The scroll area's panes, in order: the inbox, the review pane of a
    // selected record, the personal information pane, the proposed answers.
    buildInbox(layout);
    reviewPane_ = new QWidget(this);
    reviewPane_->setObjectName(QStringLiteral("documentReviewPane"));
    auto* pane = new QVBoxLayout(reviewPane_);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(12);
    auto* header = new QHBoxLayout();
    showOriginal_ = new QPushButton(tr("Show original"), reviewPane_);
    showOriginal_->setObjectName(QStringLiteral("showOriginal"));
    connect(showOriginal_, &QPushButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->revealOriginal();
    });
    analyze_ = new QPushButton(tr("Analyze document…"), reviewPane_);
    analyze_->setObjectName(QStringLiteral("analyzeDocument"));
    tintProminent(analyze_, tintColor(model_.tessarineThemeColor()));
    connect(analyze_, &QPushButton::clicked, this, [this] { analyzeSelected(false); });
    header->addWidget(showOriginal_);
    header->addWidget(analyze_);
    header->addStretch();
    pane->addLayout(header);
    review_ = new QWidget(reviewPane_);
    review_->setObjectName(QStringLiteral("documentReview"));
    reviewRows_ = new QVBoxLayout(review_);
    reviewRows_->setContentsMargins(0, 0, 0, 0);
    reviewRows_->setSpacing(12);
    pane->addWidget(review_);
    buildCompletionTracker(pane);
    drafts_ = new QWidget(reviewPane_);
    drafts_->setObjectName(QStringLiteral("savedDrafts"));
    new QVBoxLayout(drafts_);
    drafts_->layout()->setContentsMargins(0, 0, 0, 0);
    pane->addWidget(drafts_);
    layout->addWidget(reviewPane_);

    filling_ = new QWidget(this);
    filling_->setObjectName(QStringLiteral("personalInformationPane"));
    auto* filling = new QVBoxLayout(filling_);
    filling->setContentsMargins(0, 0, 0, 0);
    filling->setSpacing(8);
    filling->addWidget(divider(filling_, model_, 0.15));
    fillToggle_ = new QCheckBox(tr("Enable form filling"), filling_);
    fillToggle_->setObjectName(QStringLiteral("enableFormFilling"));
    tint(fillToggle_, model_, 0.9);
    // Switched on only through the confirmation; off at once.
    connect(fillToggle_, &QCheckBox::clicked, this, [this](bool checked) {
      if (documents_ == nullptr) return;
      if (checked) {
        const QSignalBlocker blocked(fillToggle_);
        fillToggle_->setChecked(false);
        confirmFilling();
      } else {
        documents_->setFillEnabled(false);
      }
    });
    filling->addWidget(fillToggle_);
    filling->addWidget(captionLabel(tr("Off by default. Filled copies use only the facts you choose and approve for "
                                       "transmission."),
                                    model_, 0.6, filling_));
    personalGroup_ = new QPushButton(filling_);
    personalGroup_->setObjectName(QStringLiteral("personalInformationGroup"));
    // Its chevron says whether it is open, as the other groups' do: a
    // checked flat button would draw the platform's panel under its title.
    personalGroup_->setFlat(true);
    tint(personalGroup_, model_, 0.9);
    connect(personalGroup_, &QPushButton::clicked, this, [this] { showPersonal(!showingPersonal_); });
    filling->addWidget(personalGroup_, 0, Qt::AlignLeft);
    personalBody_ = new QWidget(filling_);
    personalBody_->setVisible(false);
    auto* personal = new QVBoxLayout(personalBody_);
    personal->setContentsMargins(0, 8, 0, 0);
    personal->setSpacing(8);
    filling->addWidget(personalBody_);
    personal->addWidget(captionLabel(tr("Keep only reusable details you need. These are ordinary local files, not an "
                                       "encrypted vault. Do not store passwords, PINs, or recovery codes. Check "
                                       "sources and dates before reuse."),
                                    model_, 0.75, personalBody_));
    factRows_ = new QVBoxLayout();
    personal->addLayout(factRows_);
    // The two entries and the button, one under the other.
    factLabel_ = new QLineEdit(personalBody_);
    factLabel_->setObjectName(QStringLiteral("factLabel"));
    factLabel_->setPlaceholderText(tr("Field name, e.g. Mailing address"));
    factValue_ = new QLineEdit(personalBody_);
    factValue_->setObjectName(QStringLiteral("factValue"));
    factValue_->setPlaceholderText(tr("Verified value"));
    saveFact_ = new QPushButton(tr("Save locally"), personalBody_);
    saveFact_->setObjectName(QStringLiteral("saveDocumentFact"));
    // The entries keep their text: the model trims and may refuse it.
    connect(saveFact_, &QPushButton::clicked, this, [this] {
      if (documents_ == nullptr) return;
      documents_->saveFact(factLabel_->text(), factValue_->text(), QStringLiteral("User-provided"),
                           DocumentFactOrigin::user);
    });
    for (QLineEdit* entry : {factLabel_, factValue_}) {
      // An entry titled by its placeholder.
      entry->setAccessibleName(entry->placeholderText());
      connect(entry, &QLineEdit::textChanged, this, &DesktopDocumentsModule::refreshFilling);
      personal->addWidget(entry);
    }
    personal->addWidget(saveFact_, 0, Qt::AlignLeft);
    fill_ = new QPushButton(tr("Review selected facts and fill…"), personalBody_);
    fill_->setObjectName(QStringLiteral("fillDocument"));
    connect(fill_, &QPushButton::clicked, this, [this] { analyzeSelected(true); });
    personal->addWidget(fill_, 0, Qt::AlignLeft);
    layout->addWidget(filling_);

    proposals_ = new QWidget(this);
    proposals_->setObjectName(QStringLiteral("fillProposals"));
    auto* proposals = new QVBoxLayout(proposals_);
    proposals->setContentsMargins(0, 0, 0, 0);
    proposals->setSpacing(8);
    proposals->addWidget(divider(proposals_, model_, 0.15));
    proposals->addWidget(inkLabel(tr("Review proposed form answers"), model_, 0.9, proposals_, QFont::Bold));
    proposalsNote_ = captionLabel({}, model_, 0.9, proposals_);
    proposals->addWidget(proposalsNote_);
    proposalRows_ = new QVBoxLayout();
    proposals->addLayout(proposalRows_);
    createDraft_ = new QPushButton(tr("Create filled PDF draft and preview"), proposals_);
    createDraft_->setObjectName(QStringLiteral("createFilledDraft"));
    connect(createDraft_, &QPushButton::clicked, this, [this] {
      if (documents_ != nullptr) documents_->createFilledDraft();
    });
    proposals->addWidget(createDraft_, 0, Qt::AlignLeft);
    proposals->addWidget(captionLabel(tr("Keeps the original unchanged. No signature, payment, or submission is "
                                         "performed."),
                                      model_, 0.6, proposals_));
    layout->addWidget(proposals_);
  }
  if (!expanded_) {
    layout->addWidget(activityRow_);
    layout->addWidget(error_);
  }
  layout->addStretch();
  if (!expanded_) setMinimumHeight(218);
  if (documents_ != nullptr) {
    for (auto signal : {&DocumentsModel::recordsChanged, &DocumentsModel::selectedIDChanged,
                        &DocumentsModel::busyChanged, &DocumentsModel::activityChanged, &DocumentsModel::errorChanged}) {
      connect(documents_, signal, this, &DesktopDocumentsModule::refresh);
    }
    if (expanded_) {
      // Queued: the operation that published the review ends first, so the
      // dialog's Send does not find it still running.
      connect(documents_, &DocumentsModel::requestReviewChanged, this, &DesktopDocumentsModule::showDisclosure,
              Qt::QueuedConnection);
      for (auto signal : {&DocumentsModel::factsChanged, &DocumentsModel::selectedFactIDsChanged,
                          &DocumentsModel::fillProposalsChanged, &DocumentsModel::fillEnabledChanged}) {
        connect(documents_, signal, this, &DesktopDocumentsModule::refresh);
      }
      connect(documents_, &DocumentsModel::draftPreviewChanged, this, &DesktopDocumentsModule::showDraftPreview);
    }
  }
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged}) {
    connect(&model_, signal, this, &DesktopDocumentsModule::applyAppearance);
  }
  // The symbols are drawn at the text size, the drop area's among them.
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopDocumentsModule::applyAppearance);
  if (expanded_ && documents_ != nullptr) restoreWorkspaceState();
  applyAppearance();
}

DesktopDocumentsModule::~DesktopDocumentsModule() {
  if (counted_) counted_->removeWorkspace();
}

void DesktopDocumentsModule::restoreWorkspaceState() {
  counted_ = documents_;
  documents_->addWorkspace();
  auto& state = documents_->workspaceState();
  if (state.showsPersonalInformation) {
    showingPersonal_ = true;
    personalBody_->setVisible(true);
  }
  factLabel_->setText(state.factLabel);
  factValue_->setText(state.factValue);
  completionNote_->setText(state.completionNote);
  if (state.filter) filter_->setCurrentIndex(std::max(0, filter_->findData(static_cast<int>(*state.filter))));
  const auto keep = [this](QString DocumentsModel::WorkspaceState::* member) {
    return [this, member](const QString& text) {
      if (documents_ != nullptr) documents_->workspaceState().*member = text;
    };
  };
  connect(factLabel_, &QLineEdit::textChanged, this, keep(&DocumentsModel::WorkspaceState::factLabel));
  connect(factValue_, &QLineEdit::textChanged, this, keep(&DocumentsModel::WorkspaceState::factValue));
  connect(completionNote_, &QLineEdit::textChanged, this, keep(&DocumentsModel::WorkspaceState::completionNote));
  connect(filter_, &QComboBox::currentIndexChanged, this, [this] {
    if (documents_ == nullptr) return;
    const int status = filter_->currentData().toInt();
    documents_->workspaceState().filter =
        status < 0 ? std::nullopt : std::optional(static_cast<DocumentStatus>(status));
  });
}

void DesktopDocumentsModule::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A combo box forgets its size hint at a new font but keeps its least
  // size, which would hold the filter's row at the size it was built at.
  if (event->type() != QEvent::FontChange) return;
  for (QComboBox* box : {filter_, picker_}) {
    if (box != nullptr) remeasureAtNewFont(*box);
  }
}

// Colours every text, symbol and control in the desktop's current ink, in
// place; the title row's controls stand in the card's or panel's header.
void DesktopDocumentsModule::applyAppearance() {
  const bool lightInk = modulePalette(model_).isForDarkWallpaper;
  QList<QWidget*> tinted = findChildren<QWidget*>();
  if (titleControls_ != nullptr && !isAncestorOf(titleControls_)) tinted += titleControls_->findChildren<QWidget*>();
  for (QWidget* widget : tinted) {
    if (auto* hover = qobject_cast<HoverButton*>(widget)) {
      hover->setLightInk(lightInk);
      const QVariant text = hover->property(symbolTextProperty);
      if (text.isValid()) hover->setSymbolSize(textSymbolSide(model_, text.toDouble()));
    }
    const QVariant opacity = widget->property(inkOpacityProperty);
    if (!opacity.isValid()) continue;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (auto* hover = qobject_cast<HoverButton*>(widget)) {
      hover->setTitleColor(inkColor(model_, opacity.toDouble()));
    } else if (button && widget->property(symbolProperty).isValid()) {
      applySymbolInk(button, model_);
    } else {
      setInkColour(*widget, inkColor(model_, opacity.toDouble()));
    }
  }
  if (full_ != nullptr) {
    full_->update(full_->systemName(), full_->toolTip(), inkColor(model_, 0.56), lightInk);
  }
  if (analyze_ != nullptr) tintProminent(analyze_, tintColor(model_.tessarineThemeColor()));
  // The facts' entries and their button stand on the workspace's surface:
  // placeholders mixed into their field, a disabled label dimmed.
  if (saveFact_ != nullptr) {
    for (QWidget* control : std::initializer_list<QWidget*>{factLabel_, factValue_, saveFact_}) {
      control->setPalette(
          desktopControlsPalette(modulePalette(model_), tintColor(model_.tessarineThemeColor()), control->palette()));
    }
  }
  // The panes' bordered controls are the workspace's, in its appearance.
  if (QWidget* content = panes_ != nullptr ? panes_->widget() : nullptr)
    content->setPalette(
        desktopControlsPalette(modulePalette(model_), tintColor(model_.tessarineThemeColor()), content->palette()));
  // The panes' bar in the workspace's ink, not the style's light groove.
  if (panes_ != nullptr) makeThinScrollBar(*panes_->verticalScrollBar(), inkColor(model_, 0.25), 6, 24);
  // The rows, the drop prompt and the groups' chevrons are drawn anew.
  refresh();
}

void DesktopDocumentsModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (documents_ == nullptr) return;
  documents_->loadIfNeeded();
  if (review_ != nullptr) refreshFilling();
  // A review prepared while no workspace was shown (by the assistant, or
  // left when this one was hidden) waits for the user here.
  if (expanded_ && documents_->requestReview()) {
    QMetaObject::invokeMethod(this, &DesktopDocumentsModule::showDisclosure, Qt::QueuedConnection);
  }
  // The workspace made anew asks again what the one before it had open.
  if (counted_) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!counted_ || !isVisible()) return;
          const auto& state = counted_->workspaceState();
          if (state.confirmingFill && fillConfirmation_ == nullptr) confirmFilling();
          if (state.confirmingRemoval && removal_ == nullptr) confirmRemoval(*state.confirmingRemoval);
        },
        Qt::QueuedConnection);
  }
}

void DesktopDocumentsModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The sheet goes with its workspace unanswered; the review stays for the
  // next showing.
  if (!disclosure_ || event->spontaneous()) return;
  keepingReview_ = true;
  disclosure_->done(QDialog::Rejected);
  keepingReview_ = false;
}

void DesktopDocumentsModule::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void DesktopDocumentsModule::dropEvent(QDropEvent* event) {
  if (performDrop(event->mimeData()->urls())) event->acceptProposedAction();
}

bool DesktopDocumentsModule::performDrop(const QList<QUrl>& urls) {
  if (documents_ == nullptr || urls.isEmpty() || documents_->isBusy()) return false;
  fileChosen(urls);
  return true;
}

void DesktopDocumentsModule::fileChosen(const QList<QUrl>& urls) {
  if (urls.size() > 8) {
    documents_->setError(tr("Drop up to eight documents at once."));
    return;
  }
  documents_->fileOriginals(urls, QStringLiteral("Filing originals and extracting text locally — nothing sent"));
}

QCoro::Task<> DesktopDocumentsModule::importDocuments() {
  if (documents_ == nullptr) co_return;
  const QPointer<DesktopDocumentsModule> self(this);
  auto choosing = openFileDialog(this, {.title = tr("Import documents"), .fileMode = QFileDialog::ExistingFiles});
  const QStringList chosen = co_await choosing;
  // A cancelled dialog gives none, and nothing is filed.
  if (!self || documents_ == nullptr || chosen.isEmpty()) co_return;
  QList<QUrl> urls;
  for (const QString& file : chosen) urls.append(QUrl::fromLocalFile(file));
  fileChosen(urls);
}

void DesktopDocumentsModule::analyzeSelected(bool filling) {
  if (documents_ == nullptr || !documents_->selectedRecord()) return;
  auto started = prepareAnalysis(QPointer<DesktopDocumentsModule>(this), &model_, QPointer<DocumentsModel>(documents_),
                                 filling);
  (void)started;
}

void DesktopDocumentsModule::showDisclosure() {
  if (documents_ == nullptr || !documents_->requestReview() || disclosure_ || !isVisible()) return;
  const DocumentRequestReview review = *documents_->requestReview();
  // A sheet without a loop of its own: the module can go (hidden by the
  // assistant, a preset or a layout change) while it is open, and takes the
  // sheet with it unanswered; the review stays for the next view.
  auto* dialog = new DocumentTransmissionDisclosure(review, this, tintColor(model_.tessarineThemeColor()));
  disclosure_ = dialog;
  // A cleared or replaced review closes this one unsent.
  connect(documents_, &DocumentsModel::requestReviewChanged, dialog, [this, dialog, id = review.id] {
    if (!documents_->requestReview() || documents_->requestReview()->id != id) dialog->done(QDialog::Rejected);
  });
  openSheet(dialog, this, [this, review](int answer) {
    disclosure_ = nullptr;
    if (documents_ == nullptr || keepingReview_) return;
    const auto& pending = documents_->requestReview();
    if (answer == QDialog::Accepted) {
      documents_->approveReview(review);
    } else if (pending && pending->id == review.id) {
      documents_->clearRequestReview();
    } else if (pending) {
      QMetaObject::invokeMethod(this, &DesktopDocumentsModule::showDisclosure, Qt::QueuedConnection);
    }
  });
}

void DesktopDocumentsModule::refresh() {
  clearLayout(rows_);
  // In the workspace the line only says that there is no model; the inbox
  // says the rest.
  if (expanded_) summary_->setVisible(documents_ == nullptr);
  if (documents_ == nullptr) {
    summary_->setText(tr("Documents are not available."));
    return;
  }
  const auto& records = documents_->records();
  if (records.empty() && !expanded_) {
    // One stack, centred in the drop area's least height.
    auto* dropArea = new QWidget(this);
    dropArea->setObjectName(QStringLiteral("documentsDropArea"));
    dropArea->setMinimumHeight(116);
    auto* stack = new QVBoxLayout(dropArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addStretch(1);
    auto* tray = new QLabel(dropArea);
    tray->setAlignment(Qt::AlignHCenter);
    // At the title font's size, which follows the text size; the prompt
    // below says what it shows.
    const int side = scaledSymbolSide(22, scale(model_.appFontSize()));
    tray->setPixmap(symbolIcon(QStringLiteral("tray.and.arrow.down"), inkColor(model_, 0.58), side).pixmap(side, side));
    hideFromAccessibility(*tray);
    stack->addWidget(tray);
    QLabel* prompt = wrappedLabel(tr("Drop documents here"), dropArea);
    prompt->setObjectName(QStringLiteral("documentsDropPrompt"));
    prompt->setAlignment(Qt::AlignHCenter);
    // The stack's own ink.
    tint(prompt, model_, 0.68);
    stack->addWidget(prompt);
    // The explanation is a caption, quieter than the prompt.
    QLabel* explanation =
        captionLabel(tr("Find out what needs action, and what to do next."), model_, 0.48, dropArea);
    explanation->setObjectName(QStringLiteral("documentsExplanation"));
    explanation->setAlignment(Qt::AlignHCenter);
    stack->addWidget(explanation);
    stack->addStretch(1);
    rows_->addWidget(dropArea);
    // The empty card has no count line.
    summary_->clear();
    summary_->setVisible(false);
  } else if (!expanded_) {
    summary_->setVisible(true);
    for (std::size_t index = 0; index < std::min<std::size_t>(records.size(), 3); ++index) {
      const DocumentRecord& record = records[index];
      // The symbol in the row's own ink, then the name over the next step,
      // each on one line that ends in "…" where the card is too narrow.
      // The symbol as large as the name's text beside it.
      auto* row = new DocumentRowButton(inkColor(model_, 0.68), inkColor(model_, 0.48),
                                        modulePalette(model_).isForDarkWallpaper, textSymbolSide(model_), this);
      row->setObjectName(QStringLiteral("documentRow"));
      row->setAccessibleName(record.filename);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(6, 4, 6, 4);
      line->setSpacing(6);
      const bool act = record.assessment && record.assessment->actionRequired == DocumentAssessment::Action::yes;
      auto* symbol = new QLabel(row);
      symbol->setObjectName(QStringLiteral("documentRowSymbol"));
      hideFromAccessibility(*symbol);  // the row's texts say it
      symbol->setProperty("symbol", act ? QStringLiteral("exclamationmark.circle") : QStringLiteral("doc.text"));
      symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->symbol = symbol;
      line->addWidget(symbol, 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      // The name keeps the card's body font, so it follows the text size.
      auto* name = new ElidedLineLabel(row);
      name->setObjectName(QStringLiteral("documentRowName"));
      name->setTextFormat(Qt::PlainText);
      name->setText(record.filename);
      row->name = name;
      auto* detail = new ElidedLineLabel(row);
      detail->setObjectName(QStringLiteral("documentRowDetail"));
      detail->setTextFormat(Qt::PlainText);
      detail->setText(rowDetail(record));
      useCaptionFont(detail);
      row->detail = detail;
      row->recolour();
      for (QLabel* label : {static_cast<QLabel*>(name), static_cast<QLabel*>(detail)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
      }
      line->addLayout(texts, 1);
      const QUuid id = record.id;
      connect(row, &QAbstractButton::clicked, this, [this, id] {
        documents_->select(id);
        model_.expandModule(DesktopModule::documents, false);
      });
      rows_->addWidget(row);
    }
    const auto toReview = std::count_if(records.begin(), records.end(), [](const DocumentRecord& record) {
      return record.status != DocumentStatus::completed;
    });
    // English has a singular; a translation keeps its own plural forms.
    summary_->setText((records.size() == 1 ? tr("%1 document · %2 to review") : tr("%1 documents · %2 to review"))
                          .arg(records.size())
                          .arg(toReview));
  }
  // Named by folder, so the user can find the damaged item on disk.
  for (const DocumentDamagedItem& item : documents_->damagedItems()) {
    QLabel* label = wrappedLabel(tr("Damaged item %1: %2").arg(item.folder, item.problem), this);
    label->setObjectName(QStringLiteral("damagedDocumentItem"));
    setLabelColor(label, systemOrange());
    rows_->addWidget(label);
  }
  if (expanded_) refreshInbox();
  if (review_ != nullptr) {
    const auto selected = documents_->selectedRecord();
    refreshReview(selected);
    const bool busy = documents_->isBusy();
    analyze_->setText(selected && selected->hasAssessment() ? tr("Analyze again…") : tr("Analyze document…"));
    analyze_->setEnabled(selected.has_value() && !busy);
    // The personal information pane follows the inbox where no record is chosen.
    reviewPane_->setVisible(selected.has_value());
    showOriginal_->setEnabled(!busy);
    refreshDrafts();
    refreshFilling();
  }
  const bool busy = documents_->isBusy();
  activityRow_->setVisible(busy);
  activity_->setText(documents_->activity());
  error_->setVisible(documents_->error().has_value());
  error_->setText(documents_->error().value_or(QString()));
  if (expanded_) {
    errorRow_->setVisible(documents_->error().has_value());
    for (QPushButton* button : {importButton_, refreshButton_, folderButton_}) button->setEnabled(!busy);
  }
}

void DesktopDocumentsModule::buildInbox(QVBoxLayout* layout) {
  // A column from the leading edge: the view filter, then the picker or,
  // in its place, the empty inbox's line.
  auto* inbox = new QWidget(this);
  inbox->setObjectName(QStringLiteral("documentInbox"));
  auto* column = new QVBoxLayout(inbox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // The rows keep to the leading edge by their stretch, not by aligning
  // this layout, which would size the column (and the empty line's
  // wrapping) to its hint.
  auto* row = new QHBoxLayout();
  row->addWidget(inkLabel(tr("View"), model_, 0.75, this));
  filter_ = new QComboBox(this);
  keepWheelForScrolling(filter_);
  filter_->setObjectName(QStringLiteral("documentFilter"));
  filter_->addItem(tr("All documents"), -1);
  for (const DocumentStatus status : {DocumentStatus::needsUser, DocumentStatus::inProgress, DocumentStatus::blocked,
                                      DocumentStatus::completed}) {
    filter_->addItem(rawValueString(status), static_cast<int>(status));
  }
  // The filter only narrows the picker; the selection stays.
  connect(filter_, &QComboBox::currentIndexChanged, this, &DesktopDocumentsModule::refreshInbox);
  row->addWidget(filter_);
  row->addStretch(1);
  column->addLayout(row);
  auto* pickerRow = new QHBoxLayout();
  pickerLabel_ = inkLabel(tr("Document"), model_, 0.75, this);
  pickerRow->addWidget(pickerLabel_);
  picker_ = new QComboBox(this);
  keepWheelForScrolling(picker_);
  picker_->setObjectName(QStringLiteral("documentPicker"));
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (documents_ != nullptr) documents_->select(QUuid::fromString(picker_->itemData(index).toString()));
  });
  pickerRow->addWidget(picker_);
  pickerRow->addStretch(1);
  column->addLayout(pickerRow);
  emptyInbox_ = inkLabel(tr("Drop files here, or choose Import."), model_, 0.6, this);
  emptyInbox_->setObjectName(QStringLiteral("emptyDocumentInbox"));
  column->addWidget(emptyInbox_);
  layout->addWidget(inbox);
}

void DesktopDocumentsModule::refreshInbox() {
  if (documents_ == nullptr) return;
  const QSignalBlocker blocked(picker_);
  const int wanted = filter_->currentData().toInt();
  picker_->clear();
  picker_->addItem(tr("Choose a document"), QString());
  int current = documents_->selectedID() ? -1 : 0;
  for (const DocumentRecord& record : documents_->records()) {
    if (wanted >= 0 && static_cast<int>(record.status) != wanted) continue;
    if (documents_->selectedID() == record.id) current = picker_->count();
    picker_->addItem(record.filename + QStringLiteral(" · ") + rawValueString(record.status), record.id.toString());
  }
  // A selection the filter hides stays selected, with no option shown.
  picker_->setCurrentIndex(current);
  const bool empty = picker_->count() == 1;
  pickerLabel_->setVisible(!empty);
  picker_->setVisible(!empty);
  picker_->setEnabled(!documents_->isBusy());
  emptyInbox_->setVisible(empty);
}

void DesktopDocumentsModule::refreshDrafts() {
  clearLayout(drafts_->layout());
  const auto selected = documents_->selectedRecord();
  drafts_->setVisible(selected && !selected->drafts.isEmpty());
  if (!selected || selected->drafts.isEmpty()) return;
  QPushButton* title = groupButton(tr("Saved filled drafts (%1)").arg(selected->drafts.size()), draftsShown_, drafts_);
  title->setObjectName(QStringLiteral("savedDraftsGroup"));
  static_cast<QVBoxLayout*>(drafts_->layout())->addWidget(title, 0, Qt::AlignLeft);
  if (!draftsShown_) return;
  for (const QString& name : selected->drafts) {
    auto* open = new QPushButton(literalMnemonicText(name), drafts_);
    open->setObjectName(QStringLiteral("openDraft"));
    open->setFlat(true);
    tint(open, model_, 0.9);
    open->setEnabled(!documents_->isBusy());
    // Queued, as below: the operation's start rebuilds this list.
    connect(open, &QPushButton::clicked, this, [this, name] {
      QMetaObject::invokeMethod(
          this, [this, name] { if (documents_ != nullptr) documents_->openDraft(name); }, Qt::QueuedConnection);
    });
    static_cast<QVBoxLayout*>(drafts_->layout())->addWidget(open, 0, Qt::AlignLeft);
  }
}

QPushButton* DesktopDocumentsModule::groupButton(const QString& title, bool& shown, QWidget* parent) {
  auto* button = new QPushButton(parent);
  setDisclosure(button, shown, title, inkColor(model_, 0.9));
  button->setFlat(true);
  setWeight(button, QFont::DemiBold);
  tint(button, model_, 0.9);
  // Queued: the new state rebuilds the group and this button with it.
  connect(button, &QPushButton::clicked, this, [this, &shown] {
    shown = !shown;
    QMetaObject::invokeMethod(this, &DesktopDocumentsModule::refresh, Qt::QueuedConnection);
  });
  return button;
}

void DesktopDocumentsModule::addSection(const QString& title, const QString& body) {
  auto* section = new QVBoxLayout();
  section->setSpacing(5);
  section->addWidget(inkLabel(title, model_, 0.9, review_, QFont::Bold));
  section->addWidget(inkLabel(body, model_, 0.9, review_, QFont::Normal, true));
  reviewRows_->addLayout(section);
}

void DesktopDocumentsModule::refreshReview(const std::optional<DocumentRecord>& selected) {
  clearLayout(reviewRows_);
  review_->setVisible(selected.has_value());
  completion_->setVisible(selected && selected->hasAssessment());
  if (!selected) return;
  if (selected->extractionNotice) {
    reviewRows_->addWidget(captionLabel(*selected->extractionNotice, model_, 0.6, review_));
  }
  refreshCompletion(*selected);
  const auto& assessment = selected->assessment;
  if (!assessment) return;
  QString action = rawValueString(assessment->actionRequired);
  if (!action.isEmpty()) action[0] = action[0].toUpper();
  addSection(tr("1. Do I need to take action?"), action + QStringLiteral(" — ") + assessment->summary);
  addSection(tr("2. What do I need to do?"), assessment->nextAction);
  // The steps one under the other, each its own selectable line.
  auto* steps = new QVBoxLayout();
  steps->setSpacing(6);
  QLabel* heading = inkLabel(tr("3. Step by step"), model_, 0.9, review_, QFont::DemiBold);
  heading->setObjectName(QStringLiteral("documentStepsHeading"));
  steps->addWidget(heading);
  for (qsizetype step = 0; step < assessment->steps.size(); ++step) {
    QLabel* line = inkLabel(QString::number(step + 1) + QStringLiteral(". ") + assessment->steps[step], model_, 0.9,
                            review_, QFont::Normal, true);
    line->setObjectName(QStringLiteral("documentStep"));
    steps->addWidget(line);
  }
  reviewRows_->addLayout(steps);
  addSection(tr("Dates to verify"),
             assessment->deadlines.isEmpty()
                 ? tr("No deadline was identified in the analyzed text. Check the original and confirm timing with "
                      "the issuer if action is needed.")
                 : assessment->deadlines.join(u'\n'));
  if (!assessment->missingInformation.isEmpty()) {
    addSection(tr("Missing information — where to get it"), assessment->missingInformation.join(u'\n'));
  }
  QPushButton* extracted = groupButton(tr("4. Extracted information"), extractedShown_, review_);
  extracted->setObjectName(QStringLiteral("extractedInformationGroup"));
  reviewRows_->addWidget(extracted, 0, Qt::AlignLeft);
  if (!extractedShown_) return;
  const bool busy = documents_->isBusy();
  // The kept fact names the review it came from.
  const QString origin =
      QStringLiteral("Items/") + QString::fromStdString(uuidText(selected->id)) + QStringLiteral("/Review.md — ");
  for (const DocumentAssessment::Fact& fact : assessment->usefulInformation) {
    auto* item = new QVBoxLayout();
    item->setSpacing(4);
    item->setContentsMargins(0, 6, 0, 6);
    item->addWidget(inkLabel(fact.label, model_, 0.9, review_, QFont::Medium));
    item->addWidget(inkLabel(fact.value, model_, 0.9, review_, QFont::Normal, true));
    item->addWidget(captionLabel(fact.evidence, model_, 0.6, review_));
    auto* keep = new QPushButton(tr("I verified this — keep for forms"), review_);
    keep->setObjectName(QStringLiteral("keepExtractedFact"));
    keep->setEnabled(!busy);
    connect(keep, &QPushButton::clicked, this, [this, fact, source = origin + fact.evidence] {
      QMetaObject::invokeMethod(
          this,
          [this, fact, source] {
            if (documents_ != nullptr) documents_->saveFact(fact.label, fact.value, source, DocumentFactOrigin::user);
          },
          Qt::QueuedConnection);
    });
    item->addWidget(keep, 0, Qt::AlignLeft);
    reviewRows_->addLayout(item);
  }
}

void DesktopDocumentsModule::buildCompletionTracker(QVBoxLayout* layout) {
  completion_ = new QWidget(this);
  auto* column = new QVBoxLayout(completion_);
  column->setContentsMargins(0, 0, 0, 0);
  completionGroup_ = new QPushButton(completion_);
  completionGroup_->setObjectName(QStringLiteral("completionGroup"));
  completionGroup_->setFlat(true);
  setWeight(completionGroup_, QFont::DemiBold);
  tint(completionGroup_, model_, 0.9);
  connect(completionGroup_, &QPushButton::clicked, this, [this] {
    completionShown_ = !completionShown_;
    refresh();
  });
  column->addWidget(completionGroup_, 0, Qt::AlignLeft);
  completionBody_ = new QWidget(completion_);
  auto* body = new QVBoxLayout(completionBody_);
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(captionLabel(tr("A draft is not a submission. For bills, keep payment proof before marking "
                                  "completed."),
                               model_, 0.75, completionBody_));
  // One note for the workspace: it stays when another document is chosen.
  completionNote_ = new QLineEdit(completionBody_);
  completionNote_->setObjectName(QStringLiteral("completionNote"));
  completionNote_->setPlaceholderText(tr("Completion note / location of proof"));
  body->addWidget(completionNote_);
  auto* statuses = new QHBoxLayout();
  for (const DocumentStatus status : {DocumentStatus::needsUser, DocumentStatus::inProgress, DocumentStatus::blocked,
                                      DocumentStatus::completed}) {
    auto* button = new QPushButton(rawValueString(status), completionBody_);
    button->setObjectName(QStringLiteral("documentStatus"));
    connect(button, &QPushButton::clicked, this, [this, status] {
      if (documents_ != nullptr) documents_->setStatus(status, completionNote_->text());
    });
    statuses->addWidget(button);
    statusButtons_.push_back(button);
  }
  statuses->addStretch();
  body->addLayout(statuses);
  savedNote_ = captionLabel({}, model_, 0.75, completionBody_);
  savedNote_->setObjectName(QStringLiteral("savedCompletionNote"));
  body->addWidget(savedNote_);
  column->addWidget(completionBody_);
  layout->addWidget(completion_);
}

void DesktopDocumentsModule::refreshCompletion(const DocumentRecord& record) {
  setDisclosure(completionGroup_, completionShown_, tr("Track completion"), inkColor(model_, 0.9));
  completionBody_->setVisible(completionShown_);
  for (QPushButton* button : statusButtons_) button->setEnabled(!documents_->isBusy());
  savedNote_->setText(record.reviewedCompletionNote);
  savedNote_->setVisible(!record.reviewedCompletionNote.isEmpty());
}

void DesktopDocumentsModule::refreshFilling() {
  const bool enabled = documents_->fillEnabled();
  {
    const QSignalBlocker blocked(fillToggle_);
    fillToggle_->setChecked(enabled);
  }
  setDisclosure(personalGroup_, showingPersonal_, tr("Personal information · local Markdown"), inkColor(model_, 0.9));
  clearLayout(factRows_);
  const bool busy = documents_->isBusy();
  for (const DocumentFact& fact : documents_->facts()) factRows_->addWidget(factRow(fact, busy));
  saveFact_->setEnabled(!busy && !factLabel_->text().isEmpty() && !factValue_->text().isEmpty());
  fill_->setVisible(enabled);
  fill_->setEnabled(documents_->selectedRecord().has_value() && !busy && !documents_->selectedFactIDs().isEmpty());
  refreshProposals();
}

void DesktopDocumentsModule::showPersonal(bool shown) {
  showingPersonal_ = shown;
  if (documents_ != nullptr && expanded_) documents_->workspaceState().showsPersonalInformation = shown;
  personalBody_->setVisible(shown);
  // Each opening reads the file afresh; collapsing keeps what is listed.
  if (shown && documents_ != nullptr) documents_->loadFacts();
  refreshFilling();
}

QString DesktopDocumentsModule::fillingRecipientName() const {
  // The connection the request would use, as far as its recipient goes.
  DocumentAIConnection connection;
  connection.provider = model_.aiProvider();
  if (model_.billingClient().configuration.isEnabled() && !model_.usesPersonalAIKey(model_.aiProvider())) {
    connection.managedClient = model_.billingClient();
  }
  return documentRecipientName(connection);
}

void DesktopDocumentsModule::confirmFilling() {
  delete fillConfirmation_;
  fillConfirmation_ = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, this);
  fillConfirmation_->setObjectName(QStringLiteral("fillingConfirmation"));
  if (counted_) counted_->workspaceState().confirmingFill = true;
  setAlertTexts(
      *fillConfirmation_, tr("Personal information will leave your computer"),
      tr("Form filling is optional. When you approve a request, extracted document text and the personal facts you "
         "select are transmitted to ") +
      fillingRecipientName() +
      tr(". They can include your name, address, financial, health, or identity information. Orvanta’s AI service "
         "providers process submitted content under their handling and retention policies. Personal records and "
         "filled drafts also remain on this computer as ordinary files; they are not an encrypted vault. Disabling "
         "this feature stops future filling requests but cannot recall information already sent. Each request shows "
         "its recipient and contents before you send. Nothing is submitted or signed for you."));
  fillConfirmation_->addButton(QMessageBox::Cancel);
  QPushButton* enable = fillConfirmation_->addButton(tr("Enable form filling"), QMessageBox::AcceptRole);
  connect(fillConfirmation_, &QMessageBox::finished, this, [this, box = fillConfirmation_, enable] {
    box->deleteLater();
    if (fillConfirmation_ == box) fillConfirmation_ = nullptr;
    if (counted_) counted_->workspaceState().confirmingFill = false;
    if (box->clickedButton() != enable || documents_ == nullptr) return;
    documents_->setFillEnabled(true);
    if (showingPersonal_) {
      documents_->loadFacts();
    } else {
      showPersonal(true);
    }
  });
  fillConfirmation_->open();
}

QWidget* DesktopDocumentsModule::factRow(const DocumentFact& fact, bool busy) {
  auto* row = new QWidget(personalBody_);
  row->setObjectName(QStringLiteral("documentFact"));
  row->setEnabled(!busy);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout();
  // The toggle is bare; beside it the fact reads as text the user can select.
  const QString text = fact.label + QStringLiteral(": ") + fact.value;
  auto* choice = new QCheckBox(row);
  choice->setObjectName(QStringLiteral("chooseDocumentFact"));
  choice->setAccessibleName(text);
  choice->setChecked(documents_->selectedFactIDs().contains(fact.id));
  tint(choice, model_, 0.9);
  // What the assistant saved is chosen only once the user confirmed it.
  choice->setEnabled(fact.confirmed);
  const QUuid id = fact.id;
  connect(choice, &QCheckBox::toggled, this, [this, id](bool checked) {
    if (documents_ == nullptr) return;
    QSet<QUuid> chosen = documents_->selectedFactIDs();
    if (checked) {
      chosen.insert(id);
    } else {
      chosen.remove(id);
    }
    // After this handler: the change rebuilds the rows, this box among them.
    QMetaObject::invokeMethod(
        this, [this, chosen] { if (documents_ != nullptr) documents_->setSelectedFactIDs(chosen); },
        Qt::QueuedConnection);
  });
  line->addWidget(choice, 0, Qt::AlignTop);
  QLabel* shown = inkLabel(text, model_, 0.9, row, QFont::Normal, true);
  shown->setObjectName(QStringLiteral("documentFactText"));
  column->addWidget(shown);
  QString detail = fact.source + QStringLiteral(" · ") + abbreviatedDate(fact.updatedAt);
  if (!fact.confirmed) detail += QStringLiteral(" · ") + tr("AI-proposed, unconfirmed");
  column->addWidget(captionLabel(detail, model_, 0.6, row));
  line->addLayout(column, 1);
  if (!fact.confirmed) {
    auto* confirm = new QPushButton(tr("Confirm"), row);
    confirm->setObjectName(QStringLiteral("confirmDocumentFact"));
    confirm->setToolTip(tr("I verified this — use it for forms"));
    connect(confirm, &QPushButton::clicked, this, [this, id] {
      QMetaObject::invokeMethod(
          this, [this, id] { if (documents_ != nullptr) documents_->confirmFact(id); }, Qt::QueuedConnection);
    });
    line->addWidget(confirm, 0, Qt::AlignTop);
  }
  auto* remove = rowSymbolButton(QStringLiteral("trash"), tr("Remove ") + fact.label, model_, 0.75, row);
  remove->setObjectName(QStringLiteral("removeDocumentFact"));
  connect(remove, &QAbstractButton::clicked, this, [this, id] { confirmRemoval(id); });
  line->addWidget(remove, 0, Qt::AlignTop);
  return row;
}

void DesktopDocumentsModule::confirmRemoval(const QUuid& id) {
  delete removal_;
  removal_ = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, this);
  removal_->setObjectName(QStringLiteral("removeFactConfirmation"));
  if (counted_) counted_->workspaceState().confirmingRemoval = id;
  setAlertTexts(*removal_, tr("Remove this personal fact?"),
                tr("Existing document reviews and filled drafts may still contain this information."));
  // Return keeps the fact.
  removal_->setDefaultButton(removal_->addButton(QMessageBox::Cancel));
  QPushButton* remove = removal_->addButton(tr("Remove"), QMessageBox::DestructiveRole);
  connect(removal_, &QMessageBox::finished, this, [this, box = removal_, remove, id] {
    if (box->clickedButton() == remove && documents_ != nullptr) documents_->removeFact(id);
    box->deleteLater();
    if (removal_ == box) removal_ = nullptr;
    if (counted_) counted_->workspaceState().confirmingRemoval.reset();
  });
  removal_->open();
}

void DesktopDocumentsModule::refreshProposals() {
  clearLayout(proposalRows_);
  const auto& fills = documents_->fillProposals();
  proposals_->setVisible(!fills.empty());
  if (fills.empty()) return;
  QString filename;
  for (const DocumentRecord& record : documents_->records()) {
    if (record.id == documents_->fillRecordID()) filename = record.filename;
  }
  proposalsNote_->setText(filename + tr(" — Unknown answers are left blank. Check every value and its position in the "
                                        "PDF preview; overlays may need adjustment."));
  const bool busy = documents_->isBusy();
  for (const DocumentFill& fill : fills) proposalRows_->addWidget(proposalRow(fill, busy));
  createDraft_->setEnabled(!busy && documents_->fillEnabled());
}

QWidget* DesktopDocumentsModule::proposalRow(const DocumentFill& fill, bool busy) {
  auto* row = new QWidget(proposals_);
  row->setObjectName(QStringLiteral("fillProposal"));
  row->setEnabled(!busy);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  auto* top = new QHBoxLayout();
  top->addWidget(inkLabel(fill.label, model_, 0.9, row, QFont::Medium));
  top->addStretch();
  auto* blank = rowSymbolButton(QStringLiteral("minus.circle"), tr("Leave ") + fill.label + tr(" blank"),
                                model_, 0.75, row);
  blank->setObjectName(QStringLiteral("leaveProposalBlank"));
  const QUuid id = fill.id;
  // Queued: the change rebuilds this row and the button with it.
  connect(blank, &QAbstractButton::clicked, this, [this, id] {
    QMetaObject::invokeMethod(
        this,
        [this, id] {
          if (documents_ == nullptr) return;
          auto kept = documents_->fillProposals();
          std::erase_if(kept, [&](const DocumentFill& candidate) { return candidate.id == id; });
          documents_->setFillProposals(std::move(kept));
        },
        Qt::QueuedConnection);
  });
  top->addWidget(blank);
  column->addLayout(top);
  // The answer is the fact the proposal names, as it was sent.
  const auto& facts = documents_->fillFacts();
  const auto fact = std::find_if(facts.begin(), facts.end(),
                                 [&](const DocumentFact& candidate) { return candidate.id == fill.factID; });
  if (fact != facts.end()) {
    column->addWidget(inkLabel(fact->value, model_, 0.9, row, QFont::Normal, true));
    column->addWidget(captionLabel(tr("Source: ") + fact->source, model_, 0.6, row));
  }
  if (!fill.fieldID) {
    auto* frame = new QHBoxLayout();
    frame->addWidget(captionLabel(tr("Page ") + QString::number(fill.page), model_, 0.75, row));
    const std::array<std::pair<QString, double DocumentFill::*>, 4> numbers{
        std::pair{tr("X"), &DocumentFill::x}, std::pair{tr("Y"), &DocumentFill::y},
        std::pair{tr("Width"), &DocumentFill::width}, std::pair{tr("Height"), &DocumentFill::height}};
    for (const auto& [title, member] : numbers) {
      frame->addWidget(captionLabel(title, model_, 0.75, row));
      auto* entry = new QLineEdit(QLocale().toString(fill.*member, 'g', 6), row);
      entry->setObjectName(QStringLiteral("overlay") + title);
      useCaptionFont(entry);
      entry->setFixedWidth(65);
      connect(entry, &QLineEdit::editingFinished, this, [this, entry, id, member = member] {
        bool read = false;
        const double number = QLocale().toDouble(entry->text(), &read);
        // Text that is no number leaves the value; the draft checks the limits.
        if (!read) return;
        QMetaObject::invokeMethod(
            this,
            [this, id, member, number] {
              if (documents_ == nullptr) return;
              auto edited = documents_->fillProposals();
              for (DocumentFill& candidate : edited) {
                if (candidate.id == id) candidate.*member = number;
              }
              documents_->setFillProposals(std::move(edited));
            },
            Qt::QueuedConnection);
      });
      frame->addWidget(entry);
    }
    frame->addStretch();
    column->addLayout(frame);
  }
  return row;
}

void DesktopDocumentsModule::showDraftPreview() {
  if (documents_ == nullptr || filling_ == nullptr) return;
  const auto path = documents_->draftPreviewPath();
  if (!path) {
    if (preview_ != nullptr && preview_->isVisible()) preview_->reject();
    return;
  }
  if (preview_ == nullptr) preview_ = new DocumentDraftPreview(*documents_, this);
  preview_->present(*path);
}

}  // namespace Orvanta
