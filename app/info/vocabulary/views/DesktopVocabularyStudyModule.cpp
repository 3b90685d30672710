/*
 * Shows the study's card with its level button, NEXT, speakers and footer, and turns clicks into
 * requests to the study model. It keeps no card of its own: signals from the study and the
 * appearance settings lead to render, which reads the current state and picks one of four views.
 * Each request first awaits the AI connection in VocabularyViewTasks, which stores the answer in
 * connection_ before anything is loaded or played. The first show starts the first lookup, and
 * later a changed study key starts another. render ends in reportHeight, which passes on the
 * height the content needs.
 */
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFrame>
#include <QStackedLayout>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/windows/PopoverPlacement.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/kit/controls/BusySpinner.h"

namespace Orvanta {

namespace {

// The line count only decides whether the label wraps; it sets no limit, unlike firstLinesLabel.
QLabel* vocabularyLabel(QWidget* parent, int lines) {
  auto* label = plainLabel(parent);
  label->setWordWrap(lines > 1);
  return label;
}

// At most `lines` lines, the last one ending in "…" where the text goes on.
FirstLinesLabel* firstLinesLabel(QWidget* parent, int lines) {
  auto* label = new FirstLinesLabel(parent);
  label->setLineLimit(lines);
  return label;
}

}  // namespace

// The keyring is read without blocking; the view may be gone by the answer.
struct VocabularyViewTasks {
  using Answer = std::expected<std::optional<VocabularyStudyConnection>, AIKeyError>;

  // A failed lookup shows its error and counts as no connection.
  static void take(DesktopVocabularyStudyModule& view, const Answer& connection) {
    if (!connection) {
      view.connection_.reset();
      view.study_.setErrorMessage(message(connection.error()));
    } else {
      // A successful answer may still hold no connection, and that empty value replaces the
      // earlier one too, which brings the notice back.
      view.connection_ = *connection;
    }
    // connection_ has no change signal, so the view is redrawn by hand.
    view.render();
  }

  // The view is held by a QPointer taken by value: the coroutine outlives the call that started
  // it, and the pointer turns null if the widget is deleted during the wait.
  static QCoro::Task<void> lookUp(QPointer<DesktopVocabularyStudyModule> view, int lookup, bool loads) {
    if (!view) co_return;
    auto asking = view->model_.vocabularyStudyConnectionAsync();
    const Answer connection = co_await asking;
    // Only the newest lookup may act. If the level changes while lookup 3 is waiting,
    // lookUpConnection starts lookup 4, and the answer to 3 is dropped here instead of loading a
    // card for settings no longer in force.
    if (!view || view->lookup_ != lookup) co_return;
    take(*view, connection);
    if (loads && view->connection_) {
      // Time and level are read after the wait, so the card asked for matches the settings at the
      // moment of the answer.
      view->study_.loadDailyCard(qtDateTime(view->model_.now()), *view->connection_, view->model_.vocabularyDifficulty());
    }
    // Emitted for a lookup that was not overtaken, with or without a connection, once the load has
    // been started.
    emit view->connectionLookedUp();
  }

  // Next and the speakers read the connection afresh: a key replaced in the
  // keyring since the last lookup is the one they use.
  static QCoro::Task<void> lookUpThen(QPointer<DesktopVocabularyStudyModule> view,
                                      std::function<void(DesktopVocabularyStudyModule&)> action) {
    if (!view) co_return;
    auto asking = view->model_.vocabularyStudyConnectionAsync();
    const Answer connection = co_await asking;
    // No lookup number is compared here: a click still runs its action when a newer lookup has
    // started meanwhile. Only the loss of the view cancels it.
    if (!view) co_return;
    take(*view, connection);
    // Actions dereference connection_ without checking, so they must run only behind this test.
    if (view->connection_) action(*view);
  }
};

// Joins what decides which card is due into one text: day, level, configured providers, chosen
// provider, the personal-key flag and the model, parted by colons. A setting that should cause a
// reload must be part of this key and have its change signal connected to keyChanged in the
// constructor.
QString vocabularyStudyKey(const AppModel& model) {
  QStringList providers;
  for (const auto provider : declaredCases<AIProvider>()) {
    if (model.configuredAIProviders().contains(provider)) providers.append(rawValueString(provider));
  }
  // Sorted by raw value, so reordering the enum's cases does not change the key.
  std::sort(providers.begin(), providers.end());
  // The day is taken in local time, so the key changes at local midnight.
  return QStringList{vocabularyDayID(qtDateTime(model.now()).toLocalTime().date()),
                     rawValueString(model.vocabularyDifficulty()), providers.join(QLatin1Char(',')),
                     rawValueString(model.aiProvider()),
                     model.usesPersonalAIKeys() ? QStringLiteral("true") : QStringLiteral("false"),
                     model.selectedAIModel()}
      .join(QLatin1Char(':'));
}

DesktopVocabularyStudyModule::DesktopVocabularyStudyModule(AppModel& model, VocabularyStudyModel& study, QWidget* parent)
    : QWidget(parent), model_(model), study_(study) {
  setObjectName(QStringLiteral("moduleView.vocabularyStudy"));
  setAccessibleName(tr("Vocabulary Study desktop module"));
  auto* stack = new QVBoxLayout(this);
  // The top margin leaves free the height of the card's title row, where the accessory is placed.
  // showEvent sets it to 0 when the view has to lay out that row itself.
  stack->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  stack->setSpacing(9);

  // The level button and NEXT stand in the card's title row after the
  // title: the level, a spacer, then NEXT.
  accessory_ = new QWidget(this);
  accessory_->setObjectName(QStringLiteral("vocabularyHeader"));
  accessory_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* header = new QHBoxLayout(accessory_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  levelButton_ = new HoverButton(QString(), accessory_);
  levelButton_->setObjectName(QStringLiteral("vocabularyLevelButton"));
  levelButton_->setToolTip(tr("Change vocabulary difficulty"));
  levelButton_->setAccessibleName(tr("Change vocabulary difficulty"));
  levelButton_->setTrailingSymbol(QStringLiteral("chevron.down"));
  levelButton_->setContentPadding(6, 3);
  // At its ideal size both ways: it never shrinks, elides or wraps.
  levelButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(levelButton_, &QAbstractButton::clicked, this, &DesktopVocabularyStudyModule::showLevelPopover);
  nextProgress_ = smallBusySpinner(accessory_);
  nextProgress_->setObjectName(QStringLiteral("vocabularyNextProgress"));
  nextProgress_->hide();
  nextButton_ = new HoverButton(tr("NEXT"), accessory_);
  nextButton_->setObjectName(QStringLiteral("vocabularyNextButton"));
  nextButton_->setTrailingSymbol(QStringLiteral("chevron.right"));
  nextButton_->setToolTip(tr("Next word"));
  nextButton_->setAccessibleName(tr("Next word"));
  nextButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(nextButton_, &QAbstractButton::clicked, this, &DesktopVocabularyStudyModule::nextWord);
  header->addWidget(levelButton_);
  header->addStretch(1);
  header->addWidget(nextProgress_);
  header->addWidget(nextButton_);
  // The accessory starts as a child of this view. showEvent later looks at its parent to find out
  // whether a card has taken it.
  setModuleTitleAccessory(this, accessory_);
  setModuleTitleWholeBeforeAccessory(this);

  notice_ = vocabularyLabel(this, 3);
  notice_->setObjectName(QStringLiteral("vocabularyNotice"));
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setText(tr("Add an AI key in Settings, or turn on Orvanta AI, to study a word a day."));
  // The loading view: a small spinner over its line.
  loadingView_ = new QWidget(this);
  auto* loadingStack = new QVBoxLayout(loadingView_);
  loadingStack->setContentsMargins(0, 0, 0, 0);
  loadingStack->setSpacing(8);
  auto* spinner = smallBusySpinner(loadingView_);
  spinner->setObjectName(QStringLiteral("vocabularyLoadingSpinner"));
  loadingStack->addWidget(spinner, 0, Qt::AlignHCenter);
  loading_ = vocabularyLabel(loadingView_, 1);
  loading_->setAlignment(Qt::AlignCenter);
  loading_->setText(tr("Choosing a useful word…"));
  loadingStack->addWidget(loading_);

  errorPanel_ = new QWidget(this);
  auto* errorStack = new QVBoxLayout(errorPanel_);
  errorStack->setContentsMargins(0, 0, 0, 0);
  errorStack->setSpacing(8);
  errorSymbol_ = new QLabel(errorPanel_);
  errorSymbol_->setObjectName(QStringLiteral("vocabularyErrorSymbol"));
  errorStack->addWidget(errorSymbol_, 0, Qt::AlignHCenter);
  errorText_ = firstLinesLabel(errorPanel_, 3);
  errorText_->setObjectName(QStringLiteral("vocabularyErrorText"));
  errorText_->setAlignment(Qt::AlignCenter);
  tryAgain_ = new HoverButton(tr("Try Again"), errorPanel_);
  tryAgain_->setObjectName(QStringLiteral("vocabularyTryAgain"));
  // Try Again takes the same path as NEXT: it looks the connection up again and asks for a next
  // word, not for the day's card.
  connect(tryAgain_, &QAbstractButton::clicked, this, &DesktopVocabularyStudyModule::nextWord);
  errorStack->addWidget(errorText_);
  errorStack->addWidget(tryAgain_, 0, Qt::AlignHCenter);

  cardView_ = new QWidget(this);
  auto* card = new QVBoxLayout(cardView_);
  card->setContentsMargins(0, 0, 0, 0);
  card->setSpacing(8);
  // Builds one speaker as a stack of two pages in a fixed 20 by 20 frame, so the row keeps its
  // width when the spinner replaces the button. It also registers both in speakers_ and
  // speakerFrames_, where render finds them by target.
  const auto speaker = [this](VocabularySpeechTarget target, const QString& label, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setFixedSize(20, 20);
    auto* frameStack = new QStackedLayout(frame);
    frameStack->setContentsMargins(0, 0, 0, 0);
    auto* button = new DesktopIconButton(QStringLiteral("speaker.wave.2"), label, {}, true, [this, target] {
      [[maybe_unused]] auto task = VocabularyViewTasks::lookUpThen(
          QPointer<DesktopVocabularyStudyModule>(this),
          [target](DesktopVocabularyStudyModule& view) { view.study_.playAudio(target, view.connection_->provider); });
    }, frame);
    button->setObjectName(QStringLiteral("vocabularySpeaker.") + rawValueString(target));
    button->setFixedSize(20, 20);
    // The button must be added first: render selects page 0 for the button and page 1 for the
    // spinner.
    frameStack->addWidget(button);
    // A stacked layout stretches its page to the full frame, so the spinner sits in a widget of
    // its own that centres it at its natural size.
    auto* progressFrame = new QWidget(frame);
    auto* centred = new QVBoxLayout(progressFrame);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* progress = smallBusySpinner(progressFrame);
    progress->setObjectName(QStringLiteral("vocabularySpeakerProgress.") + rawValueString(target));
    centred->addWidget(progress, 0, Qt::AlignCenter);
    frameStack->addWidget(progressFrame);
    speakers_[target] = button;
    speakerFrames_[target] = frameStack;
    return frame;
  };
  // The caption is passed by reference because the row creates the label and hands it back to the
  // member. The lambda captures locals by reference and is usable only during construction.
  const auto termRow = [&](QLabel*& caption, const QString& captionText, QWidget* term, VocabularySpeechTarget target,
                           const QString& label) {
    auto* block = new QVBoxLayout;
    block->setSpacing(1);
    caption = vocabularyLabel(cardView_, 1);
    caption->setText(captionText.toUpper());
    block->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(term, 1);
    // The spacer adds to the row's own spacing: 8 + 5 leaves 13 pixels between the term and its
    // speaker.
    row->addSpacing(5);
    row->addWidget(speaker(target, label, cardView_));
    block->addLayout(row);
    card->addLayout(block);
  };
  englishWord_ = new FittingLabel(cardView_);
  englishWord_->setObjectName(QStringLiteral("vocabularyEnglishWord"));
  // The term may shrink to 0.72 of its font before it is cut, so a base size of 21 can go down to
  // about 15.
  englishWord_->setMinimumScale(0.72);
  termRow(englishCaption_, tr("English"), englishWord_, VocabularySpeechTarget::englishTerm,
          tr("Generate and play the %1 term").arg(tr("English")));
  // A long translation shrinks as the English term does before it is cut.
  japaneseWord_ = new FittingLabel(cardView_);
  japaneseWord_->setObjectName(QStringLiteral("vocabularyJapaneseWord"));
  japaneseWord_->setMinimumScale(0.72);
  termRow(japaneseCaption_, tr("Japanese"), japaneseWord_, VocabularySpeechTarget::japaneseTerm,
          tr("Generate and play the %1 term").arg(tr("Japanese")));
  rule_ = new QWidget(cardView_);
  rule_->setFixedHeight(1);
  // A plain widget paints no background by itself; with this set it fills with its palette's
  // Window colour, which render supplies.
  rule_->setAutoFillBackground(true);
  card->addWidget(rule_);
  // The two sentences sit closer to each other than to the rest of the card.
  auto* sentences = new QVBoxLayout;
  sentences->setSpacing(5);
  card->addLayout(sentences);
  const auto sentenceRow = [&](FirstLinesLabel*& text, VocabularySpeechTarget target, const QString& language) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    text = firstLinesLabel(cardView_, 4);
    text->setObjectName(QStringLiteral("vocabularySentence.") + rawValueString(target));
    row->addWidget(text, 1);
    row->addSpacing(5);
    row->addWidget(speaker(target, tr("Generate and play the full %1 example sentence").arg(language), cardView_));
    sentences->addLayout(row);
  };
  sentenceRow(englishSentence_, VocabularySpeechTarget::englishSentence, tr("English"));
  sentenceRow(japaneseSentence_, VocabularySpeechTarget::japaneseSentence, tr("Japanese"));
  // The footer: a progress indicator while a card loads, the warning
  // symbol before a failure, then its one line.
  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(0, 2, 0, 0);
  footerRow->setSpacing(5);
  footerProgress_ = smallBusySpinner(cardView_);
  footerProgress_->setObjectName(QStringLiteral("vocabularyFooterProgress"));
  footerRow->addWidget(footerProgress_);
  footerSymbol_ = new QLabel(cardView_);
  footerSymbol_->setObjectName(QStringLiteral("vocabularyFooterSymbol"));
  footerRow->addWidget(footerSymbol_);
  footer_ = new ElidedLineLabel(cardView_);
  // The footer also shows failure texts, and as plain text any markup in them appears literally
  // instead of being interpreted.
  footer_->setTextFormat(Qt::PlainText);
  footer_->setObjectName(QStringLiteral("vocabularyFooter"));
  footerRow->addWidget(footer_, 1);
  card->addLayout(footerRow);

  // All four views live in the same stack and render makes one of them visible; hidden ones take
  // no space. The stretch at the end keeps the visible one at the top.
  stack->addWidget(notice_);
  stack->addWidget(loadingView_);
  stack->addWidget(errorPanel_);
  stack->addWidget(cardView_);
  stack->addStretch(1);

  // The signals can share one loop because they have the same signature.
  // hasPreparedNextCardChanged is not among them, since render does not read that state.
  for (auto signal : {&VocabularyStudyModel::cardChanged, &VocabularyStudyModel::isLoadingChanged,
                      &VocabularyStudyModel::errorMessageChanged, &VocabularyStudyModel::audioTargetBeingGeneratedChanged,
                      &VocabularyStudyModel::audioTargetsBeingPreparedChanged,
                      &VocabularyStudyModel::isPreparingNextCardChanged, &VocabularyStudyModel::audioErrorMessageChanged}) {
    connect(&study_, signal, this, &DesktopVocabularyStudyModule::render);
  }
  // The study key: the day, the level and the AI settings.
  const auto keyChanged = [this] {
    const QString key = vocabularyStudyKey(model_);
    // Many of these signals leave the key as it was, nowChanged within the same day for one, and
    // they must not start a lookup.
    if (key == studyKey_) return;
    studyKey_ = key;
    // Before the first show only the key is recorded; showEvent then does the first lookup with
    // the settings of that moment.
    if (studyStarted_) lookUpConnection();
  };
  connect(&model_, &AppModel::nowChanged, this, keyChanged);
  connect(&model_, &AppModel::vocabularyDifficultyChanged, this, keyChanged);
  connect(&model_, &AppModel::configuredAIProvidersChanged, this, keyChanged);
  connect(&model_, &AppModel::aiProviderChanged, this, keyChanged);
  connect(&model_, &AppModel::usesPersonalAIKeysChanged, this, keyChanged);
  connect(&model_, &AppModel::openAIModelChanged, this, keyChanged);
  connect(&model_, &AppModel::anthropicModelChanged, this, keyChanged);
  connect(&model_, &AppModel::xAIModelChanged, this, keyChanged);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopVocabularyStudyModule::render);
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopVocabularyStudyModule::render);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopVocabularyStudyModule::styleLevelPopover);
  connect(&model_, &AppModel::appFontSizeChanged, this, &DesktopVocabularyStudyModule::styleLevelPopover);
  // Stored before any signal arrives, so the first tick of the clock is not mistaken for a change.
  studyKey_ = vocabularyStudyKey(model_);
  render();
}

// The popover is created without a parent, so no one else deletes it with the view, and its rows
// hold a pointer to this.
DesktopVocabularyStudyModule::~DesktopVocabularyStudyModule() {
  if (levelPopover_) delete levelPopover_.data();
}

void DesktopVocabularyStudyModule::showLevelPopover() {
  // One popover at a time: while it is open, a further call does nothing.
  if (levelPopover_) return;
  auto* popover = new QFrame(nullptr, Qt::Popup);
  popover->setObjectName(QStringLiteral("vocabularyLevelPopover"));
  // Closing deletes the popover and its rows, so each opening builds them afresh and the check
  // mark follows the current level.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->setFixedWidth(150);
  auto* rows = new QVBoxLayout(popover);
  rows->setContentsMargins(6, 6, 6, 6);
  rows->setSpacing(2);
  for (const auto level : declaredCases<VocabularyDifficulty>()) {
    // A plain row: the title, a spacer and, on the current level only, a check.
    auto* row = new HoverButton(title(level), popover);
    row->setObjectName(QStringLiteral("vocabularyLevel.") + rawValueString(level));
    row->setContentPadding(8, 5);
    if (level == model_.vocabularyDifficulty()) row->setTrailingSymbol(QStringLiteral("checkmark"));
    connect(row, &QAbstractButton::clicked, popover, [this, popover, level] {
      // Only the level is set here. The new card comes through vocabularyDifficultyChanged, which
      // is connected to keyChanged and from there to a new lookup.
      model_.setVocabularyDifficulty(level);
      popover->close();
    });
    rows->addWidget(row);
  }
  // Stored before styling, because styleLevelPopover works on this member and returns at once when
  // it is null. Styling in turn comes before presenting, so the rows already have their fonts when
  // the popover is placed.
  levelPopover_ = popover;
  styleLevelPopover();
  // The point is the lower left corner of the level button, in screen coordinates.
  presentInsideScreen(*popover, levelButton_->mapToGlobal(QPoint(0, levelButton_->height())), levelButton_->screen());
}

// At its opening and at each change of the appearance or the text size
// while it is open.
void DesktopVocabularyStudyModule::styleLevelPopover() {
  if (!levelPopover_) return;
  const auto& palette = modulePalette(model_);
  levelPopover_->setStyleSheet(QStringLiteral("#vocabularyLevelPopover { background: %1; }")
                                   .arg(withOpacity(palette.surface, 0.98).name(QColor::HexArgb)));
  const QFont font = scaledFont(11, model_.appFontSize(), QFont::Medium);
  // The rows are direct children of the popover, so the search need not go deeper.
  for (auto* row : levelPopover_->findChildren<HoverButton*>(Qt::FindDirectChildrenOnly)) {
    row->setFont(font);
    row->setLightInk(palette.isForDarkWallpaper);
  }
  // While open, a new font changes the rows' sizes and the popover must follow; at its opening it
  // is not visible yet and this is skipped.
  if (levelPopover_->isVisible()) levelPopover_->adjustSize();
}

void DesktopVocabularyStudyModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown with no card to take the header (the expanded panel): the view
  // lays it out itself, in the row a card's title row would take.
  if (accessory_->parentWidget() == this && layout()->indexOf(accessory_) < 0) {
    auto* stack = static_cast<QVBoxLayout*>(layout());
    const QMargins margins = stack->contentsMargins();
    // The accessory now takes the title row's height as the first item, so the margin that kept
    // that row free goes to 0; keeping both would leave the space twice. The layout index test
    // above makes this happen once.
    stack->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    accessory_->setFixedHeight(moduleCardTitleRowHeight);
    stack->insertWidget(0, accessory_);
  }
  // Later shows end here. Hiding and showing the view again does not start another lookup; that is
  // left to a change of the study key.
  if (std::exchange(studyStarted_, true)) return;
  lookUpConnection();
}

void DesktopVocabularyStudyModule::lookUpConnection() {
  // Raising the number before the call makes the answers of all earlier lookups stale.
  [[maybe_unused]] auto task = VocabularyViewTasks::lookUp(QPointer<DesktopVocabularyStudyModule>(this), ++lookup_, true);
}

void DesktopVocabularyStudyModule::nextWord() {
  [[maybe_unused]] auto task =
      VocabularyViewTasks::lookUpThen(QPointer<DesktopVocabularyStudyModule>(this), [](DesktopVocabularyStudyModule& view) {
        // The level is read when the connection has arrived, so a level changed right after the
        // click is the one used.
        view.study_.showNextWord(*view.connection_, view.model_.vocabularyDifficulty());
      });
}

// The order of the tests is the priority. A card stays on screen while the next one loads or
// fails, and such a failure goes to its footer. Loading also covers the moment when a connection
// is known but no request has begun and no error is set, so the error panel needs both an error
// and no running load.
QString DesktopVocabularyStudyModule::shownState() const {
  if (!connection_) return QStringLiteral("notice");
  if (study_.shownCard()) return QStringLiteral("card");
  if (study_.isLoading() || !study_.errorMessage()) return QStringLiteral("loading");
  return QStringLiteral("error");
}

QString DesktopVocabularyStudyModule::footerText() const { return footer_->text(); }

// Sets everything from the current state and keeps nothing between calls, so any signal may call
// it at any time and in any order.
void DesktopVocabularyStudyModule::render() {
  const auto& palette = modulePalette(model_);
  const bool dark = palette.isForDarkWallpaper;
  const AppFontSize size = model_.appFontSize();
  const QString state = shownState();
  notice_->setVisible(state == QLatin1String("notice"));
  loadingView_->setVisible(state == QLatin1String("loading"));
  cardView_->setVisible(state == QLatin1String("card"));
  errorPanel_->setVisible(state == QLatin1String("error"));

  QFont headerFont = scaledFont(6, size, QFont::DemiBold);
  levelButton_->setFont(headerFont);
  levelButton_->setText(title(model_.vocabularyDifficulty()).toUpper());
  levelButton_->setLightInk(dark);
  levelButton_->setGround(withOpacity(palette.ink, 0.08));
  nextButton_->setFont(scaledFont(8, size, QFont::Bold));
  nextButton_->setLightInk(dark);
  // The chevrons are bold symbols at their own scaled sizes, not the kit's
  // fixed one.
  levelButton_->setSymbolSize(scaledSymbolSide(4.5, scale(size)));
  nextButton_->setSymbolSize(scaledSymbolSide(8, scale(size)));
  for (HoverButton* button : {levelButton_, nextButton_}) button->setSymbolWeight(QFont::Bold);
  // Both rest in ink 0.58, their chevrons too, and turn to the hover colour.
  const QColor headerInk = withOpacity(palette.ink, 0.58);
  for (HoverButton* button : {levelButton_, nextButton_}) {
    button->setTitleColor(headerInk);
    button->setTrailingSymbolColor(headerInk);
  }
  nextProgress_->setVisible(study_.isPreparingNextCard());
  // NEXT needs a connection and waits for both a running load and the preparation of the next
  // card, so clicks cannot pile up requests.
  nextButton_->setEnabled(connection_ && !study_.isLoading() && !study_.isPreparingNextCard());

  notice_->setFont(scaledFont(9, size, QFont::Normal));
  setLabelColor(notice_, withOpacity(palette.ink, 0.52));
  loading_->setFont(scaledFont(9, size, QFont::Normal));
  setLabelColor(loading_, withOpacity(palette.ink, 0.5));
  errorText_->setFont(scaledFont(9, size, QFont::Normal));
  setLabelColor(errorText_, withOpacity(palette.ink, 0.56));
  // The warning in the size of a title-3 line.
  const int symbolSide = 15;
  errorSymbol_->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle"), withOpacity(palette.ink, 0.56), symbolSide)
                              .pixmap(symbolSide, symbolSide));
  errorText_->setText(study_.errorMessage().value_or(QString()));
  tryAgain_->setFont(scaledFont(9, size, QFont::DemiBold));
  tryAgain_->setLightInk(dark);
  tryAgain_->setTitleColor(withOpacity(palette.ink, 0.56));

  for (QLabel* caption : {englishCaption_, japaneseCaption_}) {
    QFont font = scaledFont(7, size, QFont::DemiBold);
    font = withTracking(font, 0.5);
    caption->setFont(font);
    setLabelColor(caption, withOpacity(palette.ink, 0.4));
  }
  QPalette ruleColours = rule_->palette();
  ruleColours.setColor(QPalette::Window, withOpacity(palette.ink, 0.13));
  rule_->setPalette(ruleColours);
  englishWord_->setTextFont(scaledFont(21, size, QFont::DemiBold, FontDesign::rounded));
  englishWord_->setColor(withOpacity(palette.ink, 0.82));
  japaneseWord_->setTextFont(scaledFont(14, size, QFont::Medium, FontDesign::rounded));
  japaneseWord_->setColor(withOpacity(palette.ink, 0.82));
  // The sentences take a fixed size of 12 and do not follow the text size, unlike the terms and
  // captions around them.
  englishSentence_->setFont(fixedFont(12, QFont::Medium));
  setLabelColor(englishSentence_, palette.ink);
  japaneseSentence_->setFont(fixedFont(12, QFont::Normal));
  setLabelColor(japaneseSentence_, withOpacity(palette.ink, 0.62));
  footer_->setFont(scaledFont(8, size, QFont::Normal));
  setLabelColor(footer_, withOpacity(palette.ink, 0.4));

  // Without a card the labels keep their last texts, which do not show because cardView_ is hidden
  // in that case.
  if (const auto& card = study_.shownCard()) {
    englishWord_->setText(card->englishWord);
    japaneseWord_->setText(card->japaneseTranslation);
    englishSentence_->setText(card->englishSentence);
    japaneseSentence_->setText(card->japaneseSentence);
    QString footer;
    // An audio failure goes before a study failure, and either one replaces the line that tells
    // where the card came from.
    const auto& failure = study_.audioErrorMessage() ? study_.audioErrorMessage() : study_.errorMessage();
    if (failure) {
      footer = *failure;
    } else if (card->catalogSource) {
      footer = tr("via Parallax Digest");
    } else if (model_.effectiveAIProvider()) {
      footer = tr("Generated by %1 · computer voice").arg(QStringLiteral("Orvanta AI"));
    }
    footer_->setText(footer);
    footerProgress_->setVisible(study_.isLoading());
    footerSymbol_->setVisible(failure.has_value());
    if (failure) {
      // The symbol is as tall as a line of the footer's font, so this must follow setFont above.
      // The lower bound keeps the pixmap from having no size.
      const int side = std::max(1, QFontMetrics(footer_->font()).height());
      footerSymbol_->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle"), withOpacity(palette.ink, 0.4), side)
                                   .pixmap(side, side));
    }
  }
  for (auto& [target, button] : speakers_) {
    // A speaker is busy both while its clip is being made for a click and while it is being
    // prepared ahead. It is then disabled and shows the spinner page.
    const bool busy = study_.audioTargetBeingGenerated() == target || study_.audioTargetsBeingPrepared().contains(target);
    button->setEnabled(!busy);
    button->update(QStringLiteral("speaker.wave.2"), button->toolTip(), withOpacity(palette.ink, 0.52), dark);
    speakerFrames_.at(target)->setCurrentIndex(busy ? 1 : 0);
  }
  // Comes last, because the texts, fonts and visible view set above decide the height.
  reportHeight();
}

// The sentences' and the error's lines follow the width the card gives,
// and a text size's new fonts are measured once the layout has taken them.
void DesktopVocabularyStudyModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Wrapping depends on the width alone. Ignoring changes of height also keeps the view from
  // measuring again when the card takes on the height just reported.
  if (event->size().width() != event->oldSize().width()) reportHeight();
}

bool DesktopVocabularyStudyModule::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A child whose size hint changed, such as a label with a new font, leads to this event;
  // measuring here catches heights that were not settled when render ran.
  if (event->type() == QEvent::LayoutRequest) reportHeight();
  return handled;
}

void DesktopVocabularyStudyModule::reportHeight() {
  // Wrapped lines (the sentences, the error) are as tall as they are at the
  // width the view was given; until it has one, the hint's.
  const int height = testAttribute(Qt::WA_Resized) && hasHeightForWidth() ? heightForWidth(width())
                                                                          : sizeHint().height();
  // An unchanged height ends here, which stops the circle of reporting, being resized and
  // reporting again.
  if (reportedHeight_ == height) return;
  reportedHeight_ = height;
  // The height is handed on without the text size's layout scale: 240 pixels at a scale of 1.2 are
  // reported as 200 points.
  const double points = static_cast<double>(height) / desktopLayoutScale(model_.appFontSize());
  // In the expanded panel the panel keeps it; the model's is the column's.
  if (reportExpandedContentHeight(*this, points)) return;
  // Reached only when the expanded panel did not take the value, so its height never overwrites
  // the column's.
  model_.setVocabularyStudyDashboardHeight(points);
}

}  // namespace Orvanta
