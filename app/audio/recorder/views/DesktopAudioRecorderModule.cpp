/*
 * Shows the recorder as a Qt widget, in a dashboard card or an expanded panel: sources, meters, a
 * level test and the latest recordings. Clicks call the recorder service, or the app model for
 * recording, and the service's signals run refresh methods that read its state again. Two chains
 * do most of the work: refreshSources() rebuilds the track rows, refreshRecordings() the recent
 * rows, and both end by refreshing the state and the card's height. `rowsLocked_` joins them, as a
 * change of lock seen by refreshState() rebuilds the recent rows. The service may be absent, which
 * leaves the controls disabled.
 */
#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/views/RecorderSourceRows.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/dialogs/SheetOpening.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/AccessibilityHidden.h"

namespace Orvanta {

namespace {

using Phase = AudioRecorderState::Phase;

const QColor recorderRecordingColor = QColor::fromRgbF(1.0F, 0.56F, 0.58F);
// The header's state dot, a filled circle.
constexpr int recorderDotSize = 7;

// WindowText is the role a label draws its text with; the rest of the widget's palette is kept.
void setRecorderTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// The unscaled size is kept on the widget, so that scaling starts from it each time and does not
// add up: size 8 is 10 at scale 1.25 and 8 again at scale 1. A widget without this property is
// passed over by applyFontScale().
const char* const recorderFontSizeKey = "recorderFontSize";

// `size` is in points at font scale 1; the card scales every such text.
void setRecorderFont(QWidget* widget, double size, QFont::Weight weight) {
  widget->setProperty(recorderFontSizeKey, size);
  widget->setFont(fixedFont(size, weight));
}

QLabel* recorderLabel(QWidget* parent, double size, QFont::Weight weight) {
  auto* label = new QLabel(parent);
  // Plain text, so that a device name or an error holding markup is shown as written.
  label->setTextFormat(Qt::PlainText);
  setRecorderFont(label, size, weight);
  return label;
}

HoverButton* recorderButton(const QString& text, QWidget* parent) {
  auto* button = new HoverButton(text, parent);
  button->setSpacing(4);
  return button;
}

// Symbols beside the card's texts, in points at font scale 1: a chip's
// beside its size-8 name, the menus' chevron of size 6, the level test's
// play symbol beside its size-8 text.
constexpr double chipSymbolPoints = 10;
constexpr double chevronPoints = 6;
constexpr double levelPlaySymbolPoints = 9;

// A recent row's track: the screen for system audio, the microphone for an
// input.
constexpr int sourceSymbolPixels = 10;
QString sourceSymbol(AudioRecorderSource source) {
  // Both inputs share the microphone; the recent rows give the source's display name as the help
  // text to tell them apart.
  return source == AudioRecorderSource::systemAudio ? QStringLiteral("display") : QStringLiteral("mic.fill");
}

// A recent row's 12-point symbol button.
HoverButton* rowSymbolButton(const QString& symbol, QWidget* parent) {
  // The button has no text, so its caller must give it a tooltip and an accessible name.
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setSymbolSize(12);
  return button;
}

// A menu's chosen entry: the icon set's check, not the style's checkable
// mark (which would reserve a check column for every entry).
void markWithCheckmark(QAction& entry, const QMenu& menu) {
  entry.setIcon(symbolIcon(QStringLiteral("checkmark"), menu.palette().color(QPalette::WindowText), 16));
  entry.setProperty("symbol", QStringLiteral("checkmark"));
}

// Letter spacing in points.
void setRecorderTracking(QLabel* label, double points) { label->setFont(withTracking(label->font(), points)); }

// The locale's short date without its year, month and day two digits each.
QString monthDayFormat(const QLocale& locale) {
  // Traced: "M/d/yy" loses "/yy" and becomes "MM/dd"; "dd.MM.yy" becomes "dd.MM". A year in front
  // goes together with the separator after it, so "yyyy-MM-dd" becomes "MM-dd"; with the second
  // pattern alone it would keep a stray dash at the start.
  QString format = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression leadingYear(QStringLiteral("^y+[^dMy]*"));
  static const QRegularExpression year(QStringLiteral("[^dMy]*y+"));
  format.remove(leadingYear);
  format.remove(year);
  // The lookarounds match a run of one or two d only, so a weekday name (ddd, dddd) stays as it
  // is.
  static const QRegularExpression day(QStringLiteral("(?<!d)d{1,2}(?!d)"));
  // A month written as a name (MMM, MMMM) is a number too.
  static const QRegularExpression month(QStringLiteral("M+"));
  format.replace(day, QStringLiteral("dd"));
  format.replace(month, QStringLiteral("MM"));
  return format;
}

}  // namespace

double DesktopAudioRecorderModule::estimatedHeight(int recordingCount, int trackCount) {
  return audioRecorderEstimatedHeight(recordingCount, trackCount);
}

QString DesktopAudioRecorderModule::startText(const QDateTime& startedAt, const QLocale& locale) {
  // Hour and minute only: some locales' short time has seconds.
  QString time = locale.timeFormat(QLocale::ShortFormat);
  // Takes the seconds with the separator before them and any fraction: "HH:mm:ss" becomes "HH:mm".
  // The space is left out of the separator class, so "h:mm:ss AP" keeps the one before its AP.
  static const QRegularExpression seconds(QStringLiteral("[^hHm ]*s+(\\.z+)?"));
  time.remove(seconds);
  return locale.toString(startedAt.toLocalTime(), monthDayFormat(locale) + QStringLiteral(", ") + time);
}

// Minutes are padded to two digits and are not split into hours: 75 s is "01:15" and 3725 s is
// "62:05". The upper bound is two to the 63rd, where the cast to long long would no longer be
// defined; such values, negative ones and NaN give a dash.
QString DesktopAudioRecorderModule::elapsedText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.223372036854775807e18) return QStringLiteral("—");
  const auto total = static_cast<long long>(seconds);
  const long long minutes = total / 60;
  return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(total - 60 * minutes, 2, 10, QLatin1Char('0'));
}

// As elapsedText(), with the same limits, but the minutes are not padded: 75 s is "1:15" and 5 s
// is "0:05".
QString DesktopAudioRecorderModule::formattedDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.223372036854775807e18) return QStringLiteral("—");
  const auto total = static_cast<long long>(seconds);
  return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

// The user's choice for this recording wins if the recording has that track; then Input 1, then
// the first track listed. A recording without tracks gives nullopt, which disables its play and
// reveal buttons.
std::optional<AudioRecorderSource> DesktopAudioRecorderModule::selectedPlaybackSource(
    const AudioRecordingSummary& recording, const std::map<QUuid, AudioRecorderSource>& chosen) {
  const auto has = [&](AudioRecorderSource source) { return std::ranges::find(recording.sources, source) != recording.sources.end(); };
  if (const auto found = chosen.find(recording.id); found != chosen.end() && has(found->second)) return found->second;
  if (has(AudioRecorderSource::audioInput)) return AudioRecorderSource::audioInput;
  if (recording.sources.empty()) return std::nullopt;
  return recording.sources.front();
}

// Builds the widgets, then connects the service, and calls applyAppearance() last: it runs the
// first full refresh, and the refresh methods use the child widgets without checking that they
// exist.
DesktopAudioRecorderModule::DesktopAudioRecorderModule(AppModel& model, AudioRecorderService* recorder,
                                                       bool isExpanded, QWidget* parent)
    : QWidget(parent), model_(model), recorder_(recorder), isExpanded_(isExpanded) {
  setObjectName(QStringLiteral("audioRecorderModule"));
  setAccessibleName(tr("Audio Recorder"));
  // A replaceable question with its answer given by callback, so deleteRecording() does not block
  // while the sheet is open.
  confirmDeletion = [](QWidget* owner, std::function<void(bool)> answered) {
    auto* box = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::NoButton, owner);
    setAlertTexts(*box, tr("Delete this recording?"),
                  tr("This permanently deletes the recorded audio files. This cannot be undone."));
    auto* remove = box->addButton(tr("Delete Recording"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default button, so Return alone does not delete. Closing the sheet without
    // pressing Delete Recording answers false as well.
    box->setDefaultButton(QMessageBox::Cancel);
    openSheet(box, owner, [box, remove, answered = std::move(answered)](int) { answered(box->clickedButton() == remove); });
  };
  showDeletionError = [](QWidget* owner, const QString& message) {
    openSheet(new QMessageBox(QMessageBox::Warning, tr("Couldn’t Delete Recording"), message, QMessageBox::Ok, owner),
              owner);
  };
  auto* column = new QVBoxLayout(this);
  // In a column the card's title row lies over the top.
  if (isExpanded_) {
    column->setContentsMargins(expandedSideMargin, 0, expandedSideMargin, 6);
  } else {
    // The title row holds the header: the sources follow a little below it.
    column->setContentsMargins(cardSideMargin, cardTitleInset + 4, cardSideMargin, 6);
  }
  column->setSpacing(7);
  column->setAlignment(Qt::AlignTop);

  buildHeader(column);
  buildInputRows(column);

  tracks_ = new QWidget(this);
  trackRows_ = new QVBoxLayout(tracks_);
  trackRows_->setContentsMargins(0, 0, 0, 0);
  trackRows_->setSpacing(7);
  column->addWidget(tracks_);
  noSourceHint_ = recorderLabel(this, 10, QFont::Medium);
  noSourceHint_->setText(tr("Enable a source to add a track."));
  column->addWidget(noSourceHint_);

  buildLevelTestPanel(column);

  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(7);
  status_ = recorderLabel(this, 8, QFont::Medium);
  // Ignored across, so a long message does not widen the card; fitStatusText() cuts it to the
  // width the row gives.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusRow->addWidget(status_, 1);
  showLast_ = recorderButton(tr("SHOW LAST"), this);
  setRecorderFont(showLast_, 8, QFont::DemiBold);
  connect(showLast_, &QAbstractButton::clicked, this, [this] {
    if (recorder_) recorder_->revealLatestRecording();
  });
  statusRow->addWidget(showLast_);
  column->addLayout(statusRow);

  recent_ = new QWidget(this);
  recentRows_ = new QVBoxLayout(recent_);
  recentRows_->setContentsMargins(0, 0, 0, 0);
  recentRows_->setSpacing(3);
  column->addWidget(recent_);
  if (isExpanded_) column->addStretch(1);

  if (recorder_) {
    auto* r = recorder_.data();
    // The level test's rows come and go with the state and the test; the
    // elapsed time changes one text.
    for (auto signal : {&AudioRecorderService::stateChanged, &AudioRecorderService::levelTestChanged}) {
      connect(r, signal, this, [this] {
        refreshState();
        refreshHeight();
      });
    }
    connect(r, &AudioRecorderService::elapsedSecondsChanged, this, &DesktopAudioRecorderModule::refreshState);
    // These change which tracks exist or what the source controls show, so the track rows are made
    // anew; device changes below only refresh names and menus.
    for (auto signal : {&AudioRecorderService::capturesSystemAudioChanged, &AudioRecorderService::capturesAudioInputChanged,
                        &AudioRecorderService::selectedSecondAudioInputUIDChanged}) {
      connect(r, signal, this, &DesktopAudioRecorderModule::refreshSources);
    }
    for (auto signal : {&AudioRecorderService::availableAudioInputsChanged, &AudioRecorderService::selectedAudioInputUIDChanged}) {
      connect(r, signal, this, &DesktopAudioRecorderModule::refreshInputs);
    }
    for (auto signal : {&AudioRecorderService::systemAudioPeakDBChanged, &AudioRecorderService::audioInputPeakDBChanged,
                        &AudioRecorderService::secondAudioInputPeakDBChanged}) {
      connect(r, signal, this, &DesktopAudioRecorderModule::refreshMeters);
    }
    connect(r, &AudioRecorderService::recordingsChanged, this, &DesktopAudioRecorderModule::refreshRecordings);
    // The rows follow what is loaded and whether it plays; the active row's
    // position changes its text only.
    connect(r, &AudioRecorderService::playbackChanged, this, [this] {
      // Compared with what refreshRecordings() stored when it last built the rows. A rebuild
      // deletes a row together with its track menu, which may be open, so a mere change of
      // position must not cause one.
      if (recorder_ && (recorder_->isPlaybackPlaying() != showsPlaying_ ||
                        recorder_->playbackRecordingID() != shownPlaybackID_ ||
                        recorder_->playbackSource() != shownPlaybackSource_)) {
        refreshRecordings();
      } else {
        refreshRowDurations();
      }
      refreshState();
    });
  }
  // Both settings go the whole way through applyAppearance(): ink is baked into symbol pixmaps,
  // and the text size changes fonts, symbols and the card's height.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &DesktopAudioRecorderModule::applyAppearance);
  }
  applyAppearance();
}

// The header goes to one of two places. In a card it is handed to the title row and may no longer
// be below this widget, which is why ownWidgets() looks for it separately.
void DesktopAudioRecorderModule::buildHeader(QVBoxLayout* column) {
  // In a column the card's title row takes the header, around the title;
  // the expanded panel shows it above the sources.
  auto* headerRow = header_ = new QWidget(this);
  headerRow->setObjectName(QStringLiteral("recorderHeader"));
  auto* header = new QHBoxLayout(headerRow);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  dot_ = new QLabel(this);
  dot_->setObjectName(QStringLiteral("recorderStateDot"));
  // A mark of the state the elapsed time and the record button beside it give.
  hideFromAccessibility(*dot_);
  dot_->setFixedSize(recorderDotSize, recorderDotSize);
  // The dot comes before the title, which only a card's row shows.
  if (isExpanded_) {
    header->addWidget(dot_);
  } else {
    setModuleTitleLeadingAccessory(this, dot_);
  }
  header->addStretch(1);
  elapsed_ = recorderLabel(this, 10, QFont::DemiBold);
  setRecorderFont(elapsed_, 10, QFont::DemiBold);
  header->addWidget(elapsed_);
  // The state's control keeps its own spacing, set with the state.
  control_ = new QHBoxLayout;
  control_->setContentsMargins(0, 0, 0, 0);
  header->addLayout(control_);
  busy_ = new QProgressBar(this);
  // A range of 0 to 0 makes QProgressBar show that it is busy, without a value.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setFixedSize(22, 5);
  // The progress bar, the label and the two buttons share this layout for good; refreshState()
  // shows those that fit the phase and hides the others.
  control_->addWidget(busy_);
  starting_ = recorderLabel(this, 10, QFont::DemiBold);
  starting_->setText(tr("STARTING"));
  control_->addWidget(starting_);
  allowButton_ = recorderButton(tr("ALLOW"), this);
  allowButton_->setObjectName(QStringLiteral("recorderAllowButton"));
  connect(allowButton_, &QAbstractButton::clicked, this, &DesktopAudioRecorderModule::explainPermission);
  control_->addWidget(allowButton_);
  recordButton_ = recorderButton(tr("RECORD"), this);
  recordButton_->setObjectName(QStringLiteral("recorderRecordButton"));
  connect(recordButton_, &QAbstractButton::clicked, this, &DesktopAudioRecorderModule::pressRecord);
  control_->addWidget(recordButton_);
  for (auto* widget : std::initializer_list<QWidget*>{allowButton_, recordButton_}) {
    setRecorderFont(widget, 10, QFont::DemiBold);
  }
  if (isExpanded_) {
    column->addWidget(headerRow);
  } else {
    auto* expand = expand_ = new HoverButton(QString(), headerRow);
    expand->setObjectName(QStringLiteral("recorderExpandButton"));
    expand->setLeadingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    expand->setHoverColor(systemBlue());
    // As wide as its symbol, at the header's font (applyFontScale): the row
    // is narrow beside the title.
    expand->setContentPadding(0, 0);
    expand->setSymbolWeight(QFont::DemiBold);
    expand->setToolTip(tr("Expand Audio Recorder"));
    expand->setAccessibleName(tr("Expand Audio Recorder"));
    connect(expand, &QAbstractButton::clicked, this,
            [this] { model_.expandModule(DesktopModule::audioRecorder, false); });
    header->addWidget(expand);
    // Beside the header the card's options take one menu (registered with
    // the view), so that the name stays whole; where the header would still
    // cut it, the header takes the line below.
    setModuleTitleAccessory(this, headerRow);
    setModuleTitleWholeBeforeAccessory(this);
  }

  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  systemSwitch_ = new RecorderSourceChip(tr("SYSTEM AUDIO"), this);
  markGivesAccessibleValue(*systemSwitch_);
  systemSwitch_->setObjectName(QStringLiteral("recorderSystemAudioChip"));
  systemSwitch_->setLeadingSymbol(QStringLiteral("macbook.and.iphone"));
  inputSwitch_ = new RecorderSourceChip(tr("INPUT 1"), this);
  markGivesAccessibleValue(*inputSwitch_);
  inputSwitch_->setObjectName(QStringLiteral("recorderInputChip"));
  inputSwitch_->setLeadingSymbol(QStringLiteral("mic"));
  for (auto* chip : {systemSwitch_, inputSwitch_}) {
    setRecorderFont(chip, 8, QFont::DemiBold);
    chip->setFixedHeight(20);
    chips->addWidget(chip);
  }
  // clicked carries the chip's new state to the service, which holds the setting. Its change
  // signal then runs refreshSources(), which sets the chip from the service again.
  connect(systemSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (recorder_) recorder_->setCapturesSystemAudio(on);
  });
  connect(inputSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (recorder_) recorder_->setCapturesAudioInput(on);
  });
  chips->addStretch(1);
  column->addLayout(chips);
}

void DesktopAudioRecorderModule::buildInputRows(QVBoxLayout* column) {
  // Makes a button that opens its own menu just below it. The click handler keeps a copy of the
  // menu pointer, so refreshInputs() must clear and refill that same menu; a new menu in the
  // member would not be the one that opens.
  const auto menuButton = [this](QWidget* row, QMenu*& menu) {
    auto* button = new RecorderInputMenuButton(row);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    menu = new QMenu(this);
    connect(button, &QAbstractButton::clicked, this, [button, popup = menu] {
      popup->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
  };

  firstInputRow_ = new QWidget(this);
  firstInputRow_->setObjectName(QStringLiteral("recorderFirstInputRow"));
  firstInputRow_->setFixedHeight(20);
  auto* first = new QHBoxLayout(firstInputRow_);
  first->setContentsMargins(0, 0, 0, 0);
  first->setSpacing(6);
  firstInputTitle_ = recorderLabel(firstInputRow_, 8, QFont::Bold);
  firstInputTitle_->setText(tr("INPUT 1"));
  // Tracking set here lasts through a change of text size, since applyFontScale() carries the
  // letter spacing over to the new font.
  setRecorderTracking(firstInputTitle_, 0.5);
  first->addWidget(firstInputTitle_);
  firstInput_ = menuButton(firstInputRow_, firstInputMenu_);
  firstInput_->setObjectName(QStringLiteral("recorderFirstInputMenu"));
  firstInput_->setLeadingSymbol(QStringLiteral("mic"));
  setRecorderFont(firstInput_, firstInputFontPoints(), QFont::Medium);
  first->addWidget(firstInput_, 1);
  // The badge: its symbol, then its text.
  auto* badge = new QHBoxLayout;
  badge->setContentsMargins(0, 0, 0, 0);
  badge->setSpacing(3);
  badgeSymbol_ = new QLabel(firstInputRow_);
  badgeSymbol_->setObjectName(QStringLiteral("recorderVoiceBadgeSymbol"));
  badge->addWidget(badgeSymbol_);
  badge_ = recorderLabel(firstInputRow_, 7, QFont::Bold);
  badge_->setObjectName(QStringLiteral("recorderVoiceBadge"));
  setRecorderTracking(badge_, 0.35);
  badge->addWidget(badge_);
  first->addLayout(badge);
  column->addWidget(firstInputRow_);

  // This row does not follow the Input 1 chip as the first one does. The second input is switched
  // by its own menu, whose first entry is Off.
  secondInputRow_ = new QWidget(this);
  secondInputRow_->setObjectName(QStringLiteral("recorderSecondInputRow"));
  secondInputRow_->setFixedHeight(20);
  secondInputRow_->setToolTip(
      tr("Each source saves a separate WAV track. Two inputs use raw audio without voice processing."));
  auto* second = new QHBoxLayout(secondInputRow_);
  second->setContentsMargins(0, 0, 0, 0);
  second->setSpacing(6);
  secondInputTitle_ = recorderLabel(secondInputRow_, 8, QFont::Bold);
  secondInputTitle_->setText(tr("INPUT 2"));
  second->addWidget(secondInputTitle_);
  secondInput_ = menuButton(secondInputRow_, secondInputMenu_);
  secondInput_->setObjectName(QStringLiteral("recorderSecondInputPicker"));
  secondInput_->setAccessibleName(tr("Input 2"));
  setRecorderFont(secondInput_, 8, QFont::Medium);
  second->addWidget(secondInput_, 1);
  secondPeak_ = recorderLabel(secondInputRow_, 8, QFont::Medium);
  setRecorderFont(secondPeak_, 8, QFont::Medium);
  secondPeak_->setAccessibleName(tr("Input 2 peak level"));
  second->addWidget(secondPeak_);
  column->addWidget(secondInputRow_);
}

// The panel is built once with its parts in place; refreshLevelTest() decides which of them show.
// Its buttons only call the service, and the result comes back with levelTestChanged.
void DesktopAudioRecorderModule::buildLevelTestPanel(QVBoxLayout* column) {
  levelPanel_ = new QWidget(this);
  levelPanel_->setObjectName(QStringLiteral("recorderLevelTestPanel"));
  auto* panel = new QVBoxLayout(levelPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(4);
  auto* row = new QHBoxLayout;
  levelTestButton_ = recorderButton(tr("Test levels"), levelPanel_);
  levelTestButton_->setObjectName(QStringLiteral("recorderLevelTestButton"));
  levelTestButton_->setToolTip(
      tr("Speak normally for five seconds. The test plays back automatically and is discarded when you record."));
  connect(levelTestButton_, &QAbstractButton::clicked, this, [this] {
    if (recorder_) [[maybe_unused]] auto starting = recorder_->startLevelTest();
  });
  row->addWidget(levelTestButton_);
  row->addStretch(1);
  countdown_ = recorderLabel(levelPanel_, 8, QFont::DemiBold);
  row->addWidget(countdown_);
  levelPlay_ = recorderButton({}, levelPanel_);
  levelPlay_->setObjectName(QStringLiteral("recorderLevelTestPlayButton"));
  connect(levelPlay_, &QAbstractButton::clicked, this, [this] {
    // The take is looked up at the click and not when the button is made, since each test brings
    // its own recording. It is played as Input 1's track, and a second press pauses it.
    if (recorder_ && recorder_->levelTestRecording()) {
      recorder_->togglePlayback(recorder_->levelTestRecording()->id, AudioRecorderSource::audioInput);
    }
  });
  row->addWidget(levelPlay_);
  for (auto* button : {levelTestButton_, levelPlay_}) setRecorderFont(button, 8, QFont::DemiBold);
  panel->addLayout(row);
  levelMessage_ = recorderLabel(levelPanel_, 8, QFont::Medium);
  // Wrapping makes the panel's height depend on the card's width, which is why refreshHeight()
  // asks the layout for a height at that width.
  levelMessage_->setWordWrap(true);
  panel->addWidget(levelMessage_);
  column->addWidget(levelPanel_);
}

HoverButton* DesktopAudioRecorderModule::systemAudioSwitch() const { return systemSwitch_; }
HoverButton* DesktopAudioRecorderModule::audioInputSwitch() const { return inputSwitch_; }

// Read from the layout, so there is no second list to keep in step when refreshSources() replaces
// the rows.
std::vector<RecorderTrackRow*> DesktopAudioRecorderModule::trackRows() const {
  std::vector<RecorderTrackRow*> rows;
  for (int i = 0; i < trackRows_->count(); ++i) {
    if (auto* row = qobject_cast<RecorderTrackRow*>(trackRows_->itemAt(i)->widget())) rows.push_back(row);
  }
  return rows;
}

// Text and symbol colours are this one ink at different strengths, so a change between dark and
// light needs just a new call with the same alpha.
QColor DesktopAudioRecorderModule::ink(double alpha) const {
  return withAlpha(DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink, alpha);
}

double DesktopAudioRecorderModule::fontScale() const { return scale(model_.appFontSize()); }

// The widgets of one type that belong to this view, including the header when the card's title row
// has taken it. The ancestor test keeps a header still inside this widget from being listed twice.
template <typename Widget>
QList<Widget*> DesktopAudioRecorderModule::ownWidgets() const {
  QList<Widget*> widgets = findChildren<Widget*>();
  if (header_ && !isAncestorOf(header_)) {
    if (auto* widget = qobject_cast<Widget*>(header_)) widgets.append(widget);
    widgets.append(header_->findChildren<Widget*>());
  }
  return widgets;
}

// Sets the colours that do not depend on state, then lets the refresh methods do the others.
// refreshRecordings() must run too, as the recent rows take their ink when they are made.
void DesktopAudioRecorderModule::applyAppearance() {
  const bool lightInk = model_.usesDarkDesktopAppearance();
  for (auto* button : ownWidgets<HoverButton>()) button->setLightInk(lightInk);
  recordButton_->setTitleColor(withAlpha(recorderRecordingColor, 0.9));
  allowButton_->setTitleColor(ink(0.58));
  showLast_->setTitleColor(ink(0.52));
  for (HoverButton* button : std::initializer_list<HoverButton*>{firstInput_, secondInput_, levelTestButton_, levelPlay_}) button->setTitleColor(ink(0.7));
  setRecorderTextColour(starting_, ink(0.58));
  setRecorderTextColour(firstInputTitle_, ink(0.4));
  setRecorderTextColour(secondInputTitle_, ink(0.4));
  setRecorderTextColour(badge_, ink(0.38));
  setRecorderTextColour(countdown_, ink(0.7));
  setRecorderTextColour(levelMessage_, ink(0.6));
  setRecorderTextColour(noSourceHint_, ink(0.5));
  setRecorderTextColour(status_, ink(0.42));
  refreshSources();
  refreshRecordings();
}

// Sizes fonts and symbols from their unscaled values. refreshRecordings() calls this after making
// rows, as new labels start at scale 1; track rows are not handled here by name, they get their
// scale through setAppearance().
void DesktopAudioRecorderModule::applyFontScale() {
  const double factor = fontScale();
  for (auto* widget : ownWidgets<QWidget>()) {
    const QVariant size = widget->property(recorderFontSizeKey);
    if (!size.isValid()) continue;
    // The weight and the tracking stay the text's own.
    widget->setFont(withTracking(fixedFont(size.toDouble() * factor, static_cast<QFont::Weight>(widget->font().weight())),
                                 widget->font().letterSpacing()));
    // A label that never held a text keeps the size of its first font
    // (an input's peak before any level): clearing measures it anew.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().isEmpty() && label->pixmap().isNull())
      label->clear();
  }
  // Symbols keep their size beside their text's.
  for (auto* chip : {systemSwitch_, inputSwitch_}) chip->setSymbolSize(scaledSymbolSide(chipSymbolPoints, factor));
  firstInput_->setSymbolSize(scaledSymbolSide(firstInputFontPoints(), factor));
  for (auto* menu : {firstInput_, secondInput_}) menu->setChevronSize(scaledSymbolSide(chevronPoints, factor));
  levelPlay_->setSymbolSize(scaledSymbolSide(levelPlaySymbolPoints, factor));
  refreshBadgeSymbol();
  if (expand_) {
    const int side = scaledSymbolSide(10, factor);
    // The button is a square exactly as large as its symbol, so both must be set from the same
    // side.
    expand_->setSymbolSize(side);
    expand_->setFixedSize(side, side);
  }
  // The status line was cut for the old font, so it is cut again for the new one.
  fitStatusText();
}

// Inputs may have come or gone while the card was hidden, so the device list is asked for again
// whenever it is shown.
void DesktopAudioRecorderModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (recorder_) recorder_->refreshAudioInputs();
}

void DesktopAudioRecorderModule::hideEvent(QHideEvent* event) {
  // A test does not outlive the card that shows it; a minimised window
  // still holds the card.
  if (recorder_ && !event->spontaneous()) recorder_->stopLevelTest(true);
  QWidget::hideEvent(event);
}

// The first match wins: a playback error, then what is playing, then the recorder's phase. So an
// error from playback hides even the recording text until the service clears it.
QString DesktopAudioRecorderModule::statusMessage() const {
  if (!recorder_) return {};
  if (const auto& error = recorder_->playbackError()) return *error;
  if (recorder_->isPlaybackPlaying() && recorder_->playbackSource()) {
    return tr("Playing %1 locally").arg(recorderSourceDisplayName(*recorder_->playbackSource()).toLower());
  }
  const auto count = static_cast<int>(recorder_->activeSources().size());
  switch (recorder_->state().phase) {
    case Phase::idle:
      if (!recorder_->recordings().empty()) {
        // Only the first recording in the list is looked at; an older one that was recovered or
        // interrupted is not mentioned here.
        const auto status = recorder_->recordings().front().status;
        if (status == AudioRecordingStatus::recovered) return tr("Previous recording recovered");
        if (status == AudioRecordingStatus::interrupted) return tr("Previous recording was interrupted.");
      }
      return QStringLiteral("%1 separate WAV track(s)").arg(count);
    case Phase::preparing: return tr("Preparing audio capture…");
    case Phase::recording: return QStringLiteral("Saving %1 separate tracks").arg(count);
    case Phase::stopping: return tr("Finalizing recording…");
    case Phase::permissionDenied: return tr("Audio permission is required");
    case Phase::failed: return recorder_->state().message;
  }
  return {};
}

// Brings the header, the source controls, the level test and the status line in step with the
// service. Without a service the phase counts as idle, with the elapsed time at zero and the
// source controls disabled.
void DesktopAudioRecorderModule::refreshState() {
  const auto phase = recorder_ ? recorder_->state().phase : Phase::idle;
  const bool recording = phase == Phase::recording;
  dot_->setPixmap(symbolIcon(QStringLiteral("circle.fill"), recording ? recorderRecordingColor : ink(0.24), recorderDotSize)
                      .pixmap(recorderDotSize, recorderDotSize));
  elapsed_->setText(elapsedText(recorder_ ? recorder_->elapsedSeconds() : 0));
  setRecorderTextColour(elapsed_, recording ? recorderRecordingColor : ink(0.45));
  switch (phase) {
    case Phase::preparing: recordButton_->setText(tr("Cancel")); break;
    case Phase::recording: recordButton_->setText(tr("STOP")); break;
    case Phase::permissionDenied: recordButton_->setText(tr("Retry")); break;
    default: recordButton_->setText(tr("RECORD")); break;
  }
  // The preparing and stopping states show progress; Cancel and Retry are
  // plain, RECORD and STOP in the recording colour.
  const bool plain = phase == Phase::preparing || phase == Phase::permissionDenied;
  recordButton_->setTitleColor(plain ? ink(0.58) : withAlpha(recorderRecordingColor, recording ? 1.0 : 0.9));
  recordButton_->setToolTip(phase == Phase::permissionDenied
                                ? tr("Try recording again after allowing audio access on the sound server.")
                                : QString());
  // Stopping can be neither cancelled nor repeated, so the button goes and the busy bar stands in
  // its place.
  recordButton_->setVisible(phase != Phase::stopping);
  busy_->setVisible(phase == Phase::preparing || phase == Phase::stopping);
  starting_->setVisible(phase == Phase::preparing);
  allowButton_->setVisible(phase == Phase::permissionDenied);
  control_->setSpacing(phase == Phase::permissionDenied ? 5 : 4);
  const bool busy = recorder_ && recorder_->isBusy();
  const bool testing = recorder_ && recorder_->isTestingLevels();
  // Play, the track menus and Delete wait while the recorder records or tests.
  if (const bool locked = !recorder_ || busy || testing; locked != rowsLocked_) {
    // refreshRecordings() stores the new lock in `rowsLocked_` and then calls this method again,
    // which finds no difference and runs to its end. Returning here avoids doing the rest twice.
    refreshRecordings();
    return;
  }
  for (QWidget* control : std::initializer_list<QWidget*>{systemSwitch_, inputSwitch_, firstInput_, secondInput_}) {
    // Sources and devices cannot be changed from here while a take or a level test is using them.
    control->setEnabled(recorder_ && !busy && !testing);
  }
  refreshLevelTest();
  // The whole text is kept in `statusText_`: the label holds only the part that fits, and the
  // tooltip shows it all.
  statusText_ = statusMessage();
  status_->setToolTip(statusText_);
  fitStatusText();
}

// Cuts from the stored text and not from the label, so a card that grows wider gets the missing
// words back. It must run after a change of the text, the font or the width.
void DesktopAudioRecorderModule::fitStatusText() {
  // One line: a long failure is cut with an ellipsis, whole in the help.
  status_->setText(QFontMetrics(status_->font()).elidedText(statusText_, Qt::ElideRight, std::max(status_->width(), 0)));
}

void DesktopAudioRecorderModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new height alone is ignored below: refreshHeight() fixes the height, which can bring another
  // resize event, and the unchanged width ends the round there.
  fitStatusText();
  // A wrapped text takes its lines at the new width.
  if (event->size().width() != event->oldSize().width()) refreshHeight();
}

// Shows the level test as the service has it: the countdown while it runs, the play button once
// there is a take, and the message or, without one, an invitation to test. The whole panel is
// hidden while Input 1 is off.
void DesktopAudioRecorderModule::refreshLevelTest() {
  const bool busy = !recorder_ || recorder_->isBusy();
  const bool testing = recorder_ && recorder_->isTestingLevels();
  levelPanel_->setVisible(recorder_ && recorder_->capturesAudioInput());
  levelTestButton_->setEnabled(!busy && !testing);
  countdown_->setVisible(testing);
  if (testing) countdown_->setText(tr("Speak normally… %1 s").arg(QLocale().toString(recorder_->levelTestSecondsRemaining())));
  // The conditional makes a temporary optional, which this reference keeps alive to the end of the
  // method. It is empty without a service, so testing `take` first also guards the call on
  // `recorder_` below.
  const auto& take = recorder_ ? recorder_->levelTestRecording() : std::nullopt;
  levelPlay_->setVisible(take.has_value());
  const bool playing = take && recorder_->isPlayingLevelTest();
  levelPlay_->setText(playing ? tr("Pause test") : tr("Play test"));
  levelPlay_->setLeadingSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  levelPlay_->setEnabled(!busy && !testing);
  const auto& message = recorder_ ? recorder_->levelTestMessage() : std::nullopt;
  levelMessage_->setText(message ? *message : tr("Test your speaking level before recording."));
}

// Rebuilds everything that depends on which sources are on. The order matters towards the end: the
// track rows must exist before they can be given names and peaks, and the height is measured last.
void DesktopAudioRecorderModule::refreshSources() {
  if (recorder_) {
    // setChecked() does not emit clicked, so setting the chips from the service does not call the
    // service again.
    systemSwitch_->setChecked(recorder_->capturesSystemAudio());
    inputSwitch_->setChecked(recorder_->capturesAudioInput());
  }
  for (auto* chip : {systemSwitch_, inputSwitch_}) {
    chip->setInk(ink(1));
    setAccessibleValue(*chip, chip->isChecked() ? tr("On") : tr("Off"));
  }
  firstInputRow_->setVisible(recorder_ && recorder_->capturesAudioInput());
  // takeAt() gives back only the layout's item; the row still belongs to `tracks_` and needs its
  // own delete.
  while (auto* item = trackRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto sources = recorder_ ? recorder_->activeSources() : std::vector<AudioRecorderSource>{};
  // Tracks are numbered by their place among the active sources, so Input 1 is track 1 when it is
  // the only one on.
  int number = 1;
  for (const auto source : sources) {
    auto* row = new RecorderTrackRow(number++, source, isExpanded_, tracks_);
    row->setAppearance(ink(1), fontScale());
    trackRows_->addWidget(row);
    // Shown now: in a shown card the layout would show it on a later turn,
    // after the card's height had been measured without it.
    row->show();
  }
  tracks_->setVisible(!sources.empty());
  noSourceHint_->setVisible(sources.empty());
  refreshInputs();
  refreshMeters();
  refreshState();
  refreshHeight();
}

// Refills both input menus and passes the chosen devices' names to the track rows. Names put into
// menus and buttons go through literalMnemonicText, because Qt reads an ampersand there as a
// shortcut mark; tooltips get the name itself.
void DesktopAudioRecorderModule::refreshInputs() {
  if (!recorder_) return;
  const auto& devices = recorder_->availableAudioInputs();
  const QString& firstUID = recorder_->selectedAudioInputUID();
  const QString& secondUID = recorder_->selectedSecondAudioInputUID();
  // Gives nullopt for an empty id and for a device that is no longer listed; the callers choose
  // the words for that case.
  const auto nameOf = [&](const QString& uid) -> std::optional<QString> {
    const auto found = std::ranges::find(devices, uid, &AudioInputDevice::id);
    return found == devices.end() || uid.isEmpty() ? std::nullopt : std::optional(found->name);
  };

  firstInputMenu_->clear();
  for (const auto& device : devices) {
    // The device serving as the second input is left out, so this menu cannot put one device on
    // both inputs.
    if (device.id == secondUID) continue;
    auto* entry = firstInputMenu_->addAction(literalMnemonicText(device.name));
    if (device.id == firstUID) markWithCheckmark(*entry, *firstInputMenu_);
    // The id is copied into the handler, since the device list may have been replaced by the time
    // the entry is chosen.
    connect(entry, &QAction::triggered, this, [this, uid = device.id] {
      if (recorder_) recorder_->setSelectedAudioInputUID(uid);
    });
  }
  firstInputMenu_->addSeparator();
  connect(firstInputMenu_->addAction(tr("Refresh Audio Inputs")), &QAction::triggered, this, [this] {
    if (recorder_) recorder_->refreshAudioInputs();
  });
  // Also the text for a chosen device that has gone: its id may still be set, but no name is found
  // for it.
  const QString firstName = nameOf(firstUID).value_or(tr("No audio input"));
  firstInput_->setText(literalMnemonicText(firstName));
  firstInput_->setToolTip(firstName);
  const bool natural = recorder_->usesVoiceProcessing();
  badge_->setText(natural ? tr("NATURAL VOICE") : tr("RAW INPUTS"));
  refreshBadgeSymbol();

  secondInputMenu_->clear();
  QString shown = tr("Off");
  // Adds one choice and, if its id is the selected one, checks it and takes its text for the
  // button. Off has the empty id, so an empty selection checks Off.
  const auto addChoice = [&](const QString& text, const QString& uid) {
    auto* entry = secondInputMenu_->addAction(literalMnemonicText(text));
    entry->setCheckable(true);
    entry->setChecked(uid == secondUID);
    if (uid == secondUID) shown = text;
    connect(entry, &QAction::triggered, this, [this, uid] {
      if (recorder_) recorder_->setSelectedSecondAudioInputUID(uid);
    });
  };
  addChoice(tr("Off"), QString());
  // A selected device that is not listed still gets an entry, so the menu shows that something is
  // chosen and lets the user move away from it.
  if (!secondUID.isEmpty() && !nameOf(secondUID)) addChoice(tr("Unavailable"), secondUID);
  for (const auto& device : devices) {
    // Input 1's device is withheld only while Input 1 is captured; with that chip off, the same
    // device may be taken as the second input.
    if (recorder_->capturesAudioInput() && device.id == firstUID) continue;
    addChoice(device.name, device.id);
  }
  secondInput_->setText(literalMnemonicText(shown));
  secondInput_->setToolTip(shown);
  secondPeak_->setVisible(!secondUID.isEmpty());

  // Rows made by refreshSources() have no device name until this loop has run.
  for (auto* row : trackRows()) {
    if (row->source() == AudioRecorderSource::audioInput) row->setDeviceName(firstName);
    if (row->source() == AudioRecorderSource::secondAudioInput) row->setDeviceName(nameOf(secondUID).value_or(tr("Unavailable")));
  }
}

// The symbol is a pixmap and does not follow the font or the mode by itself. applyFontScale() and
// refreshInputs() both call this to draw it again, at the badge font's height and in the current
// ink.
void DesktopAudioRecorderModule::refreshBadgeSymbol() {
  // As high as the badge's text in its current font.
  const bool natural = recorder_ && recorder_->usesVoiceProcessing();
  const QString badgeSymbol = natural ? QStringLiteral("checkmark.shield") : QStringLiteral("waveform");
  const int badgePixels = QFontMetrics(badge_->font()).height();
  badgeSymbol_->setPixmap(symbolIcon(badgeSymbol, ink(0.38), badgePixels).pixmap(badgePixels, badgePixels));
  badgeSymbol_->setProperty("symbol", badgeSymbol);
}

// Updates peaks in place. It runs whenever a peak changes, so it makes no rows and does not
// measure the height.
void DesktopAudioRecorderModule::refreshMeters() {
  if (!recorder_) return;
  for (auto* row : trackRows()) {
    switch (row->source()) {
      case AudioRecorderSource::systemAudio: row->setPeak(recorder_->systemAudioPeakDB()); break;
      case AudioRecorderSource::audioInput: row->setPeak(recorder_->audioInputPeakDB()); break;
      case AudioRecorderSource::secondAudioInput: row->setPeak(recorder_->secondAudioInputPeakDB()); break;
    }
  }
  // The second input's peak appears twice: in its track row and here beside its menu, where
  // refreshInputs() shows it only while a second input is selected.
  secondPeak_->setText(recorderPeakText(recorder_->secondAudioInputPeakDB()));
}

void DesktopAudioRecorderModule::refreshHeight() {
  // The card's estimate, its title row included, scaled by the text size;
  // the expanded panel has room.
  if (isExpanded_ || !recorder_) return;
  const int recordings = static_cast<int>(recorder_->recordings().size());
  const int tracks = static_cast<int>(recorder_->activeSources().size());
  // Rounded up, so that a part of a pixel is not cut off: 200.4 at scale 1.25 is 250.5 and gives
  // 251.
  const int estimate = static_cast<int>(std::ceil(estimatedHeight(recordings, tracks) * fontScale()));
  // The fixed rows and spacings do not scale with the text: at a small text
  // size they need more than the scaled estimate, and the card then takes
  // what holds them. Wrapped texts are measured at the card's own width
  // once it has one.
  QLayout* column = layout();
  // A font just set or a row just made reaches the card's layout only on a
  // later turn: the sections are measured anew now.
  for (auto* inner : findChildren<QLayout*>()) {
    inner->invalidate();
    if (QWidget* owner = inner->parentWidget(); owner && owner != this) owner->updateGeometry();
  }
  column->invalidate();
  // Before its first resize a widget has only a default width, and text wrapped at that would give
  // a wrong height. Until then the layout's plain size hint is used.
  const bool laidOut = testAttribute(Qt::WA_Resized) && width() > 0;
  const int rows = column->hasHeightForWidth() && laidOut ? column->totalHeightForWidth(width())
                                                          : column->totalSizeHint().height();
  const int height = std::max(estimate, rows);
  // The larger of the two wins: an estimate of 180 with rows needing 196 gives a card of 196. The
  // height sent to the model below is this same value, so the column and the card agree.
  setFixedHeight(height);
  // The column reserves what the card takes.
  setShownAudioRecorderCard(model_, {recordings, tracks, model_.appFontSize(), static_cast<double>(height)});
}

// Throws the recent rows away and makes them anew from the service's list. It also records the
// playback and lock state they were built for, which later signals compare with to decide whether
// another rebuild is needed.
void DesktopAudioRecorderModule::refreshRecordings() {
  // A row's own Delete button may be what changed the list: rows go later.
  while (auto* item = recentRows_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Hidden and taken out of `recent_` at once: until the deferred deletion happens, the
      // searches through this view's children and its height must no longer find the old row.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  // A copy of the list, so the references taken in the loop below do not depend on the service's
  // own vector.
  const auto recordings = recorder_ ? recorder_->recordings() : std::vector<AudioRecordingSummary>{};
  showLast_->setVisible(!recordings.empty());
  recent_->setVisible(!recordings.empty());
  if (!recordings.empty()) {
    auto* heading = recorderLabel(recent_, 7, QFont::Bold);
    heading->setText(tr("RECENT RECORDINGS"));
    setRecorderTracking(heading, 0.55);
    setRecorderTextColour(heading, ink(0.36));
    recentRows_->addWidget(heading);
    heading->show();
  }
  // This list points at labels in the rows just removed, so it must be emptied before
  // refreshRowDurations() can run again.
  rowDurations_.clear();
  if (recorder_) {
    showsPlaying_ = recorder_->isPlaybackPlaying();
    shownPlaybackID_ = recorder_->playbackRecordingID();
    shownPlaybackSource_ = recorder_->playbackSource();
  }
  const bool locked = !recorder_ || recorder_->isBusy() || recorder_->isTestingLevels();
  // Stored before the refreshState() call below; otherwise that call would see a changed lock and
  // start the rebuild again.
  rowsLocked_ = locked;
  const bool lightInk = model_.usesDarkDesktopAppearance();
  // At most the first three recordings get a row. Without a service the list is empty, so the uses
  // of `recorder_` inside the loop are not reached.
  for (std::size_t i = 0; i < recordings.size() && i < 3; ++i) {
    const auto& recording = recordings[i];
    const auto source = selectedPlaybackSource(recording, selectedPlaybackSources_);
    // Both the recording and the track must match: when another track of the same recording is
    // loaded, this row does not count as active.
    const bool active = recorder_->playbackRecordingID() == recording.id && recorder_->playbackSource() == source;
    // Its rounded ground is stronger under the recording loaded for playback.
    auto* row = new QWidget(recent_);
    paintRoundedBackground(*row, ink(active ? 0.075 : 0.035), 6);
    row->setObjectName(QStringLiteral("recorderRecentRow"));
    // The row's height follows the text size: 20 at scale 1 and 25 at scale 1.25.
    row->setFixedHeight(static_cast<int>(std::lround(20 * fontScale())));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 0, 6, 0);
    line->setSpacing(6);
    const QUuid id = recording.id;
    // Symbols keep the row within a card's width; the names go to help.
    const bool pauses = active && recorder_->isPlaybackPlaying();
    auto* play = rowSymbolButton(pauses ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), row);
    play->setObjectName(QStringLiteral("recorderPlayButton"));
    play->setToolTip(pauses ? tr("Pause recording") : tr("Play recording"));
    play->setAccessibleName(play->toolTip());
    // Play needs a track and an idle recorder. The click handler is connected only when there is a
    // track, because it copies the track's value.
    play->setEnabled(source && !locked);
    play->setTitleColor(active ? recorderRecordingColor : ink(0.54));
    if (source) {
      connect(play, &QAbstractButton::clicked, this, [this, id, track = *source] {
        if (recorder_) recorder_->togglePlayback(id, track);
      });
    }
    line->addWidget(play);
    // One line, cut at its end only where a long local form meets a narrow
    // card; the status line says when the newest one was recovered.
    auto* title = new ElidedLineLabel(row);
    title->setTextFormat(Qt::PlainText);
    setRecorderFont(title, 8, QFont::Medium);
    title->setObjectName(QStringLiteral("recorderRecentStart"));
    title->setText(startText(recording.startedAt, QLocale()));
    setRecorderTextColour(title, ink(0.54));
    line->addWidget(title);
    line->addStretch(1);
    // A choice is offered only from two tracks up; a single one gets a plain symbol of the same
    // 14-pixel size, which keeps the row's columns alike.
    if (source && recording.sources.size() >= 2) {
      // A menu of the recording's tracks, the chosen one checked, behind the
      // track's symbol in the row's hover look; its name is the help.
      auto* picker = rowSymbolButton(sourceSymbol(*source), row);
      picker->setObjectName(QStringLiteral("recorderSourceMenu"));
      picker->setSymbolSize(sourceSymbolPixels);
      picker->setLeadingSymbolColor(ink(0.54));
      picker->setAccessibleName(recorderSourceDisplayName(*source));
      picker->setToolTip(recorderSourceDisplayName(*source));
      picker->setFixedSize(14, 14);
      picker->setEnabled(!locked);
      // The menu is the picker's child and goes with the row. Choosing an entry leads to a
      // rebuild, so chooseSource() puts that off until the menu's signal is done.
      auto* menu = new QMenu(picker);
      for (const auto option : recording.sources) {
        auto* entry = menu->addAction(recorderSourceDisplayName(option));
        if (option == *source) markWithCheckmark(*entry, *menu);
        connect(entry, &QAction::triggered, this, [this, recording, option] { chooseSource(recording, option); });
      }
      connect(picker, &QAbstractButton::clicked, this,
              [picker, menu] { menu->popup(picker->mapToGlobal(QPoint(0, picker->height()))); });
      line->addWidget(picker);
    } else if (source) {
      auto* only = recorderLabel(row, 8, QFont::DemiBold);
      only->setObjectName(QStringLiteral("recorderSourceSymbol"));
      only->setPixmap(symbolIcon(sourceSymbol(*source), ink(0.36), sourceSymbolPixels)
                          .pixmap(sourceSymbolPixels, sourceSymbolPixels));
      only->setFixedSize(14, 14);
      only->setAlignment(Qt::AlignCenter);
      only->setToolTip(recorderSourceDisplayName(*source));
      line->addWidget(only);
    }
    auto* length = recorderLabel(row, 7, QFont::Medium);
    setRecorderFont(length, 7, QFont::Medium);
    length->setMinimumWidth(30);
    length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setRecorderTextColour(length, ink(0.38));
    line->addWidget(length);
    // Remembered with its recording, so that a moving playback position can change this text
    // without a new row.
    rowDurations_.push_back({recording, length});
    auto* show = rowSymbolButton(QStringLiteral("folder"), row);
    show->setObjectName(QStringLiteral("recorderRevealButton"));
    show->setToolTip(tr("Show in Files"));
    show->setAccessibleName(show->toolTip());
    // Unlike play, edit and delete, showing the file stays possible while the recorder is busy.
    show->setEnabled(source.has_value());
    show->setTitleColor(ink(0.54));
    if (source) {
      connect(show, &QAbstractButton::clicked, this, [this, id, track = *source] {
        if (recorder_) [[maybe_unused]] auto revealing = recorder_->revealRecording(id, track);
      });
    }
    line->addWidget(show);
    const bool editorBusy = !model_.hasVideoEditor() || model_.videoEditorIsBusy();
    auto* open = rowSymbolButton(QStringLiteral("waveform"), row);
    open->setObjectName(QStringLiteral("recorderEditorButton"));
    open->setToolTip(tr("Open in Media Editor"));
    open->setAccessibleName(open->toolTip());
    // Enabled while the editor is idle (editorBusyChanged).
    open->setProperty("canOpen", source && !locked && model_.hasVideoEditor());
    // `canOpen` holds the conditions other than the editor being busy. editorBusyChanged() joins
    // it with the current busy state, so the button can come back without a rebuild.
    open->setEnabled(source && !locked && !editorBusy);
    open->setTitleColor(ink(0.54));
    if (source) {
      connect(open, &QAbstractButton::clicked, this, [this, recording, track = *source] {
        [[maybe_unused]] auto opening = model_.openRecordingInMediaEditor(recording, track);
        // Called again after opening, in case the editor exists only from that moment and its
        // signals are not yet connected.
        followEditor();
      });
    }
    line->addWidget(open);
    auto* remove = rowSymbolButton(QStringLiteral("trash"), row);
    remove->setObjectName(QStringLiteral("recorderDeleteButton"));
    remove->setToolTip(tr("Delete recording"));
    remove->setAccessibleName(remove->toolTip());
    remove->setEnabled(!locked);
    remove->setTitleColor(ink(0.38));
    connect(remove, &QAbstractButton::clicked, this, [this, id] { deleteRecording(id); });
    line->addWidget(remove);
    // applyAppearance() reaches only the buttons that existed when it ran, so new ones are given
    // the light or dark ink here.
    for (auto* button : row->findChildren<HoverButton*>()) button->setLightInk(lightInk);
    recentRows_->addWidget(row);
    // Shown now, as a track row is, for the card's height.
    row->show();
  }
  // The texts come first, then the fonts, then the state, and the height is measured when the rows
  // have their final content.
  refreshRowDurations();
  applyFontScale();
  refreshState();
  refreshHeight();
  followEditor();
}

void DesktopAudioRecorderModule::followEditor() {
  // The editor is reached through its interface; its model announces the
  // flags by signals of these names.
  auto* editor = dynamic_cast<QObject*>(model_.madeVideoEditor());
  // The cast gives null when there is no editor or it is not a QObject. An editor already followed
  // is left alone, so calling this after each rebuild costs little and does not connect twice.
  if (!editor || editor == followedEditor_) return;
  // When another editor has taken over, the old one's signals must no longer switch the buttons.
  if (followedEditor_) disconnect(followedEditor_, nullptr, this, nullptr);
  followedEditor_ = editor;
  for (const char* signal : {SIGNAL(isImportingChanged()), SIGNAL(isExportingChanged())}) {
    // SIGNAL() puts one code character before the signature, which the lookup does not expect,
    // hence the step past it. A model lacking one of the signals is passed over for that signal.
    if (editor->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0) {
      connect(editor, signal, this, SLOT(editorBusyChanged()), Qt::UniqueConnection);
    }
  }
}

void DesktopAudioRecorderModule::editorBusyChanged() {
  // In place: the rows stay as they are.
  const bool busy = model_.videoEditorIsBusy();
  // Found by object name among the current rows, since the buttons are not kept in a list.
  for (auto* button : recent_->findChildren<HoverButton*>(QStringLiteral("recorderEditorButton"))) {
    button->setEnabled(button->property("canOpen").toBool() && !busy);
  }
}

// The row that is loaded for playback shows position and length, as in "0:12/1:05"; the others
// show their length alone. The track is worked out again for each row, so a changed choice counts
// at once.
void DesktopAudioRecorderModule::refreshRowDurations() {
  for (const auto& [recording, label] : rowDurations_) {
    const auto source = selectedPlaybackSource(recording, selectedPlaybackSources_);
    const bool active =
        recorder_ && recorder_->playbackRecordingID() == recording.id && recorder_->playbackSource() == source;
    label->setText(active ? formattedDuration(recorder_->playbackElapsedSeconds()) + QStringLiteral("/") +
                                formattedDuration(recorder_->playbackDuration())
                          : formattedDuration(duration(recording)));
  }
}

// Remembers the track for this recording and brings playback into line with it. Recordings that
// are not loaded only have the choice stored.
void DesktopAudioRecorderModule::chooseSource(const AudioRecordingSummary& recording, AudioRecorderSource source) {
  if (!recorder_) return;
  // Both read before the choice changes anything.
  const bool loaded = recorder_->playbackRecordingID() == recording.id;
  const bool playing = recorder_->isPlaybackPlaying();
  selectedPlaybackSources_[recording.id] = source;
  // While it plays, the new track is started in place of the old. When it is loaded but paused,
  // playback is stopped, so the next press of play begins the chosen track and does not resume the
  // former one.
  if (loaded && playing) {
    recorder_->togglePlayback(recording.id, source);
  } else if (loaded) {
    recorder_->stopPlayback();
  }
  // Deferred: the menu that chose is one of the rows.
  QTimer::singleShot(0, this, &DesktopAudioRecorderModule::refreshRecordings);
}

void DesktopAudioRecorderModule::pressRecord() {
  if (!recorder_) return;
  const auto phase = recorder_->state().phase;
  if (phase == Phase::stopping) return;
  // One button both starts and stops: idle, failed and permissionDenied start a take, while
  // preparing and recording end it. That matches the button's words RECORD, Retry, Cancel and
  // STOP.
  const bool start = phase != Phase::preparing && phase != Phase::recording;
  // The model's own start ends a busy voice first; the task runs on by itself.
  QPointer<AppModel> model(&model_);
  // The lambda captures nothing on purpose: it is gone after this statement, while its parameters
  // live on in the coroutine. The guarded pointer is tested in case the model no longer exists.
  [](QPointer<AppModel> target, bool recording) -> QCoro::Task<void> {
    if (!target) co_return;
    auto changing = target->setAudioRecording(recording);
    co_await changing;
  }(model, start);
}

// Says which capture was refused and what to check. Anything but a refused audio input, a missing
// service included, is described as system audio.
void DesktopAudioRecorderModule::explainPermission() {
  // No settings pane grants this: the sound server itself refused.
  const QString what = recorder_ && recorder_->permissionNeeded() == AudioRecorderPermission::audioInput
                           ? tr("the audio input")
                           : tr("system audio");
  openSheet(new QMessageBox(
                QMessageBox::Information, tr("Audio Recorder"),
                tr("The sound server refused to record %1. Check that PipeWire or PulseAudio is running for your "
                   "session and that no policy blocks recording, then press Retry.")
                    .arg(what),
                QMessageBox::Ok, this),
            this);
}

// Asks first and deletes only on a yes. The row is not removed here: the list is rebuilt when the
// service announces recordingsChanged.
void DesktopAudioRecorderModule::deleteRecording(const QUuid& id) {
  if (!recorder_ || !confirmDeletion || deletionAsked_) return;
  // One question at a time; the answer comes only while this card lives.
  deletionAsked_ = true;
  confirmDeletion(this, [this, id](bool confirmed) {
    // Cleared before the answer is looked at, so that a Cancel or a failed deletion lets the
    // question be asked again. The service is checked once more, as it may have gone while the
    // sheet was open.
    deletionAsked_ = false;
    if (!confirmed || !recorder_) return;
    if (const auto deleted = recorder_->deleteRecording(id); !deleted) {
      if (showDeletionError) showDeletionError(this, deleted.error());
    } else {
      // The remembered track is dropped only after a successful deletion; after a failure the
      // recording is still there and keeps its choice.
      selectedPlaybackSources_.erase(id);
    }
  });
}

// Registers one factory for the card and one for the expanded panel. If the model's recorder is
// absent or of another class, the cast gives null and the view is made without a service.
void installAudioRecorderViews() {
  registerModuleView(DesktopModule::audioRecorder, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopAudioRecorderModule(model, dynamic_cast<AudioRecorderService*>(model.audioRecorder()), false,
                                          parent);
  });
  // The panel's height is the user's: what it cannot hold scrolls.
  registerExpandedModuleView(DesktopModule::audioRecorder, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("audioRecorderExpandedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The module follows the scroll area's width, so with the horizontal bar off its content has
    // to fit across, and only the height can scroll.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(new DesktopAudioRecorderModule(
        model, dynamic_cast<AudioRecorderService*>(model.audioRecorder()), true, scroll));
    return scroll;
  });
}

}  // namespace Orvanta
