/*
 * Builds the Module Creator panel once, as a fixed stack of sections, and then keeps it in step
 * with the creator model and the app's appearance through signals. A document change runs
 * rebuildDraft, rebuildInstalled, takeControlsLook and refresh in that order, while the model's
 * other signals run refresh alone, which only shows, hides, enables and retitles what exists. An
 * appearance, text size or theme colour change runs restyle, which walks the list of widgets
 * recorded by styled. Clicks go the other way: they hand a model task to startCreatorOperation,
 * and the result comes back as model signals. The file-local widgets at the top let the effort
 * picker and its title share a narrow row.
 */
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/views/ModuleCreatorCapabilitiesView.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/kit/controls/HandPlacedWidget.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// These two factors are applied to the same palette ink, by ink() and secondaryInk(), so primary
// and secondary text differ only in opacity.
constexpr double draftInkOpacity = 0.76;
constexpr double draftSecondaryOpacity = 0.5;
// The platform's regular and small control sizes.
constexpr double buttonPoints = 13;
constexpr double smallControlPoints = 11;
// The trash symbol at the body text's size, in its 28-point frame.
constexpr double clearSymbolPoints = 15;
// The picker lists the levels in this order. A stored level that is missing here is not found by
// findData, which gives index -1 and leaves the picker with no selection.
constexpr AIReasoningLevel offeredEfforts[] = {AIReasoningLevel::low, AIReasoningLevel::medium,
                                               AIReasoningLevel::high, AIReasoningLevel::xhigh};

QFrame* draftDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// Hands back two things: the widget as the result and its layout through the pointer argument. The
// constructor passes the same local variable each time, so that variable means the most recently
// made column.
QWidget* draftColumn(QWidget* parent, int spacing, QVBoxLayout** layout) {
  auto* column = new QWidget(parent);
  *layout = new QVBoxLayout(column);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(spacing);
  return column;
}

// A picker as wide as its longest level where its row has room; narrower
// where the row has none, with the chosen level cut at its end.
class FittingComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Takes the smaller of the base class's minimum and the width the style needs around a lone
  // ellipsis, so the result is never wider than the ordinary minimum. The height stays that of the
  // base class.
  QSize minimumSizeHint() const override {
    // Room for an ellipsis beside the arrow.
    QStyleOptionComboBox option;
    // The qualified call skips the override below, which cuts the text to the present field width;
    // the minimum must not depend on the width the picker happens to have now.
    QComboBox::initStyleOption(&option);
    const QSize contents(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2, fontMetrics().height());
    QSize least = QComboBox::minimumSizeHint();
    least.setWidth(std::min(least.width(), style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width()));
    return least;
  }

 protected:
  // The combo box fills its style option here before it paints, so cutting the text in the option
  // changes only what is drawn. The item's own text and data stay whole.
  void initStyleOption(QStyleOptionComboBox* option) const override {
    QComboBox::initStyleOption(option);
    // The field is measured with the option the base class has just filled in, so this has to
    // follow that call. Two pixels are held back from the measured width.
    const int field = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this).width();
    option->currentText = fontMetrics().elidedText(option->currentText, Qt::ElideRight, field - 2);
  }
};

// A picker and its wrapped title side by side. The title asks for its one
// line and wraps where the row has less room; the picker gives up width
// only once the title is down to its longest word (a box layout would take
// from both alike and cut the chosen level beside a title with room).
class TitledPickerRow final : public HandPlacedWidget {
 public:
  // Both widgets arrive with another parent and are moved into this row, which from then on places
  // them and deletes them with itself.
  TitledPickerRow(QLabel* title, QComboBox* picker, QWidget* parent)
      : HandPlacedWidget(parent), title_(title), picker_(picker) {
    title_->setParent(this);
    picker_->setParent(this);
  }
  // The preferred width leaves the title on one line beside the picker at its full preferred
  // width; the height is then worked out for exactly that width.
  QSize sizeHint() const override {
    const int width = oneLine() + spacing + picker_->sizeHint().width();
    return {width, heightForWidth(width)};
  }
  // The narrowest row holds the title at its own minimum and the picker cut down to its minimum,
  // so the height here is that of the fully wrapped title, or of the picker if that is taller.
  QSize minimumSizeHint() const override {
    const int width = title_->minimumSizeHint().width() + spacing + picker_->minimumSizeHint().width();
    return {width, heightForWidth(width)};
  }
  bool hasHeightForWidth() const override { return true; }
  // Uses the same split as place(), so the height reported to the parent layout matches the
  // wrapping the title really gets.
  int heightForWidth(int width) const override {
    return std::max(title_->heightForWidth(split(width)), picker_->sizeHint().height());
  }

 private:
  static constexpr int spacing = 6;
  // Measured from the font metrics because a word-wrapping label's size hint need not be one line
  // wide. The label's contents margins and its margin on both sides are added, with one pixel to
  // spare.
  int oneLine() const {
    const QMargins margins = title_->contentsMargins();
    return title_->fontMetrics().size(Qt::TextSingleLine, title_->text()).width() + margins.left() +
           margins.right() + 2 * title_->margin() + 1;
  }
  // The title's width in a row `width` wide.
  int split(int width) const {
    // Example with a picker hint of 120, a one-line title of 140 and a least title width of 60: a
    // row of 300 leaves 174, capped at 140; a row of 220 leaves 94, so the title wraps; a row of
    // 170 leaves 44, raised to 60. Taking the maximum for the upper bound keeps the bounds in
    // order for std::clamp even if the least width exceeds one line.
    const int least = title_->minimumSizeHint().width();
    return std::clamp(width - spacing - picker_->sizeHint().width(), least, std::max(least, oneLine()));
  }
  void place() override {
    // The title is settled first and the picker gets the rest, up to its hint. With the widths
    // 120, 140 and 60 for picker hint, one line and least title, a row of 170 gives the title 60
    // and the picker 170 - 6 - 60 = 104, the first point at which the picker shrinks.
    const int titleWidth = split(width());
    const int pickerWidth = std::clamp(width() - spacing - titleWidth, picker_->minimumSizeHint().width(),
                                       picker_->sizeHint().width());
    const int titleHeight = title_->heightForWidth(titleWidth);
    const int pickerHeight = picker_->sizeHint().height();
    // The title sits at the left edge and the picker at the right edge, each centred vertically,
    // so spare width gathers between them.
    title_->setGeometry(0, (height() - titleHeight) / 2, titleWidth, titleHeight);
    picker_->setGeometry(width() - pickerWidth, (height() - pickerHeight) / 2, pickerWidth, pickerHeight);
  }

  QLabel* title_;
  QComboBox* picker_;
};

}  // namespace

// The menu is looked up at each click, so it can be set or replaced after construction; with none
// set, a click does nothing here. popup() returns at once instead of waiting for a choice.
ModuleCreatorMenuButton::ModuleCreatorMenuButton(QString title, QWidget* parent) : HoverButton(std::move(title), parent) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (menu_) menu_->popup(mapToGlobal(rect().bottomLeft()));
  });
}

QString ModuleCreatorDraftView::installedNotice() {
  return tr("Saved locally. The module appears at the bottom of the right desktop stack.");
}

// The list is built on the first call and lives until the program ends, so references to its
// entries stay valid; the menu actions in the constructor depend on that. Titles are only marked
// for translation here and are translated with tr() when the menu is built.
const std::vector<ModuleCreatorDraftView::LocalExample>& ModuleCreatorDraftView::localExamples() {
  using Model = ModuleCreatorModel;
  static const std::vector<LocalExample> examples{
      {QT_TR_NOOP("Canyon rivals · native racing"), [](Model& m) { return m.startNativeExample(QStringLiteral("racing")); }, false},
      {QT_TR_NOOP("Orbital instrument · native synth"),
       [](Model& m) { return m.startNativeExample(QStringLiteral("instrument")); }, false},
      {QT_TR_NOOP("Snow reports · data explorer"), [](Model& m) { return m.loadSnowReportsExample(); }, false},
      {QT_TR_NOOP("Terrain rivals · native world"), [](Model& m) { return m.loadTerrainRivalsExample(); }, false},
      {QT_TR_NOOP("Orbital Patrol · game"), [](Model& m) { return m.loadOrbitalPatrolExample(); }, true},
      {QT_TR_NOOP("Orbital Survey · 3D game"), [](Model& m) { return m.loadOrbitalSurveyExample(); }, true},
      {QT_TR_NOOP("Price calculator · app"), [](Model& m) { return m.loadPriceCalculatorExample(); }, true},
      {QT_TR_NOOP("MP3 player"), [](Model& m) { return m.loadMP3PlayerExample(); }, true},
      {QT_TR_NOOP("Lunar crawler"), [](Model& m) { return m.loadTerrainExplorationExample(); }, true},
      {QT_TR_NOOP("Daily habits"), [](Model& m) { return m.loadDailyHabitsExample(); }, true},
      {QT_TR_NOOP("Trip countdown"), [](Model& m) { return m.loadTripCountdownExample(); }, true},
      {QT_TR_NOOP("Service status · sample"), [](Model& m) { return m.loadServiceStatusExample(); }, true},
  };
  return examples;
}

// Creates every permanent widget and connects it, then fills in the parts that depend on the
// document. The member pointers must all be set before the first rebuildDraft, takeControlsLook
// and refresh at the end, since refresh uses most of them without a null check.
ModuleCreatorDraftView::ModuleCreatorDraftView(AppModel& app, ModuleCreatorModel& creator, QWidget* parent)
    : QWidget(parent), app_(app), creator_(creator), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("moduleCreatorDraft"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);

  QVBoxLayout* column = nullptr;
  introduction_ = draftColumn(this, 12, &column);
  column->addWidget(styledText(
      tr("Describe what your module should do, or start with a local example. Creator combines Orvanta’s supported "
         "controls, data connections and procedural graphics. See what can be created below."),
      11, TextInk::primary, introduction_));
  column->addWidget(styledText(
      tr("Your description and the current draft are sent to the selected AI provider. Never enter API keys or "
         "other sensitive data. A failed request is not retried automatically."),
      10, TextInk::secondary, introduction_));
  layout_->addWidget(introduction_);

  // From here column points at the banner's layout; the introduction's layout stays with its
  // widget.
  banner_ = draftColumn(this, 8, &column);
  column->addWidget(styledText(tr("A module may have had trouble opening. Continue with your saved modules "
                                      "turned off, then turn them on individually or add something new."),
                                   11, TextInk::primary, banner_));
  // The prominent bordered button in the desktop's hover look.
  continue_ = new HoverButton(tr("Continue with modules off"), banner_);
  continue_->setObjectName(QStringLiteral("continueWithModulesOff"));
  continue_->setAccessibleName(tr("Continue with modules off"));
  // Registers the button for font changes only. Its ground colour follows the theme and is set
  // again separately in restyle.
  styled(*continue_, buttonPoints);
  continue_->setGround(appThemeColor(app_), 6);
  continue_->setTitleColor(Qt::white);
  continue_->setHoverColor(Qt::white);
  continue_->setContentPadding(10, 4);
  connect(continue_, &QAbstractButton::clicked, this,
          [this] { startCreatorOperation(creator_.continueWithModulesOff()); });
  column->addWidget(continue_, 0, Qt::AlignLeft);
  layout_->addWidget(banner_);

  capabilities_ = new ModuleCreatorCapabilitiesView(scale(app_.appFontSize()), ink(), this);
  layout_->addWidget(capabilities_);

  auto* controls = new QHBoxLayout;
  // The row's own default spacing, not the panel's 12 between rows.
  controls->setSpacing(6);
  // The borderless menu in the desktop controls' hover look, at the small control size.
  examples_ = new ModuleCreatorMenuButton(tr("Local examples"), this);
  examples_->setObjectName(QStringLiteral("localExamples"));
  examples_->setAccessibleName(tr("Local examples"));
  styled(*examples_, smallControlPoints);
  examples_->setTitleColor(ink());
  examples_->setLightInk(app_.usesDarkDesktopAppearance());
  examples_->setContentPadding(4, 3);
  auto* examplesMenu = new QMenu(examples_);
  for (const auto& example : localExamples()) {
    // The entry is captured by reference, which holds because localExamples() returns a static
    // list that is never changed.
    connect(examplesMenu->addAction(tr(example.title)), &QAction::triggered, this, [this, &example] {
      // The follow-up can run after the load has waited, so it reaches the creator through a
      // guarded pointer and does nothing if the creator is gone.
      QPointer<ModuleCreatorModel> creator(&creator_);
      // The notice text waits for the load to end, and is set only for entries marked for it and
      // only when the creator reports no error, so a failed load does not claim success.
      startCreatorOperation(example.load(creator_), this, [creator, notice = example.notice] {
        // The examples the assistant could not have made say that nothing was asked of it.
        if (creator && notice && !creator->error())
          creator->setNotice(tr("Local example loaded. No AI request was made."));
      });
    });
  }
  examples_->setMenu(examplesMenu);
  controls->addWidget(examples_);
  controls->addStretch(1);
  // A plain button: its symbol alone, white or black under the pointer.
  clear_ = new HoverButton(QString(), this);
  clear_->setObjectName(QStringLiteral("clearProject"));
  clear_->setFixedSize(28, 28);
  clear_->setCentersContent(true);
  clear_->setLeadingSymbol(QStringLiteral("trash"));
  clear_->setSymbolSize(scaledSymbolSide(clearSymbolPoints, scale(app_.appFontSize())));
  clear_->setTitleColor(ink());
  clear_->setLightInk(app_.usesDarkDesktopAppearance());
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->setToolTip(tr("Clear current module project"));
  clear_->setAccessibleName(tr("Clear current module project"));
  connect(clear_, &QAbstractButton::clicked, this, &ModuleCreatorDraftView::requestClearProject);
  controls->addWidget(clear_);
  effort_ = new FittingComboBox(this);
  effort_->setObjectName(QStringLiteral("moduleCreatorEffort"));
  effort_->setAccessibleName(tr("Module Creator effort"));
  // AI Chat scrolls over the panel.
  keepWheelForScrolling(effort_);
  styled(*effort_, smallControlPoints);
  // It gives up width before the row leaves the card.
  effort_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Each item carries its level as an integer, so choosing and showing a level go through the item
  // data and not through the row number.
  for (const auto level : offeredEfforts) effort_->addItem(title(level), static_cast<int>(level));
  const auto showEffort = [this] {
    effort_->setCurrentIndex(effort_->findData(static_cast<int>(app_.moduleCreatorReasoningLevel())));
  };
  showEffort();
  // activated is emitted for a choice by the user and not for setCurrentIndex, so showEffort can
  // update the picker without writing the level back to the app.
  connect(effort_, &QComboBox::activated, this, [this](int index) {
    app_.setModuleCreatorReasoningLevel(static_cast<AIReasoningLevel>(effort_->itemData(index).toInt()));
  });
  connect(&app_, &AppModel::moduleCreatorReasoningLevelChanged, this, showEffort);
  auto* effortTitle = styledText(tr("Module Creator effort"), smallControlPoints, TextInk::primary, this);
  effortTitle->setObjectName(QStringLiteral("moduleCreatorEffortTitle"));
  // It wraps, so that the row fits the narrowest card at every text size.
  effortTitle->setWordWrap(true);
  effortTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  effortTitle->setBuddy(effort_);
  effortTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The row takes both widgets over from the panel, so the controls layout sees a single item and
  // cannot divide the width between them itself.
  controls->addWidget(new TitledPickerRow(effortTitle, effort_, this));
  layout_->addLayout(controls);

  // Recorded with its own ink, so restyle changes the font size but leaves the red set on the next
  // line alone.
  error_ = styledText(QString(), 11, TextInk::own, this, true);
  setInkColour(*error_, Qt::red);
  error_->setObjectName(QStringLiteral("creatorError"));
  layout_->addWidget(error_);
  notice_ = styledText(QString(), 11, TextInk::primary, this, true);
  notice_->setObjectName(QStringLiteral("creatorNotice"));
  layout_->addWidget(notice_);

  draftSection_ = draftColumn(this, 12, &column);
  column->addWidget(draftDivider(draftSection_));
  // An empty layout that keeps the title's place in the column; rebuildDraft puts the title in
  // when a draft exists. previewSlot_ below does the same for the preview.
  draftTitleSlot_ = new QVBoxLayout;
  column->addLayout(draftTitleSlot_);
  column->addWidget(styledText(tr("Preview · local data · no network access"), 10, TextInk::secondary, draftSection_));
  previewSlot_ = new QVBoxLayout;
  column->addLayout(previewSlot_);
  auto* checkRow = new QHBoxLayout;
  test_ = new QPushButton(draftSection_);
  test_->setObjectName(QStringLiteral("testLocally"));
  styled(*test_, buttonPoints);
  connect(test_, &QPushButton::clicked, this, [this] { startCreatorOperation(creator_.checkDraftLocally()); });
  checkRow->addWidget(test_);
  passed_ = new QWidget(draftSection_);
  passed_->setObjectName(QStringLiteral("checksPassed"));
  auto* passedRow = new QHBoxLayout(passed_);
  passedRow->setContentsMargins(0, 0, 0, 0);
  passedRow->setSpacing(4);
  passedSymbol_ = new QLabel(passed_);
  passedSymbol_->setObjectName(QStringLiteral("checksPassedSymbol"));
  passedSymbol_->setProperty("symbolName", QStringLiteral("checkmark.circle"));
  // Needs passedSymbol_ to exist, and is repeated by restyle because a pixmap does not follow font
  // or ink changes by itself.
  drawPassedSymbol();
  passedRow->addWidget(passedSymbol_);
  auto* passedText = styledText(tr("Checks passed"), 10, TextInk::primary, passed_);
  passedText->setWordWrap(false);
  passedRow->addWidget(passedText);
  passed_->setAccessibleName(tr("Checks passed"));
  checkRow->addWidget(passed_);
  checkRow->addStretch(1);
  column->addLayout(checkRow);
  diagnostic_ = new ModuleCreatorDisclosure(tr("Local diagnostic"), scaledFont(11), ink(), draftSection_);
  diagnostic_->setObjectName(QStringLiteral("localDiagnostic"));
  // Starts empty and is filled by refresh from the latest local test. It belongs to the
  // disclosure's content, so it folds away with it.
  diagnosticSummary_ = styledText(QString(), 10, TextInk::primary, diagnostic_->content(), true);
  diagnostic_->contentLayout()->addWidget(diagnosticSummary_);
  repair_ = new QPushButton(tr("Prepare repair in AI Chat"), diagnostic_->content());
  repair_->setObjectName(QStringLiteral("prepareRepair"));
  styled(*repair_, buttonPoints);
  connect(repair_, &QPushButton::clicked, this, [this] { startCreatorOperation(creator_.prepareRepair()); });
  diagnostic_->contentLayout()->addWidget(repair_, 0, Qt::AlignLeft);
  diagnostic_->contentLayout()->addWidget(
      styledText(tr("Only this diagnostic and the recipe are prepared in the chat; you review them before "
                        "sending."),
                     10, TextInk::primary, diagnostic_->content()));
  column->addWidget(diagnostic_);
  install_ = new QPushButton(draftSection_);
  install_->setObjectName(QStringLiteral("installDraft"));
  styled(*install_, buttonPoints);
  connect(install_, &QPushButton::clicked, this, &ModuleCreatorDraftView::installDraft);
  column->addWidget(install_, 0, Qt::AlignLeft);
  layout_->addWidget(draftSection_);

  installedSection_ = draftColumn(this, 12, &column);
  column->addWidget(draftDivider(installedSection_));
  column->addWidget(styledText(tr("Installed modules"), 12, TextInk::primary, installedSection_, false, QFont::DemiBold));
  installedRows_ = new QVBoxLayout;
  installedRows_->setSpacing(12);
  column->addLayout(installedRows_);
  layout_->addWidget(installedSection_);
  // The rows keep to the top of a taller panel. A stretch, not a top
  // alignment of the layout: an aligned layout is given its size hint's
  // height, which, measured at another width, cuts every wrapped text.
  layout_->addStretch(1);

  // The order matters: the rebuilds may create a preview and Manage buttons, takeControlsLook then
  // gives those new controls their faces, and refresh last sets their enabled state and the
  // visibility of the sections.
  connect(&creator_, &ModuleCreatorModel::documentChanged, this, [this] {
    rebuildDraft();
    rebuildInstalled();
    takeControlsLook();
    refresh();
  });
  // These changes need no new widgets, so refresh alone answers them. Looping over the signals in
  // a braced list requires them all to have the same member pointer type; a signal with other
  // parameters needs a connect of its own.
  for (auto signal : {&ModuleCreatorModel::messagesChanged, &ModuleCreatorModel::isSafeModeChanged,
                      &ModuleCreatorModel::loadedChanged, &ModuleCreatorModel::loadFailedChanged,
                      &ModuleCreatorModel::isBusyChanged, &ModuleCreatorModel::isGeneratingChanged,
                      &ModuleCreatorModel::isTestingChanged, &ModuleCreatorModel::errorChanged,
                      &ModuleCreatorModel::noticeChanged, &ModuleCreatorModel::localTestChanged})
    connect(&creator_, signal, this, &ModuleCreatorDraftView::refresh);
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged})
    connect(&app_, signal, this, &ModuleCreatorDraftView::restyle);
  // The same four steps as for a document change, run once by hand because a document that is
  // already present sends no signal.
  rebuildDraft();
  rebuildInstalled();
  takeControlsLook();
  refresh();
  // Shown means the library is wanted: load it once, with the session tracked.
  startCreatorOperation(creator_.loadLibraryIfNeeded(true));
}

// Starts from the panel's own font, so family and other traits are shared, and replaces size and
// weight. At a scale of 1.2, for example, 10 points become 12.
QFont ModuleCreatorDraftView::scaledFont(double points, QFont::Weight weight) const {
  QFont font = this->font();
  setLayoutPointSize(font, points * scale(app_.appFontSize()));
  font.setWeight(weight);
  return font;
}

// Worked out from the current appearance at each call and not stored, so callers that keep the
// colour, such as the preview and the symbols, have to be given it again in restyle.
QColor ModuleCreatorDraftView::ink() const {
  return withAlpha(DesktopDashboardPalette::forDarkAppearance(app_.usesDarkDesktopAppearance()).ink, draftInkOpacity);
}

QColor ModuleCreatorDraftView::secondaryInk() const {
  return withAlpha(DesktopDashboardPalette::forDarkAppearance(app_.usesDarkDesktopAppearance()).ink,
                   draftSecondaryOpacity);
}

// Use this in place of setFont for any text that should follow the text size: the entry is
// recorded for restyle and applied at once through the same code, so the first look and later ones
// agree.
void ModuleCreatorDraftView::styled(QWidget& widget, double points, TextInk ink, QFont::Weight weight) {
  styledTexts_.push_back({&widget, points, weight, ink});
  applyStyle(styledTexts_.back());
}

// The label is made with a blank font and colour because styled sets the font straight away, and
// the ink too unless it is the text's own.
QLabel* ModuleCreatorDraftView::styledText(const QString& text, double points, TextInk ink, QWidget* parent,
                                           bool selectable, QFont::Weight weight) {
  QLabel* label = plainTextLabel(text, QFont(), QColor(), parent, selectable);
  styled(*label, points, ink, weight);
  return label;
}

// Uses the widget without a null check, so the entry must still be alive: styled passes one it has
// just recorded, and restyle drops the dead ones first.
void ModuleCreatorDraftView::applyStyle(const StyledText& styled) const {
  styled.widget->setFont(scaledFont(styled.points, styled.weight));
  if (styled.ink != TextInk::own) {
    // Works on a copy of the widget's palette and changes only the text colour, so the other roles
    // keep what was set on them.
    QPalette colours = styled.widget->palette();
    colours.setColor(QPalette::WindowText, styled.ink == TextInk::primary ? ink() : secondaryInk());
    styled.widget->setPalette(colours);
  }
}

// The side is the line height of the 10-point text beside it, so symbol and words grow together
// with the text size.
void ModuleCreatorDraftView::drawPassedSymbol() {
  const int side = QFontMetrics(scaledFont(10)).height();
  passedSymbol_->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), ink(), side).pixmap(side, side));
}

void ModuleCreatorDraftView::takeControlsLook() {
  // The draft stands on the chat's ground: its buttons, pickers and the
  // preview's fields take that appearance's faces.
  const bool dark = app_.usesDarkDesktopAppearance();
  // Has to run again after controls are added, since it only reaches the children that exist at
  // the time of the call.
  takeDesktopControlsLookInside(*this, dark);
  // Line edits are gone through separately, at any depth, and those that already have a face of
  // their own keep it.
  for (QLineEdit* field : findChildren<QLineEdit*>())
    if (!hasFaceOfItsOwn(*field)) takeDesktopControlsLook(*field, dark);
}

void ModuleCreatorDraftView::restyle() {
  // Rebuilding the installed rows leaves entries whose guarded pointers have turned null. They
  // must go before the loop, because applyStyle dereferences each widget.
  std::erase_if(styledTexts_, [](const StyledText& styled) { return !styled.widget; });
  for (const auto& styled : styledTexts_) applyStyle(styled);
  // A picker keeps its least size at a new font until its style changes.
  remeasureAtNewFont(*effort_);
  const bool dark = app_.usesDarkDesktopAppearance();
  continue_->setGround(appThemeColor(app_), 6);
  // The cast gives both entries the type HoverButton*, which the braced list needs to deduce one
  // element type.
  for (HoverButton* button : {static_cast<HoverButton*>(examples_), clear_}) {
    button->setTitleColor(ink());
    button->setLightInk(dark);
  }
  clear_->setSymbolSize(scaledSymbolSide(clearSymbolPoints, scale(app_.appFontSize())));
  drawPassedSymbol();
  diagnostic_->setHeaderStyle(scaledFont(11), ink());
  // Its texts are fixed: made anew in the new look, open if it was.
  const bool expanded = capabilities_->isExpanded();
  // The replacement is built and given the old open state before the swap, so the section keeps
  // its place in the layout.
  auto* capabilities = new ModuleCreatorCapabilitiesView(scale(app_.appFontSize()), ink(), this);
  capabilities->setExpanded(expanded);
  // replaceWidget returns the old layout item, which the caller then owns; deleting it frees the
  // item and not the widget. The old widget is hidden at once because deleteLater removes it only
  // later, and until then it would still be drawn over the panel.
  delete layout_->replaceWidget(capabilities_, capabilities);
  capabilities_->hide();
  capabilities_->deleteLater();
  capabilities_ = capabilities;
  // The title and the preview are null while there is no draft. When one is created later,
  // rebuildDraft gives it the current look itself.
  if (draftTitle_)
    draftTitle_->setAppearance(DesktopDashboardPalette::forDarkAppearance(dark), app_.appFontSize());
  if (preview_) {
    preview_->setInk(ink());
    preview_->setFontScale(scale(app_.appFontSize()));
    preview_->setAccent(appThemeColor(app_));
  }
  takeControlsLook();
}

// Derives every visibility, label and enabled state anew from the creator, so it can run at any
// time and any number of times, in whatever order the signals arrive.
void ModuleCreatorDraftView::refresh() {
  const bool available = creator_.isAvailable();
  const auto& document = creator_.document();
  const auto& messages = creator_.messages();
  introduction_->setVisible(messages.isEmpty());
  banner_->setVisible(creator_.isSafeMode());
  // This button has its own condition, loaded and not busy, instead of the shared availability
  // used by the other buttons.
  continue_->setEnabled(creator_.loaded() && !creator_.isBusy());
  clear_->setEnabled(available);
  examples_->setEnabled(available);
  // The effort stays selectable through other work and is locked only while a generation runs.
  effort_->setEnabled(!creator_.isGenerating());
  error_->setVisible(creator_.error().has_value());
  error_->setText(creator_.error().value_or(QString()));
  const QString& notice = creator_.notice();
  // A notice the conversation already shows as its last message is not repeated.
  const bool repeatsLastMessage = !messages.isEmpty() && messages.back().text == notice;
  // The notice is held back during generation too; its text is still set below, so it is current
  // once it is shown again.
  notice_->setVisible(!notice.isEmpty() && !repeatsLastMessage && !creator_.isGenerating());
  notice_->setText(notice);
  // In safe mode the section is hidden even if a draft exists; its widgets are kept and appear
  // again when safe mode ends.
  draftSection_->setVisible(document.draft.has_value() && !creator_.isSafeMode());
  if (preview_) preview_->setInteractive(available);
  test_->setText(creator_.isTesting() ? tr("Checking locally…") : tr("Test locally"));
  test_->setEnabled(available);
  passed_->setVisible(creator_.draftPassedLocalChecks());
  diagnostic_->setVisible(creator_.localTest().has_value());
  diagnosticSummary_->setText(creator_.localTest() ? creator_.localTest()->summary() : QString());
  repair_->setEnabled(available);
  // A draft with an editing id stands for a revision of an installed module, and one without it
  // for a new module; only the label changes, as both go through installDraft.
  install_->setText(document.editingID ? tr("Install revision") : tr("Add to desktop"));
  install_->setEnabled(available);
  installedSection_->setVisible(!document.installed.isEmpty());
  // New Manage buttons get their state only here, which is why refresh has to follow
  // rebuildInstalled.
  for (auto* manage : manageButtons_) manage->setEnabled(available);
}

// Brings title and preview in line with the document's draft: removes both if there is none,
// updates them in place if they exist, and creates them otherwise.
void ModuleCreatorDraftView::rebuildDraft() {
  const auto& draft = creator_.document().draft;
  if (!draft) {
    delete draftTitle_;
    draftTitle_ = nullptr;
    // Deferred deletion lets the preview finish an event it may be handling. The pointer is
    // cleared at once, so refresh and restyle no longer touch it.
    if (preview_) preview_->deleteLater();
    preview_ = nullptr;
    return;
  }
  const QString symbol = QStringLiteral("square.stack.3d.up");
  if (draftTitle_) {
    draftTitle_->setTitle(draft->name, symbol);
  } else {
    draftTitle_ = new DesktopModuleTitle(draft->name, symbol, std::nullopt, draftSection_);
    draftTitle_->setAppearance(DesktopDashboardPalette::forDarkAppearance(app_.usesDarkDesktopAppearance()),
                               app_.appFontSize());
    draftTitleSlot_->addWidget(draftTitle_);
  }
  // Keeping the same preview for a changed recipe skips the options below, so whatever can change
  // later has to be pushed elsewhere: interactivity by refresh, and ink, scale and accent by
  // restyle.
  if (preview_) {
    preview_->setRecipe(*draft);
    return;
  }
  ModuleRecipeViewOptions options;
  options.compact = false;
  options.interactive = creator_.isAvailable();
  options.accent = appThemeColor(app_);
  // The preview calls this for each interaction it reports. The guarded pointer makes the call do
  // nothing once the creator has been destroyed.
  options.action = [creator = QPointer<ModuleCreatorModel>(&creator_)](
                       const QString& componentID, const std::optional<QString>& itemID, double value) {
    if (creator) startCreatorOperation(creator->recordInteraction(componentID, itemID, std::nullopt, value));
  };
  options.fontScale = scale(app_.appFontSize());
  options.ink = ink();
  preview_ = new ModuleRecipeView(*draft, std::move(options), draftSection_);
  previewSlot_->addWidget(preview_);
}

// Compares a snapshot of what the rows display with the one last built and rebuilds all rows if
// anything differs. Hiding a module, for instance, flips its visible flag, so its menu is made
// again with Show instead of Hide.
void ModuleCreatorDraftView::rebuildInstalled() {
  // A change of the draft alone leaves the installed rows (and an open menu) as they are.
  QList<InstalledRow> rows;
  for (const auto& module : creator_.document().installed) {
    rows.append({module.id, module.recipe.name, module.visible, module.previous.has_value()});
  }
  // With no modules the button list is empty and the function goes on, but the loop below then has
  // nothing to build.
  if (rows == shownInstalled_ && !manageButtons_.isEmpty()) return;
  shownInstalled_ = rows;
  emptyLayout(installedRows_);
  // The list holds plain pointers to buttons in the old rows, so it must be cleared together with
  // them.
  manageButtons_.clear();
  for (const auto& module : creator_.document().installed) {
    QVBoxLayout* column = nullptr;
    auto* row = draftColumn(installedSection_, 5, &column);
    // The name ends in the module's id in upper case without braces, which tells the rows apart
    // even when two modules share a name.
    row->setObjectName(QStringLiteral("installed.") + module.id.toString(QUuid::WithoutBraces).toUpper());
    column->addWidget(styledText(module.recipe.name, 12, TextInk::primary, row));
    auto* manage = new QToolButton(row);
    manage->setObjectName(QStringLiteral("manageModule"));
    manage->setText(tr("Manage"));
    manage->setPopupMode(QToolButton::InstantPopup);
    styled(*manage, smallControlPoints);
    auto* menu = new QMenu(manage);
    // The id is copied because the menu entries are picked later, when the document's list and the
    // reference into it may have changed.
    const QUuid id = module.id;
    connect(menu->addAction(tr("Edit")), &QAction::triggered, this,
            [this, id] { startCreatorOperation(creator_.editModule(id)); });
    // The label and the action share this one captured value, so Hide always asks for hidden and
    // Show for visible.
    const bool visible = module.visible;
    connect(menu->addAction(visible ? tr("Hide") : tr("Show")), &QAction::triggered, this,
            [this, id, visible] { startCreatorOperation(creator_.setModuleVisible(!visible, id)); });
    // The entry exists only while there is an earlier version to go back to. The snapshot records
    // that too, so gaining or losing one rebuilds the menu.
    if (module.previous) {
      connect(menu->addAction(tr("Restore previous")), &QAction::triggered, this,
              [this, id] { startCreatorOperation(creator_.restorePrevious(id)); });
    }
    connect(menu->addAction(tr("Remove")), &QAction::triggered, this, [this, id] { requestRemove(id); });
    manage->setMenu(menu);
    column->addWidget(manage, 0, Qt::AlignLeft);
    // Appended in the order of the installed list, because manageMenu pairs the two by position.
    manageButtons_.append(manage);
    installedRows_->addWidget(row);
  }
}

// Finds the module's position and returns the menu of the button at the same position, or null for
// an unknown id. The loop stops at the shorter list, as the document can be ahead of the rows
// until they are rebuilt.
QMenu* ModuleCreatorDraftView::manageMenu(const QUuid& id) const {
  const auto& installed = creator_.document().installed;
  for (qsizetype i = 0; i < installed.size() && i < manageButtons_.size(); ++i) {
    // The cast holds because rebuildInstalled puts only QToolButtons in the list.
    if (installed[i].id == id) return static_cast<QToolButton*>(manageButtons_[i])->menu();
  }
  return nullptr;
}

void ModuleCreatorDraftView::requestClearProject() {
  // A request made while the question is open is ignored, so there is at most one box.
  if (clearConfirmation_) return;
  clearConfirmation_ = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, this);
  setAlertTexts(*clearConfirmation_, tr("Clear current module project?"),
                tr("This clears the current Module Creator chat, prompt, draft, and local checks. Installed modules "
                   "and other AI chats are kept. This cannot be undone."));
  clearConfirmation_->setObjectName(QStringLiteral("clearProjectConfirmation"));
  auto* clear = clearConfirmation_->addButton(tr("Clear project"), QMessageBox::DestructiveRole);
  // Return keeps the project: clearing cannot be undone.
  clearConfirmation_->setDefaultButton(clearConfirmation_->addButton(QMessageBox::Cancel));
  // The answer arrives here, since open() below does not wait. The clicked button is read first;
  // the box is then deleted later and not at once, because it is the sender of this very signal.
  // Clearing the pointer allows the next request, and anything but the clear button counts as no.
  connect(clearConfirmation_, &QMessageBox::finished, this, [this, clear] {
    const bool confirmed = clearConfirmation_->clickedButton() == clear;
    clearConfirmation_->deleteLater();
    clearConfirmation_ = nullptr;
    if (confirmed) startCreatorOperation(creator_.clearProject());
  });
  clearConfirmation_->open();
}

// The id is stored before the check for an open box, so a second request changes the target of the
// question already showing and opens no other. The answer empties removeID_ whether it is yes or
// no, so nothing carries over to the next question.
void ModuleCreatorDraftView::requestRemove(const QUuid& id) {
  removeID_ = id;
  if (removeConfirmation_) return;
  removeConfirmation_ = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, this);
  setAlertTexts(*removeConfirmation_, tr("Remove this module and its local data?"), {});
  removeConfirmation_->setObjectName(QStringLiteral("removeModuleConfirmation"));
  auto* remove = removeConfirmation_->addButton(tr("Remove"), QMessageBox::DestructiveRole);
  // Return keeps the module and its values.
  removeConfirmation_->setDefaultButton(removeConfirmation_->addButton(QMessageBox::Cancel));
  connect(removeConfirmation_, &QMessageBox::finished, this, [this, remove] {
    // Exactly the module chosen when "Remove" was picked, whatever the list holds now.
    const auto target = std::exchange(removeID_, std::nullopt);
    // Read while the box still exists. Cancel, and closing the box without a choice, both leave
    // this false and the module in place.
    const bool confirmed = removeConfirmation_->clickedButton() == remove;
    removeConfirmation_->deleteLater();
    removeConfirmation_ = nullptr;
    // Both conditions are needed: the user's yes, and an id that was waiting when the answer came.
    if (confirmed && target) startCreatorOperation(creator_.removeModule(*target));
  });
  removeConfirmation_->open();
}

// The follow-up runs when the install task has ended, with this panel as its context. The success
// notice is set only if the creator reports no error, so a failed install leaves its error to
// speak for itself.
void ModuleCreatorDraftView::installDraft() {
  startCreatorOperation(creator_.installDraft(), this, [this] {
    if (!creator_.error()) creator_.setNotice(installedNotice());
  });
}

}  // namespace Orvanta
