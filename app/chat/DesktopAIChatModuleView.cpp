/*
 * Builds and runs one chat surface, either the whole module or its controls alone, on top of
 * models that other chat views can share. Those models hold the state: typing and dictation write
 * to them, their change signals call the update methods, and these redraw from the models. The
 * message list is put together again from keyed rows, so unchanged messages keep their widgets. A
 * rebuild ends by comparing a scroll revision, and a changed one starts a timed scroll to the
 * latest message. Sending waits for the provider's connection and checks the composer again before
 * the session gets the draft.
 */
#include "app/kit/controls/TourAnchor.h"
#include "app/chat/DesktopAIChatModuleView.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QFrame>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/chat/AIChatAttachmentFiles.h"
#include "app/chat/AIChatImagePreview.h"
#include "app/chat/AIChatMessageTextView.h"
#include "app/chat/AIChatProgressIndicator.h"
#include "app/chat/AIChatStackResizeHandle.h"
#include "app/chat/AIChatSymbolButton.h"
#include "app/chat/PersistentAIChatComposer.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/hover/ControlHover.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/windows/PopoverPlacement.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {
// Room for the title row that the card (or the panel) lays over the top.
constexpr int titleRowHeight = 28;
constexpr int historyMenuLimit = 12;
constexpr int conversationMenuWidth = 260;
constexpr int conversationMenuMaximumHeight = 380;
// The room the pinned strip takes from the card's stack height.
constexpr double pinnedControlsRoom = 64;
// The waits add up, so the scrolls fall at about 0, 60 and 240 ms. The first one reacts at once;
// the later ones correct the position after rows have settled at their final height.
constexpr std::array<int, 3> scrollDelaysMs{0, 60, 180};
// The key of the message a row of the list shows, as it showed it.
constexpr const char* messageRowKeyProperty = "aiChatMessageRowKey";

// The creator's beta notice on screen, whichever chat view presents it: a
// chat shown on two screens asks once.
QPointer<QMessageBox>& presentedBetaWarning() {
  // A QPointer turns null by itself when the box is deleted, so no view has to reset this one when
  // it goes away.
  static QPointer<QMessageBox> alert;
  return alert;
}

// The chat view the user asked from, which presents the notice where it
// can present it, on the screen of the click.
QPointer<QObject>& askingBetaView() {
  static QPointer<QObject> view;
  return view;
}

QLabel* namedPlainLabel(QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // Texts from the model, the store or an error are never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The status row's texts as they read in full; the row shortens them.
constexpr const char* fullTextProperty = "aiChatFullText";

// The whole text is kept as a property beside the one shown, because fitStatusRow replaces the
// shown text with a shortened one and needs the original to start from the next time.
void setFullText(QLabel& label, const QString& text) {
  label.setProperty(fullTextProperty, text);
  label.setText(text);
}

// The alpha is written as a fraction with three decimals: an opaque QColor(255, 59, 48) gives
// rgba(255,59,48,1.000).
QString colourCSS(const QColor& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(QString::number(colour.alphaF(), 'f', 3));
}

// A message's rounded background, painted: a style sheet per bubble would
// polish the whole list again at every rebuild.
class ChatBubble final : public QWidget {
 public:
  ChatBubble(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }

 private:
  QColor fill_;
};

// A button named by its help, with no focus of its own: the text field
// keeps it.
template <typename Button>
Button* helpedButton(Button* button, const QString& objectName, const QString& help) {
  button->setObjectName(objectName);
  button->setToolTip(help);
  button->setAccessibleName(help);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

AIChatSymbolButton* composerButton(QWidget* parent, const QString& objectName, const QString& help) {
  return helpedButton(new AIChatSymbolButton(parent), objectName, help);
}

template <typename Button = QToolButton>
Button* symbolButton(QWidget* parent, const QString& objectName, const QString& help) {
  auto* button = helpedButton(new Button(parent), objectName, help);
  button->setAutoRaise(true);
  return button;
}
constexpr int headerWideSpacing = 7;
constexpr int headerNarrowSpacing = 4;

// The history button: the clock at the header row's font, 3 points, then a
// 6-point bold chevron that says it opens a menu, both in the hover button's
// colours.
class ChatHistoryButton final : public HoverButton {
 public:
  using HoverButton::HoverButton;
  void setChevronColor(QColor colour) {
    chevron_ = colour;
    update();
  }
  QColor chevronColor() const { return drawnColor(chevron_, labelColor()); }
  // With a symbol of 11 the label is 11 + 3 + 6 = 20 wide and the hint 24 by 18. The floor of 14
  // keeps small symbols from making the button lower than that.
  QSize sizeHint() const override { return {labelWidth() + 4, std::max(symbolSize(), 14) + 4}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = symbolSize();
    const double left = (width() - labelWidth()) / 2.0;
    const double top = (height() - side) / 2.0;
    drawSymbol(painter, QStringLiteral("clock.arrow.circlepath"), QRectF(left, top, side, side), labelColor(),
               symbolWeight());
    // Placed from the clock's right edge, 3 pixels on, then centred vertically and moved down by
    // 1. The offsets must add up to labelWidth, or the pair is no longer centred in the button.
    drawSymbol(painter, QStringLiteral("chat.chevron.down"), QRectF(left + side + 3, (height() - 6) / 2.0 + 1, 6, 6),
               chevronColor(), QFont::Bold);
  }

 private:
  int labelWidth() const { return symbolSize() + 3 + 6; }
  std::optional<QColor> chevron_;
};

// An attachment's name and symbol on one line, the name cut once, in its
// middle, to the width the bubble gives the button.
class AttachmentNameButton final : public HoverButton {
 public:
  // Serves both as the base class's spacing and in the width sums below. If the two differed, the
  // name would be cut too early or run past the button's edge.
  static constexpr int symbolSpacing = 4;
  AttachmentNameButton(QString name, QWidget* parent) : HoverButton(QString(), parent), name_(std::move(name)) {
    setSpacing(symbolSpacing);
    // Narrower than its name where the bubble is: the name is cut instead.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
  }
  // Fits the name to the present width. It starts from name_ and not from the text shown, so a
  // button that grows gets back the part that was cut. With a width smaller than the symbol the
  // room is 0, not negative.
  void refit() {
    const int room = std::max(width() - symbolSize() - symbolSpacing, 0);
    // Cut before the ampersands are doubled, so that none is split.
    setText(literalMnemonicText(QFontMetrics(font()).elidedText(name_, Qt::ElideMiddle, room)));
  }
  QSize sizeHint() const override {
    // Measures the whole name rather than the shortened text. Otherwise a name that was cut once
    // would ask for its cut width from then on, and the layout would have no reason to give it
    // more.
    return {symbolSize() + symbolSpacing + QFontMetrics(font()).horizontalAdvance(name_) + 1,
            HoverButton::sizeHint().height()};
  }
  QSize minimumSizeHint() const override {
    // The least useful width is the symbol with an ellipsis beside it, so a long file name cannot
    // force the bubble to grow wider.
    return {symbolSize() + symbolSpacing + QFontMetrics(font()).horizontalAdvance(QStringLiteral("\u2026")) + 1,
            HoverButton::minimumSizeHint().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    HoverButton::resizeEvent(event);
    refit();
  }
  void changeEvent(QEvent* event) override {
    HoverButton::changeEvent(event);
    // A new font changes how many characters fit although the width stays the same, so no resize
    // event would bring the text up to date.
    if (event->type() == QEvent::FontChange) refit();
  }

 private:
  QString name_;
};

// A header button in the desktop's plain hover look: no frame, its glyph in
// the control grey, white or black under the pointer.
template <typename Button = HoverButton>
Button* headerButton(QWidget* parent, const QString& objectName, const QString& help) {
  return helpedButton(new Button(QString(), parent), objectName, help);
}
}  // namespace

namespace {
// Empty until registerModuleCreatorDraftView is called. rebuildMessages tests for that and shows
// no draft card without a maker. Being local to a function, the maker is constructed at its first
// use, whichever source file asks first.
ModuleCreatorDraftViewMaker& installedDraftView() {
  static ModuleCreatorDraftViewMaker maker;
  return maker;
}
}  // namespace

void registerModuleCreatorDraftView(ModuleCreatorDraftViewMaker maker) { installedDraftView() = std::move(maker); }

// The dictation, creator and voice models are cast from the app model's interfaces. A missing
// object or a failed cast gives null, which stands for a feature this view does without. The
// widgets have to exist before applyAppearance runs at the end, because the update methods it
// calls use most of them without a null test.
DesktopAIChatModuleView::DesktopAIChatModuleView(AppModel& model, AIChatSessionModel* session,
                                                 AIChatViewPlacement placement, QWidget* parent)
    : QWidget(parent),
      model_(model),
      session_(session),
      dictation_(dynamic_cast<AIChatDictationModel*>(model.aiChatDictation())),
      creator_(dynamic_cast<ModuleCreatorModel*>(model.moduleCreator())),
      voice_(dynamic_cast<XAIRealtimeVoiceModel*>(model.xAIRealtimeVoice())),
      placement_(placement) {
  setObjectName(QStringLiteral("moduleView.aiChat"));
  setAccessibleName(isMenuComposer() ? tr("AI Chat") : tr("AI Chat desktop module"));
  auto* layout = new QVBoxLayout(this);
  if (showsOnlyControls()) {
    layout->setContentsMargins(0, 0, 0, 0);
  } else {
    layout->setContentsMargins(10, titleRowHeight, 10, isDetached() ? 0 : 10);
  }
  layout->setSpacing(8);
  buildHeader(layout);

  conversationArea_ = new QWidget(this);
  conversationArea_->setObjectName(QStringLiteral("aiChatConversationArea"));
  auto* area = new QVBoxLayout(conversationArea_);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(8);
  scroll_ = new QScrollArea(conversationArea_);
  scroll_->setObjectName(QStringLiteral("aiChatMessageList"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textLayouts_ = new AIChatTextLayoutCache(this);
  attachmentFiles_ = new AIChatAttachmentFiles(this);
  // A lookup has found something new about an attachment. The raised counter is part of the key of
  // rows with attachments, so the rebuild makes those rows again and keeps the rows that hold text
  // alone.
  connect(attachmentFiles_, &AIChatAttachmentFiles::changed, this, [this] {
    ++thumbnailGeneration_;
    rebuildMessages();
  });
  // Rows that grow once they are laid out (a long text, an image), above the
  // latest message or in it, keep that message in view while the list
  // follows it; a scroll of the user's own ends the following.
  QScrollBar* bar = scroll_->verticalScrollBar();
  // scrollToLatest can change the range itself when it resizes the list. The flag keeps that
  // change from calling it a second time from within.
  connect(bar, &QScrollBar::rangeChanged, this, [this] {
    if (followsLatest_ && !scrollingToLatest_) scrollToLatest();
  });
  // Scrolls made by scrollToLatest are left out, because they may rightly stop short of the
  // maximum, for instance when the draft card stands below the last message. Counted as the user's
  // own, such a scroll would end the following.
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (!scrollingToLatest_) followsLatest_ = value >= bar->maximum();
  });
  list_ = new QWidget(scroll_);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 3, 0, 3);
  listLayout_->setSpacing(8);
  scroll_->setWidget(list_);
  makeSeeThrough(*scroll_);
  area->addWidget(scroll_, 1);
  errorRow_ = new QWidget(conversationArea_);
  auto* errorLine = new QHBoxLayout(errorRow_);
  errorLine->setContentsMargins(0, 0, 0, 0);
  errorLine->setSpacing(5);
  errorIcon_ = new QLabel(errorRow_);
  errorLabel_ = namedPlainLabel(errorRow_, QStringLiteral("aiChatError"));
  // Its lines are laid out to its width: the row never widens for them.
  errorLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorLine->addWidget(errorIcon_, 0, Qt::AlignTop);
  errorLine->addWidget(errorLabel_, 1);
  area->addWidget(errorRow_);
  composerBar_ = buildComposerBar();
  statusRow_ = buildStatusRow();
  dictationRow_ = buildDictationRow();
  voiceRow_ = buildVoiceStatusRow();
  if (showsOnlyControls()) {
    // The controls alone: no header, conversation or error line; the status
    // rows follow the menu's controls, the card's conversation shows them
    // above the pinned strip.
    findChild<QWidget*>(QStringLiteral("aiChatHeader"))->hide();
    // Hidden but still built and laid out: shared code such as applyAppearance sets fonts and
    // colours on the widgets inside it in every placement.
    conversationArea_->hide();
    layout->addWidget(conversationArea_);
    layout->addWidget(composerBar_);
    layout->addWidget(statusRow_);
    layout->addWidget(dictationRow_);
    layout->addWidget(voiceRow_);
  } else {
    area->addWidget(voiceRow_);
    area->addWidget(dictationRow_);
    layout->addWidget(conversationArea_, 1);
    // While a voice session runs the voice panel stands in for the
    // conversation, below it; it is made with the first session.
    layout->addWidget(composerBar_);
    layout->addWidget(statusRow_);
  }

  // Only the card in the dashboard stack takes its height from the model. In the other placements
  // resizeHandle_ stays null, and applyStackHeight returns without doing anything.
  if (placement_ == AIChatViewPlacement::dashboardStack) {
    resizeHandle_ = new AIChatStackResizeHandle(model_, this);
    layout->addWidget(resizeHandle_);
    connect(&model_, &AppModel::aiChatStackHeightChanged, this, &DesktopAIChatModuleView::applyStackHeight);
    connect(&model_, &AppModel::pinsAIChatInputToStackBottomChanged, this, [this] {
      applyStackHeight();
      updateComposer();
    });
    applyStackHeight();
  }

  // The loop deduces one type for the braced list, so the signals in one list must share their
  // signature. A signal with a different parameter needs a connect of its own.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged}) {
    connect(&model_, signal, this, &DesktopAIChatModuleView::applyAppearance);
  }
  for (auto signal : {&AppModel::aiProviderChanged, &AppModel::configuredAIProvidersChanged,
                      &AppModel::usesPersonalAIKeysChanged}) {
    // The list is rebuilt as well as the controls, since its empty state says whether there is an
    // AI connection and asks for a key when there is none.
    connect(&model_, signal, this, [this] {
      updateComposer();
      updateStatusRow();
      rebuildMessages();
    });
  }
  // The reasoning level and the model (its context window) the row names.
  for (auto signal : {&AppModel::openAIReasoningLevelChanged, &AppModel::anthropicReasoningLevelChanged,
                      &AppModel::xAIReasoningLevelChanged, &AppModel::tessarineOpenAIReasoningLevelChanged,
                      &AppModel::tessarineAnthropicReasoningLevelChanged, &AppModel::tessarineXAIReasoningLevelChanged,
                      &AppModel::openAIModelChanged, &AppModel::anthropicModelChanged, &AppModel::xAIModelChanged}) {
    connect(&model_, signal, this, &DesktopAIChatModuleView::updateStatusRow);
  }
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopAIChatModuleView::applyStackHeight);
  // The card and the panel both hear this. The one that comes into use scrolls to the end and may
  // take over the beta notice; the other one puts its notice away.
  connect(&model_, &AppModel::aiChatIsDetachedChanged, this, [this] {
    updateHeader();
    followConversation();
    updateBetaWarning();
  });
  // Without a session the view still stands, but its text field is not editable and
  // canSubmitComposer refuses to send.
  if (session_) {
    connect(session_, &AIChatSessionModel::messagesChanged, this, [this] {
      rebuildMessages();
      updateHeader();
      updateStatusRow();
    });
    for (auto signal : {&AIChatSessionModel::isSendingChanged, &AIChatSessionModel::isLoadingHistoryChanged}) {
      connect(session_, signal, this, [this] {
        rebuildMessages();
        updateHeader();
        updateComposer();
      });
    }
    // This also runs for the user's own typing: the field writes to the draft, and the draft's
    // signal comes back here. That is how text from dictation, or from another view of the same
    // session, reaches the field and the counter.
    connect(session_, &AIChatSessionModel::draftChanged, this, [this] {
      updateComposer();
      updateStatusRow();
    });
    connect(session_, &AIChatSessionModel::errorMessageChanged, this, &DesktopAIChatModuleView::updateError);
    connect(session_, &AIChatSessionModel::activeConversationIDChanged, this, &DesktopAIChatModuleView::followConversation);
    for (auto signal : {&AIChatSessionModel::contextUsageChanged, &AIChatSessionModel::compactedSummaryChanged}) {
      connect(session_, signal, this, &DesktopAIChatModuleView::updateStatusRow);
    }
  }
  if (dictation_) {
    for (auto signal : {&AIChatDictationModel::phaseChanged, &AIChatDictationModel::errorMessageChanged,
                        &AIChatDictationModel::permissionNeedsSettingsChanged}) {
      connect(dictation_, signal, this, [this] {
        updateHeader();
        updateComposer();
        updateDictationRow();
      });
    }
  }
  connectCreator();
  connectVoice();
  // The first fill. No signal has fired yet, so the rows are still blank; applyAppearance sets the
  // fonts and colours and then calls the update methods, which need values it stores, such as the
  // accent kept on the send button.
  applyAppearance();
  updateBetaWarning();
}

void DesktopAIChatModuleView::connectCreator() {
  if (!creator_) return;
  // The mode switches the list, the composer's text and the status row.
  connect(creator_, &ModuleCreatorModel::isCreatorModeChanged, this, [this] {
    rebuildMessages();
    updateHeader();
    updateComposer();
    updateStatusRow();
    updateError();
  });
  connect(creator_, &ModuleCreatorModel::promptChanged, this, [this] {
    updateComposer();
    updateStatusRow();
  });
  connect(creator_, &ModuleCreatorModel::messagesChanged, this, &DesktopAIChatModuleView::rebuildMessages);
  // Generation adds the thinking row to the list, locks the text field and turns the send button
  // into a stop button.
  connect(creator_, &ModuleCreatorModel::isGeneratingChanged, this, [this] {
    rebuildMessages();
    updateComposer();
  });
  // These decide whether a description can be sent and whether the mode button is usable, both of
  // which updateComposer works out anew.
  for (auto signal : {&ModuleCreatorModel::isBusyChanged, &ModuleCreatorModel::loadedChanged,
                      &ModuleCreatorModel::loadFailedChanged, &ModuleCreatorModel::isSafeModeChanged}) {
    connect(creator_, signal, this, &DesktopAIChatModuleView::updateComposer);
  }
  connect(creator_, &ModuleCreatorModel::showsBetaWarningChanged, this, &DesktopAIChatModuleView::updateBetaWarning);
}

void DesktopAIChatModuleView::buildHeader(QVBoxLayout* layout) {
  auto* header = new QWidget(this);
  header_ = header;
  header->setObjectName(QStringLiteral("aiChatHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(headerWideSpacing);
  betaLabel_ = namedPlainLabel(header, QStringLiteral("aiChatBetaLabel"));
  betaLabel_->setText(tr("BETA"));
  historyButton_ = headerButton<ChatHistoryButton>(header, QStringLiteral("aiChatHistoryButton"),
                                                   tr("Conversation History and AI Workspace"));
  connect(historyButton_, &QAbstractButton::clicked, this, &DesktopAIChatModuleView::showConversationMenu);
  deleteButton_ = headerButton(header, QStringLiteral("aiChatDeleteButton"), tr("Delete Current Conversation"));
  deleteButton_->setLeadingSymbol(QStringLiteral("trash"));
  deleteButton_->setCentersContent(true);
  connect(deleteButton_, &QAbstractButton::clicked, this, [this] {
    if (session_) session_->deleteActiveConversation();
  });
  row->addWidget(betaLabel_);
  row->addWidget(historyButton_);
  row->addWidget(deleteButton_);
  row->addStretch(1);
  // The detached panel gets no such button, so detachButton_ stays null there, which
  // applyAppearance tests for.
  if (!isDetached()) {
    detachButton_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                          tr("Detach and move chat"), ink(0.56), usesLightInk(),
                                          [this] {
                                            // Read at the click and not when the button is built,
                                            // because the chat may have been detached or docked in
                                            // the meantime.
                                            if (model_.aiChatIsDetached()) {
                                              model_.collapseModule(DesktopModule::aiChat);
                                            } else {
                                              model_.expandModule(DesktopModule::aiChat, false);
                                            }
                                          },
                                          header);
    detachButton_->setObjectName(QStringLiteral("aiChatDetachButton"));
    detachButton_->setFixedSize(18, 18);
    row->addWidget(detachButton_);
  }
  layout->addWidget(header);
  // On a card and in the detached panel the buttons follow the module's
  // name in its title row: one row, not a second one under it.
  if (!showsOnlyControls()) {
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setModuleTitleAccessory(this, header);
  }
}

QWidget* DesktopAIChatModuleView::buildComposerBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("aiChatComposerBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  // In the menu composer modeToggle_ stays null, and updateModeToggle returns early on that.
  if (!isMenuComposer()) {
    modeToggle_ = symbolButton<DesktopPaintedButton>(bar, QStringLiteral("moduleCreator.modeToggle"),
                                                     tr("Switch to Module Creator"));
    modeToggle_->setFixedSize(28, 28);
    markGivesAccessibleValue(*modeToggle_);
    modeToggle_->setIconSize(QSize(20, 20));
    connect(modeToggle_, &QToolButton::clicked, this, &DesktopAIChatModuleView::toggleComposerMode);
    row->addWidget(modeToggle_, 0, Qt::AlignBottom);
  }
  fieldBox_ = new QWidget(bar);
  fieldBox_->setObjectName(QStringLiteral("aiChatFieldBox"));
  auto* field = new QHBoxLayout(fieldBox_);
  field->setContentsMargins(10, 8, 10, 8);
  composer_ = new PersistentAIChatComposer(fieldBox_);
  composer_->setPlaceholder(tr("Message"));
  composer_->setMaximumLines(isDetached() ? 6 : 4);
  composer_->onTextChange = [this](const QString& text) { setComposerText(text); };
  // The task is not awaited: the coroutine goes on by itself after its first wait and tests then
  // whether this view still exists.
  composer_->onSubmit = [this] { [[maybe_unused]] auto submitting = submitComposer(); };
  field->setSpacing(5);
  field->addWidget(composer_);
  dictationButton_ = composerButton(fieldBox_, QStringLiteral("aiChatDictationButton"), QString());
  // The symbol stands in the whole frame; both grow with the text size.
  dictationButton_->setContentPadding(0, 0);
  dictationButton_->setSymbolWeight(QFont::DemiBold);
  dictationButton_->setVisible(dictation_ != nullptr);
  connect(dictationButton_, &QAbstractButton::clicked, this, &DesktopAIChatModuleView::toggleDictation);
  new TourAnchor(DesktopTourStep::voice, *dictationButton_);
  dictationSpinner_ = new QTimer(this);
  // The step counter wraps after 12 steps of 80 ms, so it comes round in 960 ms.
  dictationSpinner_->setInterval(80);
  // One clock turns the arcs of both buttons while either prepares.
  connect(dictationSpinner_, &QTimer::timeout, this, [this] {
    spinnerStep_ = (spinnerStep_ + 1) % 12;
    const bool dictationPrepares = dictation_ && dictationButtonLook(dictation_->phase(), true).showsProgress;
    // The clock stops itself once neither button has something to show. The two updates below
    // still run this one time, which replaces the last arc with a plain symbol.
    // updateDictationButton starts the clock again when dictation next needs it.
    if (!dictationPrepares && !previewVoiceRequestInProgress_) dictationSpinner_->stop();
    updateDictationButton();
    updateVoiceButton();
  });
  field->addWidget(dictationButton_, 0, Qt::AlignBottom);
  row->addWidget(fieldBox_, 1, Qt::AlignBottom);
  voiceButton_ = composerButton(bar, QStringLiteral("aiChatVoiceButton"), tr("Start realtime voice"));
  voiceButton_->setContentPadding(0, 0);
  connect(voiceButton_, &QAbstractButton::clicked, this, &DesktopAIChatModuleView::toggleRealtimeVoice);
  row->addWidget(voiceButton_, 0, Qt::AlignBottom);
  sendButton_ = composerButton(bar, QStringLiteral("aiChatSendButton"), tr("Send Message"));
  connect(sendButton_, &QAbstractButton::clicked, this, &DesktopAIChatModuleView::sendOrCancel);
  row->addWidget(sendButton_, 0, Qt::AlignBottom);
  return bar;
}

// Creates the items once, in their order from left to right. Which of them are visible depends on
// creator mode, voice and the service in use, and updateStatusItems decides that later. The
// stretch before the usage label pushes it to the right edge.
QWidget* DesktopAIChatModuleView::buildStatusRow() {
  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("aiChatStatusRow"));
  auto* items = new QHBoxLayout(status);
  items->setContentsMargins(2, 0, 2, 0);
  items->setSpacing(5);
  creatorLabel_ = namedPlainLabel(status, QStringLiteral("aiChatCreatorStatus"));
  creatorLabel_->setText(tr("Module Creator"));
  creatorLimitLabel_ = namedPlainLabel(status, QStringLiteral("aiChatCreatorLimit"));
  creatorLimitLabel_->setText(tr("4,000 byte limit"));
  counterLabel_ = namedPlainLabel(status, QStringLiteral("aiChatCharacterCounter"));
  // The dots are items of their own, the row's spacing from the texts
  // beside them, and never shortened with those texts.
  counterSeparator_ = namedPlainLabel(status, QStringLiteral("aiChatCounterSeparator"));
  assistantLabel_ = namedPlainLabel(status, QStringLiteral("aiChatAssistantLabel"));
  assistantSeparator_ = namedPlainLabel(status, QStringLiteral("aiChatAssistantSeparator"));
  for (QLabel* dot : {counterSeparator_, assistantSeparator_}) dot->setText(QStringLiteral("\u00B7"));
  reasoningLabel_ = namedPlainLabel(status, QStringLiteral("aiChatReasoningLabel"));
  capabilityIcon_ = namedPlainLabel(status, QStringLiteral("aiChatCapabilityIcon"));
  usageLabel_ = namedPlainLabel(status, QStringLiteral("aiChatContextUsage"));
  items->addWidget(creatorLabel_);
  items->addWidget(creatorLimitLabel_);
  items->addWidget(counterLabel_);
  items->addWidget(counterSeparator_);
  items->addWidget(assistantLabel_);
  items->addWidget(assistantSeparator_);
  items->addWidget(reasoningLabel_);
  items->addWidget(capabilityIcon_);
  items->addStretch(1);
  items->addWidget(usageLabel_);
  return status;
}

QWidget* DesktopAIChatModuleView::buildDictationRow() {
  auto* rowWidget = new QWidget(this);
  rowWidget->setObjectName(QStringLiteral("aiChatDictationStatusRow"));
  auto* items = new QHBoxLayout(rowWidget);
  items->setContentsMargins(2, 0, 2, 0);
  items->setSpacing(6);
  dictationDot_ = new QLabel(rowWidget);
  dictationDot_->setObjectName(QStringLiteral("aiChatDictationDot"));
  dictationDot_->setFixedSize(6, 6);
  dictationStatus_ = namedPlainLabel(rowWidget, QStringLiteral("aiChatDictationStatus"));
  // The status text must not widen the row, whatever its length. The label takes the width it is
  // given, and elideDictationStatus cuts the text to that.
  dictationStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  dictationSettingsButton_ = new QToolButton(rowWidget);
  dictationSettingsButton_->setObjectName(QStringLiteral("aiChatDictationSettingsButton"));
  dictationSettingsButton_->setText(tr("Open Privacy Settings"));
  dictationSettingsButton_->setAutoRaise(true);
  dictationSettingsButton_->setCursor(Qt::PointingHandCursor);
  connect(dictationSettingsButton_, &QToolButton::clicked, this, [this] {
    if (dictation_) dictation_->openPrivacySettings();
  });
  // A plain button: the cross alone, no panel under the pointer.
  dictationDismissButton_ = symbolButton<DesktopPaintedButton>(
      rowWidget, QStringLiteral("aiChatDictationDismissButton"), tr("Dismiss dictation error"));
  connect(dictationDismissButton_, &QToolButton::clicked, this, [this] {
    if (dictation_) dictation_->dismissFailure();
  });
  items->addWidget(dictationDot_, 0, Qt::AlignVCenter);
  items->addWidget(dictationStatus_, 1);
  items->addWidget(dictationSettingsButton_);
  items->addWidget(dictationDismissButton_);
  items->addStretch(0);
  return rowWidget;
}

// Gathers the inputs for the rule that decides whether the microphone button is usable. The update
// of the button and the click handler both ask here, so a click that arrives after the state
// changed is refused.
bool DesktopAIChatModuleView::canUseDictation() const {
  if (!dictation_ || !session_) return false;
  AIChatDictationUse use;
  use.hasAIConnection = hasAIConnection();
  use.isLoadingHistory = session_->isLoadingHistory();
  use.isSending = session_->isSending();
  use.isVoiceActive = isRealtimeVoiceActive();
  use.phase = dictation_->phase();
  // The qualified name reaches the free function. Unqualified, it would find this method, which
  // takes no argument.
  return Orvanta::canUseDictation(use);
}

void DesktopAIChatModuleView::toggleDictation() {
  if (!canUseDictation()) return;
  // A click while listening ends the dictation and starts nothing new. A click after a failure
  // clears that failure first and then goes on to a fresh start.
  if (dictation_->phase() == AIChatDictationModel::Phase::listening) {
    dictation_->finish();
    return;
  }
  if (dictation_->phase() == AIChatDictationModel::Phase::failed) dictation_->dismissFailure();
  if (revealConversation) revealConversation();
  // The draft as it stood before dictation. Transcripts are combined with this base and not with
  // the current draft, so a longer transcript takes the place of the shorter one before it instead
  // of being added behind it.
  const QString base = session_->draft();
  // The dictation model can outlive this view. Its callbacks hold a QPointer and do nothing once
  // the view is gone.
  QPointer<DesktopAIChatModuleView> view(this);
  dictation_->start(
      [view, base](const QString& transcript) {
        if (view) view->applyDictationTranscript(transcript, base);
      },
      [view, base](const QString& transcript) {
        if (view) view->completeDictation(transcript, base);
      });
}

void DesktopAIChatModuleView::applyDictationTranscript(const QString& transcript, const QString& base) {
  if (session_) session_->setDraft(AIChatDictationModel::draft(base, transcript));
}

void DesktopAIChatModuleView::completeDictation(const QString& transcript, const QString& base) {
  applyDictationTranscript(transcript, base);
  // A finished transcript is sent without another key press. submitComposer applies its usual
  // checks, so a blank draft or one over the limit stays in the field.
  [[maybe_unused]] auto submitting = submitComposer();
}

void DesktopAIChatModuleView::updateDictationButton() {
  if (!dictation_) return;
  const bool enabled = canUseDictation();
  const auto look = dictationButtonLook(dictation_->phase(), enabled);
  dictationButton_->setEnabled(enabled);
  dictationButton_->setToolTip(look.help);
  dictationButton_->setAccessibleName(look.help);
  // The neutral look keeps this grey; the other tones replace it below.
  QColor tone = ink(0.5);
  switch (look.tone) {
    case AIChatDictationTone::listening: tone = withAlpha(QColor(255, 59, 48), 0.86); break;
    case AIChatDictationTone::failed: tone = withAlpha(QColor(255, 149, 0), 0.82); break;
    case AIChatDictationTone::disabled: tone = ink(0.25); break;
    case AIChatDictationTone::neutral: break;
  }
  const double fontScale = scale(model_.appFontSize());
  const int side = scaledSymbolSide(15, fontScale);
  const int frame = scaledSymbolSide(18, fontScale);
  dictationButton_->setFixedSize(frame, frame);
  dictationButton_->setLightInk(usesLightInk());
  if (!look.showsProgress) {
    dictationButton_->showSymbol(look.symbol, tone, side);
    return;
  }
  // Started at the place where the arc is shown. The clock's handler calls this method again at
  // each step, which draws the next picture until the phase changes.
  if (!dictationSpinner_->isActive()) dictationSpinner_->start();
  dictationButton_->showProgress(spinnerPicture(side), side);
}

void DesktopAIChatModuleView::updateDictationRow() {
  // The pinned strip leaves the row to the card's conversation area.
  const bool shown = dictation_ && dictation_->phase() != AIChatDictationModel::Phase::idle &&
                     placement_ != AIChatViewPlacement::pinnedControls;
  dictationRow_->setVisible(shown);
  if (!shown) return;
  const bool failed = dictation_->phase() == AIChatDictationModel::Phase::failed;
  const QColor red(255, 59, 48);
  const QColor tone = failed ? withAlpha(red, 0.82) : ink(0.52);
  const QFont rowFont = scaledFont(10, model_.appFontSize(), QFont::Medium);
  dictationStatus_->setFont(rowFont);
  dictationSettingsButton_->setFont(rowFont);
  setInkColour(*dictationStatus_, sheetRgbaColour(tone));
  paintRoundedBackground(*dictationDot_, sheetRgbaColour(failed ? red : withAlpha(red, 0.78)), 3);
  dictationSettingsButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                                              .arg(colourCSS(ink(0.7))));
  dictationSettingsButton_->setVisible(dictation_->permissionNeedsSettings());
  dictationDismissButton_->setVisible(failed);
  // The cross is as large as the status beside it.
  dictationDismissButton_->setFont(rowFont);
  showTextSizedSymbol(*dictationDismissButton_, QStringLiteral("xmark"), {QPalette::ButtonText, red});
  // Fitted twice: now, with the width the label has, and again once the event loop has run the
  // layout, because a row that was hidden a moment ago does not have its final width yet.
  elideDictationStatus();
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideDictationStatus);
}

void DesktopAIChatModuleView::elideDictationStatus() {
  if (!dictation_ || !dictationRow_->isVisibleTo(this)) return;
  const QString status = dictation_->statusLabel();
  dictationStatus_->setToolTip(status);
  showLineLimited(*dictationStatus_, status, isDetached() ? 2 : 1, 40);
}

void DesktopAIChatModuleView::showLineLimited(QLabel& label, const QString& text, int lines, int minimumWidth) {
  // Laid out here, so the label itself never wraps.
  label.setWordWrap(false);
  // The minimum stands in for a label that has not been laid out: at width 0 the text is fitted to
  // 40 pixels when minimumWidth is 40, and fitted again later at the real width.
  label.setText(lineLimitedText(text, label.font(), std::max(label.width(), minimumWidth), lines).join(u'\n'));
  // With a line spacing of 15, two lines allow a height of 32.
  label.setMaximumHeight(QFontMetrics(label.font()).lineSpacing() * lines + 2);
}

bool DesktopAIChatModuleView::usesLightInk() const {
  // The menu composer follows the popover's own scheme, not the wallpaper's.
  return isMenuComposer() ? palette().color(QPalette::Window).lightness() < 128 : model_.usesDarkDesktopAppearance();
}

// Light ink belongs to a dark background, so the answer of usesLightInk doubles as the palette's
// dark flag. The opacity sets how strongly a text or symbol stands out.
QColor DesktopAIChatModuleView::ink(double opacity) const {
  return withAlpha(DesktopDashboardPalette::forDarkAppearance(usesLightInk()).ink, opacity);
}

bool DesktopAIChatModuleView::usesHostedService() const { return !model_.usesPersonalAIKey(model_.aiProvider()); }

QString DesktopAIChatModuleView::modelIDInUse() const {
  return usesHostedService() ? QString::fromLatin1(aiChatHostedModel) : model_.selectedAIModel();
}

bool DesktopAIChatModuleView::hasAIConnection() const { return model_.effectiveAIProvider().has_value(); }

// This asks about the card whose controls are pinned elsewhere. The pinned strip has a placement
// of its own and gets false here.
bool DesktopAIChatModuleView::pinsControls() const {
  return placement_ == AIChatViewPlacement::dashboardStack && model_.pinsAIChatInputToStackBottom();
}

// The menu composer stays a chat composer even while the shared creator is in creator mode. A true
// answer also proves that creator_ is not null; the callers rely on that and use it without a test
// of their own.
bool DesktopAIChatModuleView::showsCreatorContent() const {
  return !isMenuComposer() && creator_ && creator_->isCreatorMode();
}

bool DesktopAIChatModuleView::isCreatorGenerating() const { return showsCreatorContent() && creator_->isGenerating(); }

QList<AIChatMessage> DesktopAIChatModuleView::visibleMessages() const {
  if (showsCreatorContent()) return creator_->messages();
  QList<AIChatMessage> messages = session_ ? session_->messages() : QList<AIChatMessage>{};
  // Works on the copy, so the session's own list keeps these messages. They still count in the
  // context usage, which is worked out from the session's list and not from this one.
  messages.removeIf([](const AIChatMessage& message) { return message.modelOnly; });
  return messages;
}

// Reading here and writing in setComposerText choose the owner of the text by the same test. The
// chat draft and the creator's description are separate texts, so a switch of mode changes what
// the field shows without losing the other one.
QString DesktopAIChatModuleView::composerText() const {
  if (showsCreatorContent()) return creator_->prompt();
  return session_ ? session_->draft() : QString();
}

void DesktopAIChatModuleView::setComposerText(const QString& text) {
  if (showsCreatorContent()) {
    creator_->setPrompt(text);
  } else if (session_) {
    session_->setDraft(text);
  }
}

bool DesktopAIChatModuleView::canSubmitComposer() const {
  // While submitComposer waits for the connection, readingConnection_ refuses a second send, so
  // pressing Return twice does not send the same draft twice.
  if (!session_ || readingConnection_) return false;
  AIChatComposerState state;
  state.draft = composerText();
  state.modelID = modelIDInUse();
  state.hasAIConnection = hasAIConnection();
  state.isCreatorMode = showsCreatorContent();
  // Without a module creator no text switches modes.
  if (creator_) {
    state.modeCommand = modeCommand(state.draft);
    state.isCreatorBusy = creator_->isBusy();
    state.isCreatorAvailable = creator_->isAvailable();
  }
  state.isLoadingHistory = session_->isLoadingHistory();
  state.isSending = session_->isSending();
  state.isVoiceActive = isRealtimeVoiceActive();
  state.isDictationActive = dictation_ && dictation_->isActive();
  return Orvanta::canSubmitComposer(state);
}

// Leaving creator mode is allowed at any time. Entering it needs an idle creator and a chat that
// is neither sending, nor in a voice session, nor taking dictation.
bool DesktopAIChatModuleView::canToggleComposerMode() const {
  if (!creator_ || isMenuComposer()) return false;
  if (creator_->isCreatorMode()) return true;
  return !creator_->isBusy() && !(session_ && session_->isSending()) && !isRealtimeVoiceActive() &&
         !(dictation_ && dictation_->isActive());
}

void DesktopAIChatModuleView::toggleComposerMode() {
  if (!canToggleComposerMode()) return;
  if (creator_->isCreatorMode()) {
    creator_->leaveCreatorMode();
  } else if (auto* shown = presentedBetaWarning().data(); shown && creator_->showsBetaWarning()) {
    // Asked already: the notice comes forward.
    shown->raise();
    shown->activateWindow();
    return;
  } else {
    // Noted before the request, because the request may raise the notice within the call, and
    // updateBetaWarning then reads which view asked.
    askingBetaView() = this;
    creator_->requestCreatorMode();
  }
  // The counter gives each request a new value, so two focus requests in a row can be told apart.
  composer_->setFocusRequest(++composerFocusRequest_);
}

// The send button's handler. Return calls submitComposer directly and therefore does not cancel a
// generation.
void DesktopAIChatModuleView::sendOrCancel() {
  if (isCreatorGenerating()) {
    // The requests finish by themselves once stopped.
    creator_->cancelGeneration();
    return;
  }
  [[maybe_unused]] auto submitting = submitComposer();
}

// Takes the text as a mode command first, then as a creator description, and last as a chat
// message. The first two finish at once. A chat message has to wait for the connection, so the
// state it was checked against can change before it is sent.
QCoro::Task<void> DesktopAIChatModuleView::submitComposer() {
  if (!canSubmitComposer()) co_return;
  if (revealConversation) revealConversation();
  if (creator_) {
    if (const auto command = modeCommand(composerText())) {
      // Cleared before the mode changes. The text's owner depends on the mode, so clearing it
      // after the switch would empty the other text and leave the command standing in the first
      // one.
      setComposerText(QString());
      if (*command == ModuleCreatorModeRequest::chat) {
        creator_->leaveCreatorMode();
      } else {
        askingBetaView() = this;
        creator_->requestCreatorMode();
      }
      composer_->setFocusRequest(++composerFocusRequest_);
      co_return;
    }
    if (showsCreatorContent()) {
      creator_->submitPrompt();
      composer_->setFocusRequest(++composerFocusRequest_);
      co_return;
    }
  }
  // The view can be destroyed while the connection is read. No member may be touched after the
  // wait before this pointer has been tested.
  QPointer<DesktopAIChatModuleView> self(this);
  const AIProvider provider = model_.aiProvider();
  readingConnection_ = true;
  updateComposer();
  auto reading = model_.personalAIConnectionAsync(provider);
  auto connection = co_await std::move(reading);
  if (!self) co_return;
  // Must be reset before the next check, which refuses as long as it is set. The update in between
  // makes the button show the result.
  readingConnection_ = false;
  updateComposer();
  // The rules are applied again because the wait gave the user time to empty the draft, switch
  // modes or start dictation. The text that is sent is the one in the session now, not the one at
  // the key press.
  if (!canSubmitComposer() || showsCreatorContent()) co_return;
  // A read that failed differs from a read that found no personal key. The first ends here with an
  // error and keeps the draft; the second goes on to the hosted service.
  if (!connection) {
    session_->setErrorMessage(message(connection.error()));
    co_return;
  }
  // Without a personal key the hosted service answers; when it is not set up
  // either, the session says so in its error line.
  AIChatTurnRoute route;
  std::optional<QString> apiKey;
  // Keeps this value on the hosted route, whichever provider is selected. A personal connection
  // replaces it with the provider the key belongs to.
  AIProvider sendProvider = AIProvider::openAI;
  if (*connection) {
    sendProvider = (*connection)->provider;
    route.model = model_.selectedAIModel();
    route.reasoning = model_.selectedReasoningLevel();
    apiKey = (*connection)->apiKey;
  } else {
    route.model = QString::fromLatin1(aiChatHostedModel);
    route.reasoning = AIReasoningLevel::low;
  }
  // Only the time and the time zone are filled in; the other fields keep their defaults.
  AIAppDataSnapshot snapshot;
  snapshot.capturedAt = QDateTime::currentDateTime();
  snapshot.localTimeZoneIdentifier = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  // No performer given: the session uses the one module control installed.
  session_->send(sendProvider, route.model, route.reasoning, std::move(apiKey), model_.todoItems(),
                 std::move(snapshot), {});
  composer_->setFocusRequest(++composerFocusRequest_);
}

// Sets the fonts and colours that change with the theme, the text size or the scheme, then calls
// the update methods, which draw the parts that also depend on state. It is safe to repeat only in
// that order, since the updates read what is set here.
void DesktopAIChatModuleView::applyAppearance() {
  const auto& theme = model_.tessarineThemeColor();
  const QColor accent = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                         static_cast<float>(theme.blue));
  composer_->setFont(scaledFont(isDetached() ? 14 : 12, model_.appFontSize(), QFont::Normal));
  QPalette colours = composer_->palette();
  colours.setColor(QPalette::Text, ink(0.8));
  colours.setColor(QPalette::PlaceholderText, ink(0.34));
  composer_->setPalette(colours);
  paintRoundedBackground(*fieldBox_, sheetRgbaColour(ink(0.07)), 10);
  // Stored as a property so that updateComposer and updateModeToggle can read the accent back
  // without working it out from the theme again.
  sendButton_->setProperty("accent", accent);
  // The header row's glyphs at its size-11 semibold font.
  const int headerSymbol = scaledSymbolSide(11, scale(model_.appFontSize()));
  for (HoverButton* button : {historyButton_, deleteButton_}) {
    button->setLightInk(usesLightInk());
    button->setSymbolSize(headerSymbol);
    button->setSymbolWeight(QFont::DemiBold);
  }
  // The same rule for the height as in the history button beside it: a symbol of 11 gives a square
  // of 18, and one of 20 a square of 24.
  deleteButton_->setFixedSize(std::max(headerSymbol, 14) + 4, std::max(headerSymbol, 14) + 4);
  historyButton_->updateGeometry();
  // The cast holds because buildHeader creates this button as a ChatHistoryButton; the member is
  // declared with the base type.
  static_cast<ChatHistoryButton*>(historyButton_)->setChevronColor(ink(0.56));
  if (detachButton_) {
    detachButton_->update(detachButton_->systemName(), detachButton_->toolTip(), ink(0.56), usesLightInk());
  }
  betaLabel_->setFont(scaledFont(9, model_.appFontSize(), QFont::DemiBold));
  setInkColour(*betaLabel_, sheetRgbaColour(ink(0.56)));
  const QFont statusFont = scaledFont(9, model_.appFontSize(), QFont::Medium);
  for (QLabel* label : {creatorLabel_, creatorLimitLabel_, counterLabel_, counterSeparator_, assistantLabel_,
                        assistantSeparator_, reasoningLabel_, usageLabel_}) {
    label->setFont(statusFont);
  }
  const QFont errorFont = scaledFont(11, model_.appFontSize(), QFont::Normal);
  errorLabel_->setFont(errorFont);
  const QColor errorRed = withAlpha(QColor(255, 59, 48), 0.82);
  setInkColour(*errorLabel_, sheetRgbaColour(errorRed));
  const int iconSide = QFontMetrics(errorFont).height();
  errorIcon_->setPixmap(
      symbolIcon(QStringLiteral("exclamationmark.triangle"), errorRed, iconSide).pixmap(iconSide, iconSide));
  makeThinScrollBar(*scroll_->verticalScrollBar(), sheetRgbaColour(ink(0.25)), 6, 24);
  if (resizeHandle_) resizeHandle_->update();
  // The counter is part of each message row's key. Fonts and colours are fixed when a row is made,
  // so raising it first makes the rebuild replace the rows instead of keeping them in the old
  // look.
  ++appearanceGeneration_;
  rebuildMessages();
  updateHeader();
  updateComposer();
  updateStatusRow();
  updateError();
  updateDictationRow();
  updateVoiceRow();
}

void DesktopAIChatModuleView::applyStackHeight() {
  if (placement_ != AIChatViewPlacement::dashboardStack) return;
  // The pinned strip takes 64 points of the stack unless voice runs.
  const double pinnedRoom = pinsControls() && !isRealtimeVoiceActive() ? pinnedControlsRoom : 0;
  // A stored height of 400 with the controls pinned leaves 336. At a text scale of 1.25 that
  // becomes 420, because the room for the strip is taken off before scaling.
  setFixedHeight(static_cast<int>(
      std::ceil((model_.aiChatStackHeight() - pinnedRoom) * scale(model_.appFontSize()))));
}

void DesktopAIChatModuleView::updateHeader() {
  // A missing session counts as busy too, which disables both buttons, since neither would have a
  // conversation to act on.
  const bool busy = !session_ || session_->isLoadingHistory() || session_->isSending() ||
                    isRealtimeVoiceActive() || (dictation_ && dictation_->isActive());
  // Creator mode shows its mark in place of the conversation's buttons.
  const bool creatorMode = creator_ && creator_->isCreatorMode();
  betaLabel_->setVisible(creatorMode);
  historyButton_->setVisible(!creatorMode);
  historyButton_->setEnabled(!busy);
  deleteButton_->setEnabled(!busy);
  deleteButton_->setVisible(!creatorMode && session_ && !session_->messages().isEmpty());
  // Showing or hiding a button changes the width the row needs, so the spacing is chosen again.
  fitHeader();
}

void DesktopAIChatModuleView::fitHeader() {
  auto* row = static_cast<QHBoxLayout*>(header_->layout());
  // Measured at the wide spacing: the narrow one only when that overflows.
  row->setSpacing(headerWideSpacing);
  // The layout keeps its last measurement. Without this call the next line could return the width
  // for the narrow spacing from the run before.
  row->invalidate();
  const int wide = row->minimumSize().width();
  // If the row needs 62 pixels and the header has 60, the gaps go from 7 to 4. A header that is
  // not laid out yet has no width to compare with and keeps the wide gaps.
  row->setSpacing(header_->width() > 0 && wide > header_->width() ? headerNarrowSpacing : headerWideSpacing);
}

// Brings the field, the buttons and the voice panel in line with the models. It is connected to
// many signals and may run several times for one action, so it reads the present state and assumes
// nothing about what changed.
void DesktopAIChatModuleView::updateComposer() {
  const bool voiceActive = isRealtimeVoiceActive();
  const bool creatorMode = showsCreatorContent();
  const bool generating = isCreatorGenerating();
  statusRow_->setVisible(!pinsControls());
  composer_->setEditable(session_ && hasAIConnection() && !voiceActive && !(dictation_ && dictation_->isActive()) &&
                         !generating);
  composer_->setPlaceholder(creatorMode ? tr("Describe or refine your module") : tr("Message"));
  composer_->setComposerText(composerText());
  dictationButton_->setVisible(dictation_ && !creatorMode);
  // During a generation the button has to stay enabled although nothing can be sent, because it is
  // then the way to cancel.
  const bool ready = canSubmitComposer() || generating;
  const QColor accent = sendButton_->property("accent").value<QColor>();
  sendButton_->setEnabled(ready);
  sendButton_->setLightInk(usesLightInk());
  sendButton_->showSymbol(generating ? QStringLiteral("stop.circle.fill") : QStringLiteral("arrow.up.circle.fill"),
                          ready ? withAlpha(accent, 0.82) : ink(0.25),
                          static_cast<int>(std::round(23 * scale(model_.appFontSize()))));
  sendButton_->setAccessibleName(generating ? tr("Cancel") : tr("Send Message"));
  sendButton_->setToolTip(sendButton_->accessibleName());
  updateModeToggle();
  updateDictationButton();
  updateVoiceButton();
  updateVoicePanel();
}

void DesktopAIChatModuleView::updateModeToggle() {
  if (!modeToggle_) return;
  // The toggle exists in the full views and the pinned strip, but shows only when there is a
  // creator to switch to.
  modeToggle_->setVisible(creator_ != nullptr);
  if (!creator_) return;
  const bool creatorMode = creator_->isCreatorMode();
  const QString help = creatorMode ? tr("Back to Chat") : tr("Switch to Module Creator");
  modeToggle_->setToolTip(help);
  modeToggle_->setAccessibleName(help);
  setAccessibleValue(*modeToggle_, creatorMode ? tr("Module Creator") : tr("Chat"));
  modeToggle_->setEnabled(canToggleComposerMode());
  const QColor accent = sendButton_->property("accent").value<QColor>();
  modeToggle_->setIcon(symbolIcon(QStringLiteral("moduleCreator.toggle"), creatorMode ? accent : ink(0.56), 20));
  modeToggle_->setLook(
      {.background = creatorMode ? sheetRgbaColour(withAlpha(accent, 0.12)) : QColor(Qt::transparent), .radius = 6});
}

bool DesktopAIChatModuleView::presentsAlerts() const {
  // Picks the one full view that is in use: the card while the chat is docked, the panel while it
  // is detached. For a docked chat the card compares false with false and presents; the panel
  // compares false with true and does not.
  return !showsOnlyControls() && model_.aiChatIsDetached() == isDetached();
}

// Brings this view's notice in line with the creator's request. It either puts its own box away,
// leaves one that is already open, waits for another view, or opens a new box. Calling it again
// without a change does nothing more.
void DesktopAIChatModuleView::updateBetaWarning() {
  const bool wanted = creator_ && creator_->showsBetaWarning() && presentsAlerts();
  if (!wanted) {
    // Put away here because another view presents it now (the chat expanded
    // or came back) or it was answered: closing it is no answer.
    if (betaWarning_) {
      // Disconnected before the close, because the finished handler would otherwise take the
      // closing for a refusal and dismiss a request that another view is about to show.
      QObject::disconnect(betaWarning_, nullptr, this, nullptr);
      if (presentedBetaWarning() == betaWarning_) presentedBetaWarning() = nullptr;
      betaWarning_->close();
      // It goes later; until then it must not pass for a notice on screen
      // when this view presents again within the same turn.
      betaWarning_ = nullptr;
    }
    return;
  }
  if (betaWarning_) return;
  QObject* presenter = presentedBetaWarning().data();
  // With no notice on screen, the view the user clicked in goes first, provided it can present
  // one. This view then treats it as the presenter and holds back, whichever of them heard the
  // signal first.
  if (auto* asking = qobject_cast<DesktopAIChatModuleView*>(askingBetaView().data());
      !presenter && asking && asking != this && asking->presentsAlerts())
    presenter = asking;
  // This method can run many times while the other notice is open. The unique connection keeps
  // those calls from piling up the same wait.
  if (presenter) {
    // Another view's notice: this one presents only once that one is gone
    // (queued: not while it is being destroyed).
    connect(presenter, &QObject::destroyed, this, &DesktopAIChatModuleView::updateBetaWarning,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    return;
  }
  auto* alert = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, this);
  setAlertTexts(*alert, tr("Module Creator \u2014 BETA"),
                tr("Module Creator is experimental. Review generated modules before installing. "
                   "Generation sends your description and current draft to the selected AI provider.") +
                    QLatin1Char(' ') + tr("Switching modes does not start generation."));
  alert->setObjectName(QStringLiteral("moduleCreatorBetaAlert"));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
  alert->addButton(tr("Continue to BETA"), QMessageBox::AcceptRole);
  // Closing the notice in any way answers it; Cancel (or Escape) declines.
  connect(alert, &QMessageBox::finished, this, [this, alert](int) {
    // The request may have been settled elsewhere while the box was open. There is then nothing
    // left to accept or dismiss.
    if (!creator_ || !creator_->showsBetaWarning()) return;
    if (alert->buttonRole(alert->clickedButton()) == QMessageBox::AcceptRole) {
      creator_->acceptBetaWarning();
    } else {
      creator_->dismissCreatorModeRequest();
    }
  });
  // Both pointers are set before the box opens, so an update that runs meanwhile finds it already
  // presented. The call to open returns at once, and the answer comes through the finished signal.
  betaWarning_ = alert;
  presentedBetaWarning() = alert;
  alert->open();
}

void DesktopAIChatModuleView::updateStatusRow() {
  // The items have to be settled first: fitting measures the visible ones and needs their full
  // texts.
  updateStatusItems();
  fitStatusRow();
  // A row that has just shown has its width once the layout has run.
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::fitStatusRow);
}

void DesktopAIChatModuleView::fitStatusRow() {
  if (!statusRow_->isVisibleTo(this)) return;
  // Too narrow for every item, the row shortens the assistant's name first,
  // then the reasoning level, then the counter, each down to an ellipsis,
  // so that no label is cut in the middle of its text.
  const std::array<QLabel*, 3> shortened{assistantLabel_, reasoningLabel_, counterLabel_};
  for (QLabel* label : shortened) {
    // Starts from the full texts again, so a row that became wider gets its words back, and a text
    // is not shortened from an already shortened one.
    label->setText(label->property(fullTextProperty).toString());
    label->setToolTip({});
  }
  const auto* items = statusRow_->layout();
  const QMargins margins = items->contentsMargins();
  int needed = margins.left() + margins.right();
  int shown = 0;
  // The stretch has no widget and hidden items take no room, so both are passed over.
  for (int index = 0; index < items->count(); ++index) {
    const QWidget* item = items->itemAt(index)->widget();
    if (!item || !item->isVisibleTo(statusRow_)) continue;
    needed += item->sizeHint().width();
    ++shown;
  }
  // Margins of 4, five visible items 300 wide together and four gaps of 5 make 324. In a row 300
  // wide the overflow is 24.
  int overflow = needed + items->spacing() * std::max(shown - 1, 0) - statusRow_->width();
  for (QLabel* label : shortened) {
    if (overflow <= 0) break;
    if (!label->isVisibleTo(statusRow_)) continue;
    const QString full = label->text();
    const QFontMetrics metrics(label->font());
    const int width = metrics.horizontalAdvance(full);
    // With an overflow of 24 a label 60 wide is cut to at most 36, and the next one stays whole.
    // With an overflow of 80 it is cut down to its ellipsis, and the rest is left for the next
    // label.
    const int target = std::max(width - overflow, metrics.horizontalAdvance(QStringLiteral("\u2026")));
    const QString elided = metrics.elidedText(full, Qt::ElideRight, target);
    if (elided == full) continue;
    // Takes off what the cut really gained. Whole characters are removed, so this can be a little
    // more than was needed, and the overflow may drop below 0.
    overflow -= width - metrics.horizontalAdvance(elided);
    label->setText(elided);
    label->setToolTip(full);
  }
}

// Shows one of three sets of items: the creator's label with its limit warning, the word for a
// running voice session, or the assistant with its reasoning level, capability and usage. The
// first two return early, so each has to hide what the last one shows.
void DesktopAIChatModuleView::updateStatusItems() {
  const QColor neutral = sheetRgbaColour(ink(0.36));
  const bool creatorMode = showsCreatorContent();
  creatorLabel_->setVisible(creatorMode);
  creatorLimitLabel_->setVisible(creatorMode && isCreatorPromptOverLimit(creator_->prompt()));
  setInkColour(*creatorLabel_, neutral);
  setInkColour(*creatorLimitLabel_, QColor(255, 59, 48));
  if (creatorMode) {
    for (QWidget* item : std::initializer_list<QWidget*>{counterLabel_, counterSeparator_, assistantLabel_,
                                                          assistantSeparator_, reasoningLabel_, capabilityIcon_,
                                                          usageLabel_}) {
      item->hide();
    }
    return;
  }
  // Creator mode hid this label, and chat and voice both need it, so it is shown again here.
  assistantLabel_->show();
  const auto counter = session_ ? draftCounter(session_->draft()) : std::nullopt;
  counterLabel_->setVisible(counter.has_value());
  counterSeparator_->setVisible(counter.has_value());
  if (counter) {
    setFullText(*counterLabel_, counter->text);
    const QColor tone = counter->isOverLimit ? QColor(255, 59, 48) : QColor(255, 149, 0);
    setInkColour(*counterLabel_, sheetRgbaColour(withAlpha(tone, 0.82)));
  }
  const bool voiceActive = isRealtimeVoiceActive();
  for (QLabel* label : {counterSeparator_, assistantLabel_, assistantSeparator_, reasoningLabel_})
    setInkColour(*label, neutral);
  assistantSeparator_->setVisible(!voiceActive);
  if (voiceActive) {
    setFullText(*assistantLabel_, tr("Voice"));
    reasoningLabel_->hide();
    capabilityIcon_->hide();
    usageLabel_->hide();
    return;
  }
  const bool hosted = usesHostedService();
  setFullText(*assistantLabel_, tr("Orvanta AI"));
  // The hosted service is named with the low level, which is the one submitComposer sends along
  // with it; the level selected in the settings applies to personal keys.
  setFullText(*reasoningLabel_, tr(qPrintable(title(hosted ? AIReasoningLevel::low : model_.selectedReasoningLevel()))));
  reasoningLabel_->show();
  // At the row's size-9 font, so that it grows and shrinks with the texts beside it.
  const int capabilitySide = scaledSymbolSide(9, scale(model_.appFontSize()));
  capabilityIcon_->setPixmap(symbolIcon(capabilitySymbol(hosted, model_.aiProvider()), ink(0.36), capabilitySide)
                                 .pixmap(capabilitySide, capabilitySide));
  capabilityIcon_->setToolTip(capabilitySummary(hosted, model_.aiProvider()));
  // Read out as what its tooltip says.
  capabilityIcon_->setAccessibleName(capabilityIcon_->toolTip());
  capabilityIcon_->show();
  usageLabel_->setVisible(!hosted && session_);
  // Stops here for the hosted service, whose usage label was just hidden, and without a session,
  // as the figures below are read from it.
  if (hosted || !session_) return;
  const auto usage = displayedContextUsage(session_->contextUsage(), model_.aiProvider(), model_.selectedAIModel(),
                                           session_->messages(), session_->compactedSummary());
  usageLabel_->setText(contextUsageLabel(usage));
  usageLabel_->setToolTip(contextUsageDetail(usage));
  usageLabel_->setAccessibleDescription(contextUsageDetail(usage));
  QColor tone = ink(0.36);
  switch (contextUsageTone(usage)) {
    case AIChatUsageTone::critical: tone = withAlpha(QColor(255, 59, 48), 0.82); break;
    case AIChatUsageTone::warning: tone = withAlpha(QColor(255, 149, 0), 0.82); break;
    case AIChatUsageTone::neutral: break;
  }
  setInkColour(*usageLabel_, sheetRgbaColour(tone));
}

void DesktopAIChatModuleView::updateError() {
  if (showsOnlyControls()) return;
  // The creator reports in its own conversation.
  const auto error =
      session_ && !showsCreatorContent() ? session_->errorMessage() : std::optional<QString>{};
  errorRow_->setVisible(error.has_value());
  // The tooltip holds the whole message. elideError reads it back from there, so the text can be
  // fitted again after a resize without asking the session.
  errorLabel_->setToolTip(error.value_or(QString()));
  elideError();
  // The label has its width once the row is laid out.
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideError);
}

void DesktopAIChatModuleView::elideError() {
  if (showsOnlyControls()) return;
  // At most 2 lines (3 detached), the last cut at its end.
  showLineLimited(*errorLabel_, errorLabel_->toolTip(), isDetached() ? 3 : 2, 40);
}

// Empties the layout and fills it again in order: the loading row or empty state, the messages,
// the thinking row, the draft card and a stretch. A row whose key is unchanged goes back in as it
// is; the others are built new, and the leftovers are discarded at the end.
void DesktopAIChatModuleView::rebuildMessages() {
  if (showsOnlyControls()) return;
  // Out of the tree at once; freed once the current event is done with it.
  const auto discard = [](QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
  };
  // The rows of unchanged messages are kept, so that a new message builds
  // only its own row.
  QHash<QString, QWidget*> previousRows;
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // The draft card is kept out of the pool, since it has no message key. It is put back or
    // discarded further down.
    if (QWidget* widget = item->widget(); widget && widget != draftCard_) {
      const QString key = widget->property(messageRowKeyProperty).toString();
      // Rows without a key, such as the empty state, are dropped and built again when needed. So
      // is a second row with a key that is already pooled, because the map holds one widget for
      // each key.
      if (!key.isEmpty() && !previousRows.contains(key)) {
        previousRows.insert(key, widget);
      } else {
        discard(widget);
      }
    }
    // takeAt hands the layout item over to the caller. Deleting the item leaves its widget alive,
    // whether it was pooled or is the draft card.
    delete item;
  }
  // The old thinking row has just been discarded. The pointer must not stay behind, because
  // scrollToLatest would use it as its target.
  thinkingRow_ = nullptr;
  const auto smallFont = [&](double size, QFont::Weight weight = QFont::Normal) {
    return scaledFont(size, model_.appFontSize(), weight);
  };
  // A turning arc and its text: centred while loading, leading while the
  // reply is produced.
  const auto addRow = [&](const QString& text, const QString& objectName, bool centred) {
    auto* row = new QWidget(list_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* label = namedPlainLabel(row, objectName);
    label->setText(text);
    label->setFont(smallFont(11));
    setInkColour(*label, sheetRgbaColour(ink(0.48)));
    if (centred) line->addStretch(1);
    // Measured after the label got its font, so the arc is as tall as the line of text beside it.
    line->addWidget(new AIChatProgressIndicator(ink(0.48), label->fontMetrics().height(), row));
    line->addWidget(label);
    line->addStretch(1);
    listLayout_->addWidget(row);
    return row;
  };
  const bool creatorMode = showsCreatorContent();
  const bool loading = !session_ || session_->isLoadingHistory();
  const QList<AIChatMessage> messages = visibleMessages();
  // The creator's conversation has neither a loading row nor an empty state.
  if (!creatorMode && session_ && loading) {
    addRow(tr("Loading conversations\u2026"), QStringLiteral("aiChatLoadingRow"), true);
  } else if (!creatorMode && messages.isEmpty()) {
    const bool connected = hasAIConnection() && session_;
    auto* empty = new QWidget(list_);
    empty->setObjectName(QStringLiteral("aiChatEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, isDetached() ? 105 : 35, 0, 0);
    column->setSpacing(6);
    auto* symbol = new QLabel(empty);
    symbol->setAlignment(Qt::AlignCenter);
    // The heading under it says it.
    hideFromAccessibility(*symbol);
    // At the title-3 size of the text size.
    const int symbolSide = scaledSymbolSide(20, scale(model_.appFontSize()));
    symbol->setPixmap(symbolIcon(connected ? QStringLiteral("bubble.left.and.bubble.right") : QStringLiteral("key"),
                                 ink(0.42), symbolSide)
                          .pixmap(symbolSide, symbolSide));
    auto* heading = namedPlainLabel(empty, QStringLiteral("aiChatEmptyTitle"));
    heading->setText(connected ? tr("Start a conversation") : tr("AI connection unavailable"));
    heading->setFont(smallFont(12, QFont::DemiBold));
    // At the largest text size the heading is wider than the card.
    heading->setWordWrap(true);
    auto* note = namedPlainLabel(empty, QStringLiteral("aiChatEmptyNote"));
    note->setText(connected ? tr("Conversations and projects stay in Orvanta\u2019s local AI Workspace.")
                            : tr("Add a key in Settings \u2192 Modules \u2192 AI Chat."));
    note->setFont(smallFont(10));
    note->setWordWrap(true);
    for (QLabel* label : {symbol, heading, note}) {
      label->setAlignment(Qt::AlignCenter);
      setInkColour(*label, sheetRgbaColour(ink(0.42)));
      column->addWidget(label);
    }
    listLayout_->addWidget(empty);
  }
  const auto& theme = model_.tessarineThemeColor();
  const QColor accent = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                         static_cast<float>(theme.blue));
  const int bubbleWidth = isDetached() ? 330 : 240;
  const int sideSpace = isDetached() ? 70 : 34;
  for (const auto& message : messages) {
    const QList<AIChatAttachment> attachments = message.attachments.value_or(QList<AIChatAttachment>{});
    // A row shows its message's text and attachments in the current
    // appearance; an attachment's row also shows the thumbnails as they stand.
    QString key = QStringLiteral("%1:%2:%3:%4:%5")
                      .arg(message.id.toString(), QString::number(message.role == AIChatMessage::Role::user),
                           QString::number(qHash(message.text)), QString::number(appearanceGeneration_),
                           QString::number(attachments.size()));
    // Whatever a row shows and can change belongs in its key; a part left out would keep an
    // outdated row on screen. The paths cover a changed attachment, and the counter covers a
    // thumbnail that arrived later.
    if (!attachments.isEmpty()) {
      for (const auto& attachment : attachments) key += QLatin1Char(':') + attachment.relativePath;
      key += QLatin1Char(':') + QString::number(thumbnailGeneration_);
    }
    // Taking the row out of the pool marks it as used, so it is not discarded at the end. Adding
    // it to the layout again also puts it in its new place when messages before it came or went.
    if (QWidget* kept = previousRows.take(key)) {
      listLayout_->addWidget(kept);
      continue;
    }
    auto* row = new QWidget(list_);
    row->setProperty(messageRowKeyProperty, key);
    row->setObjectName(QStringLiteral("aiChatMessage.") + message.id.toString(QUuid::WithoutBraces));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const bool isUser = message.role == AIChatMessage::Role::user;
    auto* bubble = new ChatBubble(isUser ? withAlpha(accent, 0.14) : ink(0.07), row);
    bubble->setObjectName(isUser ? QStringLiteral("aiChatUserBubble") : QStringLiteral("aiChatAssistantBubble"));
    bubble->setMaximumWidth(bubbleWidth);
    auto* content = new QVBoxLayout(bubble);
    content->setContentsMargins(9, 7, 9, 7);
    content->setSpacing(7);
    for (const auto& attachment : attachments) {
      content->addWidget(attachmentView(attachment, bubble));
    }
    if (!message.text.isEmpty()) {
      content->addWidget(
          new AIChatMessageTextView(*textLayouts_, message.text, smallFont(isDetached() ? 14 : 12), ink(0.76), bubble));
    }
    if (isUser) {
      // The stretch moves the user's bubble to the right, and replies get the mirror image. The
      // fixed space stays even when the text needs the full width: 34 pixels in the card and 70 in
      // the panel remain clear on the far side.
      line->addSpacing(sideSpace);
      line->addStretch(1);
      line->addWidget(bubble);
    } else {
      line->addWidget(bubble);
      line->addStretch(1);
      line->addSpacing(sideSpace);
    }
    listLayout_->addWidget(row);
  }
  if (creatorMode ? creator_->isGenerating() : session_ && session_->isSending()) {
    thinkingRow_ = addRow(tr("Thinking\u2026"), QStringLiteral("aiChatThinkingRow"), false);
  }
  // The creator's draft card follows its conversation.
  const bool keepsDraftCard = creatorMode && installedDraftView();
  // Leaving creator mode removes the card. While the mode lasts, the same card is used through the
  // rebuilds, so it does not have to restore its contents with each new message.
  if (draftCard_ && !keepsDraftCard) {
    discard(draftCard_);
    draftCard_ = nullptr;
  }
  if (creatorMode && installedDraftView() && !draftCard_) {
    draftCard_ = installedDraftView()(model_, *creator_, list_);
    // The maker may return nothing. The pointer then stays null, and the next rebuild asks again.
    if (draftCard_) draftCard_->setObjectName(QStringLiteral("moduleCreatorDraftCard"));
  }
  if (creatorMode && draftCard_) listLayout_->addWidget(draftCard_);
  // What is left here belongs to messages that were deleted, changed or last drawn in an older
  // appearance.
  for (QWidget* unused : std::as_const(previousRows)) discard(unused);
  listLayout_->addStretch(1);
  // Runs after each rebuild, yet scrolls only if the revision differs, so a rebuild for a
  // thumbnail alone does not start the timed sequence.
  followConversation();
}

// Gives an attachment one of three looks: the image or the room kept for it, a button with the
// file's name, or the name alone. The state comes from attachmentFiles_, and a later change of it
// leads back here through a rebuild. Without a session there is no workspace to look in, so the
// attachment counts as missing.
QWidget* DesktopAIChatModuleView::attachmentView(const AIChatAttachment& attachment, QWidget* parent) const {
  const int maximumHeight = isDetached() ? 280 : 120;
  const auto found = session_ ? attachmentFiles_->attachment(
                                    attachment, QString::fromStdString(session_->workspaceRootURL().string()), maximumHeight)
                              : AIChatAttachmentFiles::Attachment{AIChatAttachmentFiles::State::missing, {}, {}};
  const std::optional<QString>& path = found.path;
  // Dereferences path while it builds the button, so it may be called only when a path is known.
  // That is why the image branch tests path before it adds the button.
  const auto revealButton = [&](const QString& symbol, const QString& help, double size, double opacity) {
    // Its title and symbol rest in the ink's grey and turn white or black under the pointer.
    auto* button = new AttachmentNameButton(attachment.displayName, parent);
    button->setObjectName(QStringLiteral("aiChatAttachmentButton"));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(scaledFont(size, model_.appFontSize(), QFont::Medium));
    button->setLightInk(usesLightInk());
    button->setLeadingSymbol(symbol);
    // At the label's own size.
    button->setSymbolSize(scaledSymbolSide(size, scale(model_.appFontSize())));
    // Sets the first text, as the name was not passed to the base class. Later widths are handled
    // by the button's own resize handler.
    button->refit();
    button->setTitleColor(ink(opacity));
    // The file itself, selected in the file manager.
    const std::filesystem::path file = path->toStdString();
    connect(button, &QAbstractButton::clicked, this, [this, file] {
      if (session_) session_->revealFile(file);
    });
    return button;
  };
  using State = AIChatAttachmentFiles::State;
  const bool image = attachment.kind == AIChatAttachment::Kind::image;
  if (image && (found.state == State::image || found.state == State::looking)) {
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto* preview = new AIChatImagePreview(maximumHeight, column);
    preview->setObjectName(QStringLiteral("aiChatGeneratedImage"));
    preview->setAccessibleName(tr("Generated image"));
    // While it is looked for, the image's room at most.
    if (found.state == State::image) {
      preview->setPixmap(found.image);
    } else {
      preview->setFixedHeight(maximumHeight);
    }
    stack->addWidget(preview);
    if (path) {
      stack->addWidget(revealButton(QStringLiteral("folder"), tr("Show generated image in Files"), 9, 0.48), 0,
                       Qt::AlignLeft);
    }
    return column;
  }
  // An image in another state than the two above does not get this button; it falls through to the
  // plain name below.
  if (!image && found.state == State::file) {
    return revealButton(QStringLiteral("doc.text"), tr("Show edited file in Files"), 10, 0.56);
  }
  // Missing, unsafe or unreadable; a file still looked for shows its name
  // alone until the look answers.
  const bool looking = found.state == State::looking;
  auto* missing = new QWidget(parent);
  auto* line = new QHBoxLayout(missing);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  auto* icon = new QLabel(missing);
  const int iconSide = scaledSymbolSide(10, scale(model_.appFontSize()));
  icon->setFixedSize(iconSide, iconSide);
  if (!looking) {
    icon->setPixmap(
        symbolIcon(QStringLiteral("questionmark.square.dashed"), ink(0.48), iconSide).pixmap(iconSide, iconSide));
  }
  auto* label = namedPlainLabel(missing, looking ? QStringLiteral("aiChatPendingAttachment")
                                            : QStringLiteral("aiChatMissingAttachment"));
  label->setText(attachment.displayName);
  label->setFont(scaledFont(10, model_.appFontSize(), QFont::Medium));
  setInkColour(*label, sheetRgbaColour(ink(0.48)));
  line->addWidget(icon);
  line->addWidget(label, 1);
  return missing;
}

DesktopAIChatScrollRevision DesktopAIChatModuleView::scrollRevision() const {
  DesktopAIChatScrollRevision revision;
  if (session_) revision.conversationID = session_->activeConversationID();
  // Only the last message's id counts. A change further up leaves the revision equal and does not
  // pull the reader down to the end.
  if (const auto messages = visibleMessages(); !messages.isEmpty()) revision.latestMessageID = messages.back().id;
  revision.isSending = showsCreatorContent() ? creator_->isGenerating() : session_ && session_->isSending();
  if (const auto* voice = model_.xAIRealtimeVoice()) {
    revision.showsVoiceStatus = voice->phase() != XAIRealtimeVoicePhase::idle;
  }
  revision.isDetached = model_.aiChatIsDetached();
  revision.viewportWidth = scrollViewportPoints(scroll_->viewport()->width());
  revision.viewportHeight = scrollViewportPoints(scroll_->viewport()->height());
  return revision;
}

void DesktopAIChatModuleView::followConversation() {
  if (showsOnlyControls()) return;
  const auto revision = scrollRevision();
  if (lastRevision_ == revision) return;
  // Stored even when this view is not in use and does not scroll. Nothing is lost by that:
  // switching between card and panel changes the revision, and showEvent clears it.
  lastRevision_ = revision;
  // Only the view in use scrolls: the card while docked, the panel while detached.
  if (model_.aiChatIsDetached() != isDetached()) return;
  // A newer revision cancels the pending steps of an older sequence.
  scrollStep(++scrollSequence_, 0);
}

// Each step's delay counts from the end of the one before.
void DesktopAIChatModuleView::scrollStep(int sequence, std::size_t step) {
  // With this view as the timer's context, a pending step is dropped when the view is destroyed.
  QTimer::singleShot(scrollDelaysMs[step], this, [this, sequence, step] {
    if (sequence != scrollSequence_) return;
    scrollToLatest();
    if (step + 1 < scrollDelaysMs.size()) scrollStep(sequence, step + 1);
  });
}

void DesktopAIChatModuleView::scrollToLatest() {
  // Set back at every return of this method. While it is set, the scroll bar's two handlers ignore
  // the changes made here.
  const QScopedValueRollback scrolling(scrollingToLatest_, true);
  // Following begins again with each such scroll, so rows that grow afterwards keep the latest
  // message in view until the user scrolls away from it.
  followsLatest_ = true;
  // Gives the list its new height now instead of at the next layout, so the positions below are
  // measured with the new rows in place.
  list_->adjustSize();
  auto* bar = scroll_->verticalScrollBar();
  // The target's bottom at the viewport's bottom: the thinking row, else the
  // last message (the creator's draft card may follow it), else the end.
  const QWidget* target = thinkingRow_;
  if (!target) {
    if (const auto messages = visibleMessages(); !messages.isEmpty()) {
      // Discarded rows have lost their parent, so the search among direct children cannot find an
      // old row with the same message's name.
      target = list_->findChild<QWidget*>(QStringLiteral("aiChatMessage.") +
                                              messages.back().id.toString(QUuid::WithoutBraces),
                                          Qt::FindDirectChildrenOnly);
    }
  }
  // Nothing below it: the end of the list, its padding included.
  const auto followedByAnotherRow = [this](const QWidget* row) {
    // indexOf gives -1 for a row that is not in the layout. The loop then starts at 0, its
    // condition fails at once, and the answer is no.
    for (int index = listLayout_->indexOf(row) + 1; index > 0 && index < listLayout_->count(); ++index) {
      // The closing stretch has no widget and therefore does not count as a row.
      if (listLayout_->itemAt(index)->widget()) return true;
    }
    return false;
  };
  if (!target || !followedByAnotherRow(target)) {
    bar->setValue(bar->maximum());
    return;
  }
  const int bottom = target->mapTo(list_, QPoint(0, target->height())).y();
  // A target that ends at 900 in a viewport 400 high gives 500, so its last line stands at the
  // lower edge. The clamp covers a list shorter than the viewport, where the difference is
  // negative.
  bar->setValue(std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum()));
}

void DesktopAIChatModuleView::showConversationMenu() {
  // Asked for while it is open, the menu closes, so the same call serves to open and to close it.
  if (conversationMenu_) {
    conversationMenu_->close();
    return;
  }
  if (!session_) return;
  auto* menu = new QFrame(this, Qt::Popup);
  conversationMenu_ = menu;
  menu->setObjectName(QStringLiteral("aiChatConversationMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Sees the press that closes the menu on the history button.
  menu->installEventFilter(this);
  const bool dark = model_.usesDarkDesktopAppearance();
  QPalette colours = menu->palette();
  colours.setColor(QPalette::Window, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xec, 0xec, 0xec));
  colours.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
  menu->setPalette(colours);
  menu->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(menu);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(menu);
  scroll->setObjectName(QStringLiteral("aiChatConversationMenuScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll);
  fillConversationMenu(*scroll);
  // The scroll area is the context of both connections, so they end when the popup and its
  // contents are deleted.
  connect(session_, &AIChatSessionModel::conversationHistoryChanged, scroll,
          [this, scroll] { fillConversationMenu(*scroll); });
  connect(session_, &AIChatSessionModel::activeConversationIDChanged, scroll,
          [this, scroll] { fillConversationMenu(*scroll); });
  // The rows are filled in by now, so the popup has its real size when it is fitted inside the
  // screen.
  presentInsideScreen(*menu, historyButton_->mapToGlobal(QPoint(0, historyButton_->height())), historyButton_->screen());
}

// Builds the rows from the session as it stands. It runs when the menu opens and again when the
// history or the active conversation changes while it is open, so it must not count on finding an
// empty menu.
void DesktopAIChatModuleView::fillConversationMenu(QScrollArea& menu) {
  if (!session_) return;
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("aiChatConversationMenuRows"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(2);
  column->setAlignment(Qt::AlignTop);
  const bool dark = model_.usesDarkDesktopAppearance();
  const QFont rowFont = scaledFont(11, model_.appFontSize(), QFont::Medium);
  const auto addRow = [&](const QString& symbol, const QString& title, std::function<void()> action) {
    // The title is shown literally: an ampersand in a conversation's name would otherwise be taken
    // as the mark of a shortcut key.
    auto* row = new HoverButton(literalMnemonicText(title), list);
    row->setObjectName(QStringLiteral("aiChatConversationMenuRow"));
    row->setLightInk(dark);
    row->setFont(rowFont);
    row->setLeadingSymbol(symbol);
    row->setSymbolSize(QFontMetrics(rowFont).height() - 2);
    row->setSymbolFrame(16);
    row->setSpacing(8);
    row->setContentPadding(8, 6);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The menu closes before the entry's action runs.
    connect(row, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
      if (conversationMenu_) conversationMenu_->close();
      // The session may have ended while the menu was open. The actions use it without a test, so
      // it is tested here for them.
      if (session_) action();
    });
    column->addWidget(row);
    return row;
  };
  addRow(QStringLiteral("plus.bubble"), tr("New Conversation"), [this] { session_->startNewConversation(); });
  addRow(QStringLiteral("folder"), tr("Show AI Workspace in Files"), [this] { session_->revealWorkspace(); });
  addRow(QStringLiteral("ladybug"), tr("Export Current Debug Report"), [this] { session_->exportDebugReport(); });
  addRow(QStringLiteral("doc.text.magnifyingglass"), tr("Show Diagnostic Logs in Files"),
         [this] { session_->openDiagnosticsFolder(); });
  const auto& history = session_->conversationHistory();
  if (!history.isEmpty()) {
    auto* divider = new QFrame(list);
    divider->setObjectName(QStringLiteral("aiChatConversationMenuDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(withAlpha(dark ? QColor(Qt::white) : QColor(Qt::black), 0.18).name(QColor::HexArgb)));
    column->addSpacing(3);
    column->addWidget(divider);
    column->addSpacing(3);
  }
  // Shows at most 12 conversations, in the order the session lists them; a shorter history ends
  // the loop earlier.
  for (qsizetype index = 0; index < std::min<qsizetype>(history.size(), historyMenuLimit); ++index) {
    const auto& summary = history[index];
    const bool active = summary.id == session_->activeConversationID();
    // A title equal to the English default is translated for display; other titles are shown as
    // they are stored.
    const QString title = summary.title == QStringLiteral("New Conversation") ? tr("New Conversation") : summary.title;
    // The handler runs long after this loop, so it holds a copy of the id and not a reference into
    // the history, which may have changed by then.
    const QUuid id = summary.id;
    auto* entry = addRow(active ? QStringLiteral("checkmark") : QStringLiteral("bubble.left"), title,
                         [this, id] { session_->selectConversation(id); });
    entry->setProperty("conversationID", id);
  }
  delete menu.takeWidget();
  menu.setWidget(list);
  // After setWidget, which turns the rows' fill on.
  makeSeeThrough(menu);
  // 260 wide; as tall as the rows up to 380, then it scrolls.
  const int rows = list->sizeHint().height();
  // Rows 300 high together give a menu of 300; rows of 500 stop at 380 and scroll.
  menu.setFixedSize(conversationMenuWidth, std::min(rows, conversationMenuMaximumHeight));
  // A refill can change the number of rows while the menu is open, so the popup around the scroll
  // area is resized to match.
  if (QWidget* popup = menu.window(); popup != &menu) popup->adjustSize();
}

bool DesktopAIChatModuleView::eventFilter(QObject* watched, QEvent* event) {
  // A press on the history button closes the open menu and ends there:
  // replayed to the button, it would open the menu again.
  // (The type first: the menu also reports while it is being destroyed.)
  if (event->type() == QEvent::MouseButtonPress && historyButton_ && conversationMenu_ &&
      watched == conversationMenu_.get()) {
    // Compared in global coordinates, since the press is delivered to the popup although the
    // pointer is over the button in another window.
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (QRect(historyButton_->mapToGlobal(QPoint()), historyButton_->size()).contains(at))
      conversationMenu_->setAttribute(Qt::WA_NoMouseReplay);
  }
  // The press is passed on and not swallowed, so the popup still closes in the usual way.
  return QWidget::eventFilter(watched, event);
}

void DesktopAIChatModuleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The viewport's size is part of the revision, so a resize brings the latest message back into
  // view.
  followConversation();
  // The status labels have their new widths once the layout has run.
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideDictationStatus);
  // The text is fitted from its stored full version, so a wider view shows more of it again.
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideError);
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::elideVoiceRow);
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::fitStatusRow);
  QTimer::singleShot(0, this, &DesktopAIChatModuleView::fitHeader);
}

void DesktopAIChatModuleView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Hidden, the list kept the extent it had: shown again (the card once the
  // chat docks), it follows the latest message from its real size.
  lastRevision_.reset();
  followConversation();
}

void DesktopAIChatModuleView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The menu composer takes its ink from its own palette, so a new palette means that the colours
  // have to be set again. The card and the panel follow the model's dark setting, which has a
  // signal of its own.
  if (event->type() == QEvent::PaletteChange && showsOnlyControls()) applyAppearance();
}

}  // namespace Orvanta
