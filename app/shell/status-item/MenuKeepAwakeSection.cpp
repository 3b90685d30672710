/*
 * Builds the popover's keep-awake section and keeps it in step with AppModel. The constructor
 * makes every widget once; afterwards the refresh methods only set texts, colours and visibility,
 * run by the model's change signals. User input goes the other way: the length controls update the
 * section's own choice and its summary, start hands that choice to the model, and the session
 * buttons and default switches call the model directly. The section shows a started or ended
 * session only when the model reports it. The model is held by reference and must outlive the
 * section.
 */
#include "app/shell/status-item/MenuKeepAwakeSection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/status-item/MenuWidgets.h"
#include "app/system/DisplaySleepNotice.h"

namespace Orvanta {

namespace {

// Secondary and primary follow the palette passed in, while orange and red are fixed colours that
// stay the same in light and dark palettes.
QColor toneColor(ThermalTone tone, const QPalette& palette) {
  switch (tone) {
    case ThermalTone::secondary: return palette.color(QPalette::PlaceholderText);
    case ThermalTone::primary: return palette.color(QPalette::WindowText);
    case ThermalTone::orange: return QColor(255, 149, 0);
    case ThermalTone::red: return QColor(255, 59, 48);
  }
  return palette.color(QPalette::WindowText);
}

// Uses the section's own translation context, as a free function has no tr of its own.
QString onOff(bool value) { return value ? MenuKeepAwakeSection::tr("On") : MenuKeepAwakeSection::tr("Off"); }

}  // namespace

// The order matters: widgets first, then the model's connections, then one call of each refresh to
// fill the labels left empty here. The refresh methods use their labels without null checks, so
// they cannot run before those exist.
MenuKeepAwakeSection::MenuKeepAwakeSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(13);

  auto* title = new QWidget(this);
  auto* titleLayout = new QVBoxLayout(title);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(3);
  auto* headingRow = new QHBoxLayout;
  headingRow->setSpacing(6);
  auto* heading = menuLabel(tr("Keep This Computer Awake"), title);
  heading->setFont(menuFont(this, 1.1, QFont::DemiBold));
  headingRow->addWidget(menuTextSymbol(QStringLiteral("moon.stars.fill"), heading->font(),
                                       palette().color(QPalette::WindowText), title, true));
  headingRow->addWidget(heading, 1);
  titleLayout->addLayout(headingRow);
  subtitle_ = menuLabel(tr("Prevent system sleep for a chosen amount of time."), title);
  subtitle_->setFont(menuFont(this, 0.85));
  subtitle_->setWordWrap(true);
  setMenuLabelColor(subtitle_, palette().color(QPalette::PlaceholderText));
  titleLayout->addWidget(subtitle_);
  layout->addWidget(title);

  // Setup: the length picker, the custom row and the start button.
  setupBlock_ = new QWidget(this);
  auto* setup = new QVBoxLayout(setupBlock_);
  setup->setContentsMargins(0, 0, 0, 0);
  setup->setSpacing(13);
  auto* picker = new QWidget(setupBlock_);
  picker->setAccessibleName(tr("Keep-awake session duration"));
  auto* pickerLayout = new QHBoxLayout(picker);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  pickerLayout->setSpacing(0);
  // A button group is exclusive by default, so checking one segment unchecks the one before it.
  auto* group = new QButtonGroup(picker);
  for (std::size_t i = 0; i < allSessionLengthChoices.size(); ++i) {
    const auto choice = allSessionLengthChoices[i];
    auto* segment = new QToolButton(picker);
    segment->setText(segmentLabel(choice));
    segment->setCheckable(true);
    segment->setObjectName(QStringLiteral("lengthSegment"));
    // The picker's style sheet keeps the content's font from the segments:
    // they get the text size's font, which the content rescales.
    segment->setFont(menuFont(this, 1.0));
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group->addButton(segment);
    // clicked comes from the user and not from setChecked, so setSessionLength can check the
    // segment itself without being called again.
    connect(segment, &QToolButton::clicked, this, [this, choice] { setSessionLength(choice); });
    pickerLayout->addWidget(segment);
    // The slot is the choice's position in allSessionLengthChoices, which lists the enum in its
    // declared order; segment() counts on that when it indexes by the enum's value.
    segments_[i] = segment;
  }
  setup->addWidget(picker);

  customRow_ = new QFrame(setupBlock_);
  customRow_->setObjectName(QStringLiteral("customRow"));
  customRow_->setStyleSheet(QStringLiteral("#customRow { background: rgba(127,127,127,30); border-radius: 9px; }"));
  auto* custom = new QHBoxLayout(customRow_);
  custom->setContentsMargins(10, 8, 10, 8);
  custom->setSpacing(10);
  custom->addWidget(menuLabel(tr("Duration"), customRow_));
  custom->addStretch(1);
  // Written with the same locale that setCustomDurationText reads with, so the field's own text
  // parses back to the same number.
  customField_ = new QLineEdit(QLocale().toString(static_cast<qlonglong>(customDuration_)), customRow_);
  customField_->setFixedWidth(58);
  customField_->setPlaceholderText(tr("Length"));
  customField_->setAccessibleName(tr("Custom session length"));
  // textEdited reports typing only. The setText below, which rewrites the field when it is left,
  // therefore does not come back here as input.
  connect(customField_, &QLineEdit::textEdited, this, &MenuKeepAwakeSection::setCustomDurationText);
  // Leaving the field shows the length that counts.
  connect(customField_, &QLineEdit::editingFinished, this, [this] {
    // Text that did not parse was ignored while typing, so a field left empty or holding letters
    // goes back to the last number accepted.
    customField_->setText(QLocale().toString(static_cast<qlonglong>(customDuration_)));
  });
  custom->addWidget(customField_);
  unitPicker_ = new QComboBox(customRow_);
  unitPicker_->setAccessibleName(tr("Unit"));
  unitPicker_->setFixedWidth(105);
  keepWheelForScrolling(unitPicker_);
  // Items are added in the order of allCustomUnits, so an item's index serves as the index into
  // that array and as the enum's value.
  for (auto unit : allCustomUnits) unitPicker_->addItem(unitLabel(unit));
  // activated fires for the user's pick and not for setCurrentIndex, so setCustomUnit can set the
  // index without a loop.
  connect(unitPicker_, &QComboBox::activated, this,
          [this](int index) { setCustomUnit(allCustomUnits[static_cast<std::size_t>(index)]); });
  custom->addWidget(unitPicker_);
  setup->addWidget(customRow_);

  startButton_ = new QPushButton(setupBlock_);
  startButton_->setObjectName(QStringLiteral("startButton"));
  startButton_->setMinimumHeight(30);
  startButton_->setDefault(true);
  // The button has no text of its own; a layout inside it holds the symbol, the title and the
  // summary, so that each can have its own font and colour.
  auto* startLayout = new QHBoxLayout(startButton_);
  startLayout->setContentsMargins(10, 0, 10, 0);
  startLayout->setSpacing(8);
  startTitle_ = menuLabel(tr("Start Keep-Awake Session"), startButton_);
  startTitle_->setObjectName(QStringLiteral("startTitle"));
  startTitle_->setFont(menuFont(this, 1.0, QFont::DemiBold));
  // The labels lie on top of the button. Without this they would be the target of the mouse in
  // their area instead of the button.
  startTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // At a large text size beside a long summary the title takes a second
  // line, and the button its height (eventFilter).
  startTitle_->setWordWrap(true);
  // Drawn in the tint's ink by setTint.
  startSymbol_ = menuSymbol(QStringLiteral("moon.stars"), QFontMetrics(startTitle_->font()).height(),
                            startTitle_->palette().color(QPalette::WindowText), startButton_);
  // The ink is kept on the symbol because the event filter draws it anew when the font changes and
  // has no other record of the colour. setTint replaces it.
  startSymbol_->setProperty("symbolInk", startTitle_->palette().color(QPalette::WindowText));
  // Installed after the symbol is made, as the filter's font branch uses startSymbol_ without a
  // check.
  startTitle_->installEventFilter(this);
  startLayout->addWidget(startSymbol_);
  // The title takes the spare width, so it wraps only where the row is too narrow.
  startLayout->addWidget(startTitle_, 1);
  summary_ = menuLabel({}, startButton_);
  summary_->setObjectName(QStringLiteral("startSummary"));
  summary_->setFont(menuFont(this, 0.85));
  summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
  startLayout->addWidget(summary_);
  // Set by hand because the button's own text is empty and would leave assistive tools without a
  // name for it.
  startButton_->setAccessibleName(tr("Start Keep-Awake Session"));
  connect(startButton_, &QPushButton::clicked, this, &MenuKeepAwakeSection::start);
  // The filter asks the button for its layout, so it goes on after the layout is set.
  startButton_->installEventFilter(this);
  setup->addWidget(startButton_);
  layout->addWidget(setupBlock_);

  // The running session.
  currentBlock_ = new QWidget(this);
  auto* current = new QVBoxLayout(currentBlock_);
  current->setContentsMargins(0, 0, 0, 0);
  current->setSpacing(12);
  auto* currentTitle = menuLabel(tr("Current Session"), currentBlock_);
  currentTitle->setFont(menuFont(this, 0.95, QFont::DemiBold));
  current->addWidget(currentTitle);
  auto* statusColumn = new QVBoxLayout;
  statusColumn->setSpacing(2);
  status_ = menuLabel({}, currentBlock_);
  status_->setFont(menuFont(this, 1.4, QFont::DemiBold));
  statusColumn->addWidget(status_);
  endsAt_ = menuLabel({}, currentBlock_);
  endsAt_->setFont(menuFont(this, 0.85));
  setMenuLabelColor(endsAt_, palette().color(QPalette::PlaceholderText));
  statusColumn->addWidget(endsAt_);
  current->addLayout(statusColumn);
  auto* extendRow = new QHBoxLayout;
  plus30_ = new QPushButton(tr("+ 30 min"), currentBlock_);
  plus60_ = new QPushButton(tr("+ 1 hour"), currentBlock_);
  // The two buttons pass 30 and 60 minutes. The new end time appears through refreshSession when
  // the model signals a change, not from this handler.
  connect(plus30_, &QPushButton::clicked, this, [this] { model_.extendKeepAwakeSession(30); });
  connect(plus60_, &QPushButton::clicked, this, [this] { model_.extendKeepAwakeSession(60); });
  extendRow->addWidget(plus30_);
  extendRow->addWidget(plus60_);
  extendRow->addStretch(1);
  current->addLayout(extendRow);
  end_ = new QPushButton(tr("End Current Session"), currentBlock_);
  end_->setFont(menuFont(this, 1.0, QFont::DemiBold));
  end_->setStyleSheet(QStringLiteral(
      "QPushButton { background: rgb(255,59,48); color: white; border-radius: 6px; padding: 6px; }"));
  // The result is dropped on purpose; the section learns of the end through sessionChanged, and of
  // the wait through isEndingKeepAwakeSessionChanged.
  connect(end_, &QPushButton::clicked, this, [this] { (void)model_.endKeepAwakeSession(std::nullopt); });
  current->addWidget(end_);
  layout->addWidget(currentBlock_);

  layout->addWidget(menuDivider(this));

  // The thermal rows.
  auto* thermal = new QWidget(this);
  auto* thermalLayout = new QVBoxLayout(thermal);
  thermalLayout->setContentsMargins(0, 0, 0, 0);
  thermalLayout->setSpacing(12);
  auto* batteryRow = new QHBoxLayout;
  batteryRow->setSpacing(6);
  const QFont batteryTitleFont = withTracking(menuFont(this, 0.85, QFont::DemiBold), 0.45);
  batteryRow->addWidget(menuTextSymbol(QStringLiteral("thermometer.medium"), batteryTitleFont,
                                       palette().color(QPalette::PlaceholderText), thermal),
                        0, Qt::AlignBaseline);
  // Capitals are made after the lookup, so the translation is keyed by, and written in, ordinary
  // case.
  auto* batteryTitle = menuLabel(tr("Battery temperature").toUpper(), thermal);
  batteryTitle->setFont(batteryTitleFont);
  setMenuLabelColor(batteryTitle, palette().color(QPalette::PlaceholderText));
  batteryRow->addWidget(batteryTitle, 0, Qt::AlignBaseline);
  batteryRow->addStretch(1);
  batteryValue_ = menuLabel({}, thermal);
  batteryValue_->setFont(menuFont(this, 1.4, QFont::DemiBold));
  batteryRow->addWidget(batteryValue_, 0, Qt::AlignBaseline);
  thermalLayout->addLayout(batteryRow);
  auto* stateRow = new QHBoxLayout;
  auto* stateTitle = menuLabel(tr("System thermal state"), thermal);
  stateTitle->setFont(menuFont(this, 0.85));
  setMenuLabelColor(stateTitle, palette().color(QPalette::PlaceholderText));
  stateRow->addWidget(stateTitle);
  stateRow->addStretch(1);
  thermalValue_ = menuLabel({}, thermal);
  thermalValue_->setFont(menuFont(this, 0.85));
  stateRow->addWidget(thermalValue_);
  thermalLayout->addLayout(stateRow);
  // The symbol and the text share one widget so that hiding it takes both away, and the row's
  // space with them.
  warningRow_ = new QWidget(thermal);
  auto* warningLine = new QHBoxLayout(warningRow_);
  warningLine->setContentsMargins(0, 0, 0, 0);
  warningLine->setSpacing(4);
  warning_ = menuLabel({}, warningRow_);
  warning_->setWordWrap(true);
  warning_->setFont(menuFont(this, 0.85));
  setMenuLabelColor(warning_, QColor(255, 149, 0));
  warningLine->addWidget(menuTextSymbol(QStringLiteral("exclamationmark.triangle.fill"), warning_->font(),
                                        QColor(255, 149, 0), warningRow_),
                         0, Qt::AlignTop);
  warningLine->addWidget(warning_, 1);
  thermalLayout->addWidget(warningRow_);
  // The history row, once the history window has content.
  if (AppScenes* scenes = sharedScenes(); scenes && scenes->hasContent(AppScene::temperatureHistory)) {
    auto* history = new QPushButton(thermal);
    history->setObjectName(QStringLiteral("temperatureHistoryRow"));
    history->setFlat(true);
    history->setMinimumHeight(34);
    history->setCursor(Qt::PointingHandCursor);
    // Assigned before refreshHistoryFill, which returns at once while historyRow_ is null and
    // would leave the row without its fill.
    historyRow_ = history;
    refreshHistoryFill();
    auto* historyRow = new QHBoxLayout(history);
    historyRow->setContentsMargins(10, 0, 10, 0);
    historyRow->setSpacing(10);
    const QFont historyFont = menuFont(this, 0.95, QFont::Medium);
    auto* chartIcon = menuTextSymbol(QStringLiteral("chart.xyaxis.line"), historyFont,
                                     palette().color(QPalette::WindowText), history);
    chartIcon->setObjectName(QStringLiteral("temperatureHistorySymbol"));
    historyRow->addWidget(chartIcon);
    auto* historyTitle = menuLabel(tr("Temperature History"), history);
    historyTitle->setFont(historyFont);
    historyRow->addWidget(historyTitle);
    historyRow->addStretch(1);
    // The second caption style, semibold.
    auto* chevron = menuTextSymbol(QStringLiteral("chevron.right"), menuFont(this, 0.85 * 0.9, QFont::DemiBold),
                                   palette().color(QPalette::PlaceholderText), history);
    chevron->setObjectName(QStringLiteral("temperatureHistoryChevron"));
    historyRow->addWidget(chevron);
    // The shared scenes are looked up again at the click instead of captured, so the handler holds
    // no pointer that could go stale, and does nothing when there are none.
    connect(history, &QPushButton::clicked, this, [] {
      if (AppScenes* open = sharedScenes()) open->openWindow(AppScene::temperatureHistory);
    });
    thermalLayout->addWidget(history);
  }
  layout->addWidget(thermal);

  layout->addWidget(menuDivider(this));

  // The group holds two alternative bodies: read-only values of the running session, and switches
  // for the defaults. refreshSession shows the one that fits.
  settingsGroup_ = new MenuDisclosureGroup(tr("Settings"), QStringLiteral("gearshape"), 0, this);
  runningChoices_ = new QWidget(settingsGroup_);
  auto* running = new QVBoxLayout(runningChoices_);
  running->setContentsMargins(0, 10, 0, 10);
  running->setSpacing(8);
  const QColor ink = palette().color(QPalette::WindowText);
  // Builds one read-only line and hands its value label back through the reference, which is how
  // runningLid_ and runningDisplay_ get set. Captures by reference, so it is for use inside this
  // constructor only.
  auto readOnlyRow = [&](const QString& rowTitle, const QString& symbol, QLabel*& value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = menuLabel(rowTitle, runningChoices_);
    title->setFont(menuFont(this, 0.95));
    row->addWidget(menuTextSymbol(symbol, title->font(), ink, runningChoices_));
    row->addWidget(title);
    row->addStretch(1);
    value = menuLabel({}, runningChoices_);
    value->setFont(menuFont(this, 0.85, QFont::DemiBold));
    // The untouched row title travels with the label, so that refreshSession can build a spoken
    // name such as "Allow display sleep: On".
    value->setProperty("rowTitle", rowTitle);
    auto* mark = new QLabel(runningChoices_);
    mark->setObjectName(QStringLiteral("runningValueSymbol"));
    // The mark repeats what the value label says, and that label's accessible name already carries
    // both the title and the state.
    hideFromAccessibility(*mark);
    // Stored as a plain QObject pointer because refreshSession reads it back as that exact type
    // and then casts it to a label.
    value->setProperty("mark", QVariant::fromValue<QObject*>(mark));
    row->addWidget(mark);
    row->addWidget(value);
    running->addLayout(row);
  };
  readOnlyRow(tr("Keep running with lid closed"), QStringLiteral("laptopcomputer"), runningLid_);
  readOnlyRow(tr("Allow display sleep"), QStringLiteral("display"), runningDisplay_);
  settingsGroup_->contentLayout()->addWidget(runningChoices_);

  defaultChoices_ = new QFrame(settingsGroup_);
  defaultChoices_->setObjectName(QStringLiteral("defaultChoices"));
  defaultChoices_->setStyleSheet(
      QStringLiteral("#defaultChoices { background: rgba(127,127,127,12); border-radius: 10px; }"));
  auto* defaults = new QVBoxLayout(defaultChoices_);
  defaults->setContentsMargins(10, 8, 10, 0);
  defaults->setSpacing(0);
  // Builds a titled row with a check box at its end and returns both: the row to be placed in a
  // layout, the box to be connected. The box's object name is what setTint searches for, so a
  // switch made without it would not get the tint.
  auto switchRow = [&](const QString& rowTitle, const QString& symbol, QWidget* owner) {
    auto* row = new QWidget(owner);
    row->setMinimumHeight(40);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    auto* titled = new QHBoxLayout;
    titled->setSpacing(8);
    auto* title = menuLabel(rowTitle, row);
    // Set on the label: the choices' style sheet keeps the section's font,
    // which the text size scales, from reaching it.
    title->setFont(menuFont(this, 1.0));
    titled->addWidget(menuTextSymbol(symbol, title->font(), ink, row));
    titled->addWidget(title);
    rowLayout->addLayout(titled);
    rowLayout->addStretch(1);
    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("menuSwitch"));
    toggle->setAccessibleName(rowTitle);
    rowLayout->addWidget(toggle);
    return std::pair{row, toggle};
  };
  auto [lidRow, lidSwitch] = switchRow(tr("Run with lid closed"), QStringLiteral("laptopcomputer"), defaultChoices_);
  lidSwitch_ = lidSwitch;
  // toggled also fires when code changes the box, unlike clicked. refreshDefaults therefore blocks
  // signals while it copies the model's value in.
  connect(lidSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setClosedLidByDefault(on); });
  defaults->addWidget(lidRow);
  auto* inset = menuDivider(defaultChoices_);
  inset->setContentsMargins(30, 0, 0, 0);
  defaults->addWidget(inset);
  // Takes the model's default as a getter and a setter, and a function that builds the switch row
  // around a binding it is given. That function borrows switchRow, a local of this constructor, so
  // it can be called only while the constructor runs.
  displaySleepNotice_ = new DisplaySleepNotice(
      {[this] { return model_.allowsDisplaySleepByDefault(); },
       [this](bool on) { model_.setAllowsDisplaySleepByDefault(on); }},
      [this, &switchRow](BoolBinding proxy, QWidget* owner) {
        auto [row, toggle] = switchRow(tr("Let the display sleep"), QStringLiteral("display"), owner);
        // Set from inside the row builder, so the pointer depends on that having run;
        // refreshDefaults checks it for null.
        displaySleepSwitch_ = toggle;
        // The switch writes to the binding it was handed, not to the model, which leaves the
        // notice between the two. The binding is copied into the handler and so outlasts this
        // call.
        connect(toggle, &QCheckBox::toggled, this, [proxy](bool on) { proxy.set(on); });
        return row;
      },
      defaultChoices_);
  defaults->addWidget(displaySleepNotice_);
  settingsGroup_->contentLayout()->addWidget(defaultChoices_);
  layout->addWidget(settingsGroup_);

  // Four signals lead to refreshSession: the session itself, the waits for a start and for an end,
  // and the clock, which keeps the status text current.
  connect(&model_, &AppModel::sessionChanged, this, &MenuKeepAwakeSection::refreshSession);
  connect(&model_, &AppModel::isStartingKeepAwakeSessionChanged, this, &MenuKeepAwakeSection::refreshSession);
  connect(&model_, &AppModel::isEndingKeepAwakeSessionChanged, this, &MenuKeepAwakeSection::refreshSession);
  connect(&model_, &AppModel::nowChanged, this, &MenuKeepAwakeSection::refreshSession);
  connect(&model_, &AppModel::latestSampleChanged, this, &MenuKeepAwakeSection::refreshThermal);
  // The threshold decides the battery value's colour, so a change of it must repaint the row even
  // when no new sample arrives.
  connect(&model_, &AppModel::highTemperatureThresholdChanged, this, &MenuKeepAwakeSection::refreshThermal);
  connect(&model_, &AppModel::safetyMessageChanged, this, &MenuKeepAwakeSection::refreshThermal);
  connect(&model_, &AppModel::closedLidByDefaultChanged, this, &MenuKeepAwakeSection::refreshDefaults);
  connect(&model_, &AppModel::allowsDisplaySleepByDefaultChanged, this, &MenuKeepAwakeSection::refreshDefaults);
  // Checking the segment in code emits no clicked, so setSessionLength does not run; the custom
  // row and the summary are set by hand here.
  segments_[0]->setChecked(true);
  customRow_->setVisible(false);
  refreshSummary();
  refreshSession();
  refreshThermal();
  refreshDefaults();
}

// custom, the fifth value, is slot 4. A new choice must be added to the enum and to
// allSessionLengthChoices at the same position, or this returns the wrong segment.
QAbstractButton* MenuKeepAwakeSection::segment(SessionLengthChoice choice) const {
  return segments_[static_cast<std::size_t>(choice)];
}

// Serves the segments' clicks and direct calls alike: after a click the segment is already checked
// and setChecked changes nothing, while a direct call needs it to move the mark.
void MenuKeepAwakeSection::setSessionLength(SessionLengthChoice choice) {
  sessionLength_ = choice;
  segment(choice)->setChecked(true);
  customRow_->setVisible(choice == SessionLengthChoice::custom);
  refreshSummary();
}

// The cast gives the picker's index since minutes is 0 and hours is 1, the order in which the
// items were added. The number is kept as it is, so 90 minutes becomes 90 hours.
void MenuKeepAwakeSection::setCustomUnit(CustomUnit unit) {
  customUnit_ = unit;
  unitPicker_->setCurrentIndex(static_cast<int>(unit));
  refreshSummary();
}

void MenuKeepAwakeSection::setCustomDurationText(const QString& text) {
  bool ok = false;
  // Reads by the user's locale, so that where a comma groups digits "1,500" is 1500.
  const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
  // Half-typed text keeps the last good number: clearing "30" to type "45" leaves the summary at
  // 30 until the "4" arrives.
  if (!ok) return;
  // Stored without a range check. Zero and negative numbers are raised to 1 by lengthSummary and
  // sessionStartMinutes, so the summary and the started length still agree.
  customDuration_ = value;
  refreshSummary();
}

// Built from the same three fields that start() passes on, so the button states the length it will
// ask for.
QString MenuKeepAwakeSection::lengthSummaryText() const {
  return lengthSummary(sessionLength_, customDuration_, customUnit_);
}

void MenuKeepAwakeSection::start() {
  // Custom with 2 hours passes 120, and the choice without limit passes none. The returned value
  // is unused here: progress and outcome come back through the model's signals to refreshSession.
  [[maybe_unused]] auto starting =
      model_.startKeepAwakeSession(sessionStartMinutes(sessionLength_, customDuration_, customUnit_));
}

namespace {

// The length reads as secondary to the action beside it.
QColor summaryInk(QColor ink) {
  ink.setAlphaF(0.82f);
  return ink;
}

}  // namespace

// Recolours the parts that carry the tint: the chosen segment, the checked switches and the start
// button with its labels. It can be called again for a new tint, as each sheet replaces the one
// before. The current session's marks are not touched here; refreshSession takes their colour from
// the model.
void MenuKeepAwakeSection::setTint(const QColor& tint) {
  const QString colour = tint.name();
  const QColor ink = menuTintInk(tint);
  QColor faded = tint;
  // Half opacity marks the start button as disabled while a start is pending.
  faded.setAlphaF(0.5f);
  // Each sheet on the widgets it styles: one on the whole section would have
  // the style sheet machinery style (and keep rules for) every widget in it.
  segments_[0]->parentWidget()->setStyleSheet(
      QStringLiteral(
          "QToolButton#lengthSegment { border: 1px solid palette(mid); padding: 3px 6px; background: transparent; }"
          "QToolButton#lengthSegment:checked { background: %1; border-color: %1; color: %2; }")
          .arg(colour, ink.name()));
  const QString switchSheet =
      QStringLiteral(
          "QCheckBox#menuSwitch::indicator { width: 14px; height: 14px; border-radius: 4px; }"
          "QCheckBox#menuSwitch::indicator:unchecked { border: 1px solid palette(mid); background: palette(base); }"
          "QCheckBox#menuSwitch::indicator:checked { border: 1px solid %1; background: %1; }")
          .arg(colour);
  // The search goes through nested children, so it finds the lid switch and also the one inside
  // the notice. A switch created after this call stays without the tint until the next.
  for (auto* toggle : findChildren<QCheckBox*>(QStringLiteral("menuSwitch"))) toggle->setStyleSheet(switchSheet);
  // The start button is bordered-prominent: a face of the tint.
  startButton_->setStyleSheet(QStringLiteral("QPushButton#startButton { background: %1; border: none; border-radius: 6px; }"
                                             "QPushButton#startButton:disabled { background: %3; }"
                                             "QLabel#startTitle { color: %2; }"
                                             "QLabel#startSummary { color: %4; }")
                                  .arg(colour, ink.name(), faded.name(QColor::HexArgb),
                                       summaryInk(ink).name(QColor::HexArgb)));
  // Its label row in the ink the chosen segment takes on the tint (the
  // sheet's colours: under a sheet a label's own palette does not hold).
  showMenuSymbol(*startSymbol_, QStringLiteral("moon.stars"), QFontMetrics(startTitle_->font()).height(), ink);
  // Recorded for the event filter, so that a later change of the text size redraws the symbol in
  // this ink and not in the one from construction.
  startSymbol_->setProperty("symbolInk", ink);
  // The tint's ink, not a role of the palette.
  startSymbol_->setProperty("menuInkRole", QVariant());
}

// Fills the row with a trace of the text colour, so it darkens a light palette and lightens a dark
// one. The sheet holds fixed numbers and does not follow the palette by itself; changeEvent runs
// this again.
void MenuKeepAwakeSection::refreshHistoryFill() {
  if (!historyRow_) return;
  const QColor ink = palette().color(QPalette::WindowText);
  historyRow_->setStyleSheet(
      QStringLiteral("#temperatureHistoryRow { background: rgba(%1,%2,%3,%4); border-radius: 9px; padding: 0 10px; }")
          .arg(ink.red())
          .arg(ink.green())
          .arg(ink.blue())
          .arg(std::lround(0.045 * 255)));
}

// The start button is at least 30 high and as high as its wrapped title;
// measured again as its width or its texts change.
bool MenuKeepAwakeSection::eventFilter(QObject* watched, QEvent* event) {
  // The symbol stands as high as the title's line at each text size, in the ink it was given.
  if (watched == startTitle_ && event->type() == QEvent::FontChange) {
    showMenuSymbol(*startSymbol_, QStringLiteral("moon.stars"), QFontMetrics(startTitle_->font()).height(),
                   startSymbol_->property("symbolInk").value<QColor>());
  }
  // Resize covers a new width, which can change how the title wraps; LayoutRequest covers new
  // texts or fonts at the same width.
  if (watched == startButton_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    // Asks the layout how high the wrapped title makes the row at the current width, and keeps 30
    // as the least.
    const int needed = std::max(30, startButton_->layout()->totalHeightForWidth(startButton_->width()));
    // Setting the minimum height can itself cause another resize or layout request and lead back
    // here. Acting only on a changed value lets that settle.
    if (startButton_->minimumHeight() != needed) {
      startButton_->setMinimumHeight(needed);
      // A button resized while hidden lays its texts out again only when asked.
      startButton_->layout()->invalidate();
    }
  }
  // The events are only observed: the base filter's answer is passed on, so the title and the
  // button still handle them.
  return QWidget::eventFilter(watched, event);
}

void MenuKeepAwakeSection::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The base class handles the change first, and the fill is then worked out from the section's
  // new palette.
  if (event->type() == QEvent::PaletteChange) refreshHistoryFill();
}

// Called by each setter of the length, unit and number, and once at construction. A new field that
// affects the length needs the same call.
void MenuKeepAwakeSection::refreshSummary() { summary_->setText(lengthSummaryText()); }

// Brings the whole section in line with whether a session exists. It runs on every clock signal
// too, so it must be cheap and give the same result when repeated.
void MenuKeepAwakeSection::refreshSession() {
  const auto& session = model_.session();
  const bool active = session.has_value();
  // Setup and defaults show without a session, the current session and its values with one. Each
  // pair is driven by the same flag, so both halves cannot show together.
  subtitle_->setVisible(!active);
  setupBlock_->setVisible(!active);
  currentBlock_->setVisible(active);
  runningChoices_->setVisible(active);
  defaultChoices_->setVisible(!active);
  // Until the power service has answered, a second start waits.
  startButton_->setEnabled(!model_.isStartingKeepAwakeSession());
  // While a start is pending the tooltip gives the model's status text as the reason for the
  // disabled button; the null string clears it afterwards.
  startButton_->setToolTip(model_.isStartingKeepAwakeSession() ? model_.sessionStatusText() : QString());
  // Everything below reads through the optional session, which is valid only when it holds a
  // value.
  if (!active) return;
  // A second end waits until the first has been answered, as with the start.
  end_->setEnabled(!model_.isEndingKeepAwakeSession());
  status_->setText(model_.sessionStatusText());
  const auto endTime = model_.sessionEndTimeText();
  // A session without an end time has no line here; hiding the label keeps an earlier text from
  // showing.
  endsAt_->setVisible(endTime.has_value());
  if (endTime) endsAt_->setText(tr("Ends at %1").arg(*endTime));
  // Pairs each value label with the running session's own setting, not with the default, which may
  // have been changed since or differ from it.
  for (auto [label, value] : {std::pair{runningLid_, session->closedLidEnabled},
                              std::pair{runningDisplay_, session->allowsDisplaySleep}}) {
    const QColor colour = value ? tintColor(model_.tessarineThemeColor()) : palette().color(QPalette::PlaceholderText);
    label->setText(onOff(value));
    setMenuLabelColor(label, colour);
    if (auto* mark = qobject_cast<QLabel*>(label->property("mark").value<QObject*>())) {
      // Drawn at the height of the value's current font and in the same colour, so mark and word
      // match at each text size.
      showMenuSymbol(*mark, value ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("minus.circle.fill"),
                     QFontMetrics(label->font()).height(), colour);
    }
    // The label alone reads just "On" or "Off"; the name adds the row title for assistive tools.
    label->setAccessibleName(tr("%1: %2").arg(label->property("rowTitle").toString(), onOff(value)));
  }
}

// Fills the thermal rows from the latest sample, which may be missing: the battery then shows a
// dash and the state shows the loading text. With a threshold of 45, a battery at 41 comes back
// orange.
void MenuKeepAwakeSection::refreshThermal() {
  const auto& sample = model_.latestSample();
  const auto battery = batteryRowText(sample, model_.highTemperatureThreshold());
  batteryValue_->setText(battery.text);
  setMenuLabelColor(batteryValue_, toneColor(battery.tone, palette()));
  const auto state = thermalStateRowText(sample);
  thermalValue_->setText(state.text);
  setMenuLabelColor(thermalValue_, toneColor(state.tone, palette()));
  const auto& safety = model_.safetyMessage();
  warningRow_->setVisible(safety.has_value());
  // Without a message the row is hidden and the text emptied, so no old warning stays behind in
  // the label.
  warning_->setText(safety.value_or(QString()));
}

void MenuKeepAwakeSection::refreshDefaults() {
  // Blocks the toggled signal until the end of the method. Otherwise showing the model's value
  // would send it back to the model as if the user had flipped the switch.
  const QSignalBlocker lidBlock(lidSwitch_);
  lidSwitch_->setChecked(model_.closedLidByDefault());
  if (displaySleepSwitch_) {
    // The same guard for the other switch, whose handler would pass the value to the notice's
    // binding.
    const QSignalBlocker sleepBlock(displaySleepSwitch_);
    displaySleepSwitch_->setChecked(model_.allowsDisplaySleepByDefault());
  }
}

}  // namespace Orvanta
