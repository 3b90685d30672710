/*
 * Builds the settings body of each desktop module and hands it back as one widget under the
 * caller's parent. A single switch picks the builder: some are defined here, some come from the
 * modules' own files, and a module without one gets its documentation summary. Builders with live
 * controls keep no copy of a setting. A user's edit goes to AppModel through a setter, and the
 * model's change signals run a refresh that writes the stored values back into the controls.
 * Several refreshes block a control's signals while they write, so that a refresh is not taken for
 * a new edit.
 */
#include "app/shell/settings/ModuleSettingsContent.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/flights/views/FlightTrackerSettings.h"
#include "app/info/podcasts/views/PodcastSettings.h"
#include "app/interfaces/info/VocabularyCatalog.h"
#include "app/info/vocabulary/VocabularyStudyRecords.h"
#include "app/info/weather/views/WeatherSettings.h"
#include "app/info/x-feed/views/XFeedSettings.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/shell/settings/AstronomySettingsContent.h"
#include "app/shell/settings/EarthquakeSettingsContent.h"
#include "app/shell/settings/ModuleDocumentation.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/system/ClockSettingsControls.h"
#include "app/interfaces/system/CalendarOptions.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

// Stands in for modules that have no controls of their own. The same summary text is used by the
// module's documentation, so an edit there shows here too.
QWidget* documentationSummary(DesktopModule module, QWidget* parent) {
  const QString summary = ModuleDocumentation::documentation(module).summary;
  // settingsText is given a C string, so the QString goes through UTF-8. The byte array is a
  // temporary that lives until the end of this statement, so the pointer must not be stored for
  // later use.
  auto* label = captionLabel(settingsText(summary.toUtf8().constData()), parent);
  label->setObjectName(QStringLiteral("documentationSummary"));
  return label;
}

// The caller owns the result through the parent. Because the switch has a default, a compiler that
// checks enum switches will usually stay silent about a new module: it simply shows its summary
// until a case is added. Cases that declare a local variable need their own braces, since C++
// forbids jumping to a later label past an initialized variable.
QWidget* moduleSettingsContent(DesktopModule module, SettingsViewState& state, QWidget* parent) {
  switch (module) {
    case DesktopModule::clock: return new ClockSettingsControls(state.model(), parent);
    case DesktopModule::calendar: return calendarSyncSettings(state, parent);
    case DesktopModule::notepad: return noteSettings(state, parent);
    case DesktopModule::systemMetrics: return systemMetricsSettings(state, parent);
    case DesktopModule::aiChat: return new AISettingsSection(state, parent);
    case DesktopModule::weather: return weatherSettings(state.model(), parent);
    // The draft comes from the view state and not from the new widget, so it does not depend on
    // the life of this one page. The podcast and X feed cases do the same.
    case DesktopModule::flightTracker: return flightTrackerSettings(state.model(), state.flightTrackerDraft, parent);
    case DesktopModule::earthquakes: return earthquakeSettingsContent(state, parent);
    case DesktopModule::tides: return tideSettingsContent(parent);
    case DesktopModule::moon: return moonSettingsContent(parent);
    case DesktopModule::podcasts: return podcastSettings(state.model(), state.podcastDraft, parent);
    case DesktopModule::xFeed: return xFeedSettings(state.model(), state.xFeedDraft, parent);
    case DesktopModule::todoList: return todoSettings(parent);
    case DesktopModule::videoEditor: return mediaEditorSettings(parent);
    case DesktopModule::vocabularyStudy: return vocabularySettings(state, parent);
    case DesktopModule::documents: return documentsSettings(state, parent);
    case DesktopModule::audioVisualizer: {
      // A fixed note: this module's page reads nothing from the model and has no signal to follow.
      // The count of presets is part of the text and has to be kept in step by hand.
      auto* note = captionLabel(
          settingsText("Visualizes system-output audio without using the microphone. Orvanta listens to the sound "
                       "server's monitor of the default output. Choose among twenty-one audio-reactive presets and "
                       "grayscale, frequency-color, or theme-color rendering, or open a freely positioned and "
                       "resizable visualizer while its controls remain in the dashboard. Orvanta does not record, "
                       "save, or transmit the audio."),
          parent);
      note->setObjectName(QStringLiteral("audioVisualizerSettingsNote"));
      return note;
    }
    case DesktopModule::audioRecorder: {
      // Fixed text as well. The limit of two inputs and the one-second checkpoints are
      // descriptions only; nothing on this page sets them.
      auto* note = captionLabel(
          settingsText("The Audio Recorder can save system output and up to two selected audio inputs at the same "
                       "time as separate local WAV tracks. Input choices persist by the sound server's stable source "
                       "names and fall back safely when hardware is disconnected. A single input uses noise "
                       "suppression with automatic gain control off for natural vocal dynamics. Files are streamed "
                       "with one-second durable header checkpoints and repaired automatically after an interrupted "
                       "shutdown; memory use stays bounded regardless of recording length."),
          parent);
      note->setObjectName(QStringLiteral("audioRecorderSettingsNote"));
      return note;
    }
    case DesktopModule::djDeck: return djDeckSettings(state, parent);
    case DesktopModule::synthesizer: {
      // What this build plays: the ALSA sequencer's sources, not another
      // system's MIDI service.
      auto* note = captionLabel(
          settingsText("A polyphonic omni-channel instrument for every MIDI source of the ALSA sequencer on this "
                       "computer. Twenty-two procedural instruments\u2014including a velocity-sensitive, physically "
                       "inspired concert grand\u2014octave selection, master tuning, tone, texture, movement, space, "
                       "sustain, velocity, modulation, pressure, and pitch bend run locally without sample assets. "
                       "Expand it to play from the two bottom keyboard rows, then enter Rado Redozuz for each "
                       "instrument\u2019s distinct audio-reactive fluid field."),
          parent);
      note->setObjectName(QStringLiteral("synthesizerSettingsNote"));
      return note;
    }
    // The other modules' settings come with their modules; until then their
    // summary stands in.
    default: return documentationSummary(module, parent);
  }
}

// Lays out a switch, a busy row, a calendar picker and a feedback line, then leaves their state to
// the one refresh at the end. Which rows show depends on three things: whether an update is
// running, whether sync is on, and whether calendar access is granted.
QWidget* calendarSyncSettings(SettingsViewState& state, QWidget* parent) {
  // The lambdas below capture this reference by reference, which binds them to the model object
  // and not to this local name. They stay valid after the function returns as long as the model
  // outlives the page.
  AppModel& model = state.model();
  // rowsColumn sets this pointer through its second argument and returns the widget that holds the
  // layout. It is null until that call, so no row can be added earlier.
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(QStringLiteral("calendarSyncSettings"));
  // The switch shows the stored value until the operation changes it.
  auto* toggle = boundCheckBox(
      settingsText("Sync day entries with the desktop calendar"), body, &model,
      [&model] { return model.syncsCalendarEntriesToApple(); },
      [&model](bool on) {
        // Runs on without the window; the switch follows the stored value.
        [[maybe_unused]] auto syncing = model.setAppleCalendarSync(on);
      },
      &AppModel::syncsCalendarEntriesToAppleChanged);
  rows->addWidget(toggle);
  // The spinner and its caption share a holder widget so that the refresh can show or hide both
  // with one call.
  auto* progress = new QWidget(body);
  auto* progressRow = new QHBoxLayout(progress);
  progressRow->setContentsMargins(0, 0, 0, 0);
  progressRow->setSpacing(7);
  auto* spinner = new QProgressBar(progress);
  // Equal minimum and maximum put a QProgressBar into its busy state, an endless animation, since
  // the wait for access has no measurable progress.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(60);
  spinner->setTextVisible(false);
  progressRow->addWidget(spinner);
  progressRow->addWidget(captionLabel(settingsText("Requesting Calendar access…"), progress), 1);
  rows->addWidget(progress);
  auto* picker = new QComboBox(body);
  keepWheelForScrolling(picker);
  picker->setObjectName(QStringLiteral("syncCalendarPicker"));
  // The calendars arrive after it is first shown: its width follows their
  // names. It asks for no least width of its own, which would widen the
  // page: its row puts it under its title where a name does not fit beside.
  picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // One and not zero: a layout reads a minimum width of 0 as unset and falls back to the combo
  // box's own minimum size hint, which can be as wide as the longest calendar name.
  picker->setMinimumWidth(1);
  // activated is sent for a choice by the user, not when code changes the index, so refilling the
  // list never selects a calendar in the model. The identifier stored as item data is passed on,
  // because a position means nothing once the list has been refilled.
  QObject::connect(picker, &QComboBox::activated, body,
          [&model, picker](int index) { model.selectSyncCalendar(picker->itemData(index).toString()); });
  // The row is kept in a variable because the refresh hides it whole; hiding the picker alone
  // would leave its title behind.
  auto* pickerRow = labelledRow(settingsText("Save Orvanta entries to"), {}, picker, body);
  rows->addWidget(pickerRow);
  rows->addWidget(captionLabel(
      settingsText("Tap a date to edit its Orvanta day entry or set a reminder with the bell. With calendar sync, the "
                   "reminder is saved as an event alert and may reach a phone through the selected calendar "
                   "account."),
      body));
  auto* feedback = captionLabel({}, body);
  feedback->setObjectName(QStringLiteral("calendarSyncFeedback"));
  rows->addWidget(feedback);
  // One callback serves all five signals and rewrites every control each time, so the order in
  // which the signals arrive does not matter. While an update runs, the switch is disabled, so a
  // second change cannot be started from it.
  follow(&model, body, [&model, toggle, progress, picker, pickerRow, feedback] {
    toggle->setEnabled(!model.isUpdatingCalendarSync());
    progress->setVisible(model.isUpdatingCalendarSync());
    // The service pointer may be null, so it is tested before the call. No service counts as no
    // access, and the picker row stays hidden even when sync is stored as on.
    const bool access = model.calendarSyncService && model.calendarSyncService->hasFullAccess();
    pickerRow->setVisible(model.syncsCalendarEntriesToApple() && access);
    {
      // Clearing and refilling moves the current index several times. The blocker keeps those
      // passing values from listeners, and the inner braces end it as soon as the final index is
      // set.
      const QSignalBlocker blocker(picker);
      picker->clear();
      for (const auto& option : model.availableAppleCalendars()) picker->addItem(displayName(option), option.id);
      // An empty combo box selects the first item added to it, so the index has to be set even
      // when nothing matches. With calendars a and b listed and c stored, findData returns -1 and
      // the picker shows no selection instead of wrongly showing a.
      picker->setCurrentIndex(picker->findData(model.selectedAppleCalendarIdentifier()));
    }
    // Feedback is optional. With none, the label is hidden and its old text cleared, so an earlier
    // message cannot reappear.
    feedback->setVisible(model.calendarSyncFeedback().has_value());
    feedback->setText(model.calendarSyncFeedback().value_or(QString()));
  }, &AppModel::isUpdatingCalendarSyncChanged, &AppModel::syncsCalendarEntriesToAppleChanged,
         &AppModel::availableAppleCalendarsChanged, &AppModel::selectedAppleCalendarIdentifierChanged,
         &AppModel::calendarSyncFeedbackChanged);
  return body;
}

// Binds the editor and the stored note in both directions. The refresh below is the only code here
// that fills the editor.
QWidget* noteSettings(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* editor = new QPlainTextEdit(body);
  editor->setObjectName(QStringLiteral("noteEditor"));
  editor->setFixedHeight(82);
  rows->addWidget(editor);
  // Sends the whole text at each change, with no save step. The model's signal then comes back to
  // the refresh, which finds the editor and the note equal and stops, so typing does not go round
  // in a loop.
  QObject::connect(editor, &QPlainTextEdit::textChanged, body, [&model, editor] { model.setDesktopNote(editor->toPlainText()); });
  follow(&model, editor, [&model, editor] {
    // Writing back an equal text would move the cursor.
    if (editor->toPlainText() == model.desktopNote()) return;
    // Reached when the note was changed elsewhere. Without the blocker, setPlainText would fire
    // textChanged and send the text back to the model as if the user had typed it. Replacing the
    // text this way also clears the editor's undo history.
    const QSignalBlocker blocker(editor);
    editor->setPlainText(model.desktopNote());
  }, &AppModel::desktopNoteChanged);
  rows->addWidget(captionLabel(
      settingsText("The note grows with its text up to 15 visible lines. Longer notes scroll only while editing."), body));
  return body;
}

// Each switch binds a getter, a setter and a change signal of one setting, and the three must
// belong together: with another setting's signal, the box would go on showing an old value after a
// change made elsewhere. The switches are independent, so no common refresh is needed.
QWidget* systemMetricsSettings(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  rows->addWidget(boundCheckBox(
      settingsText("Orvanta CPU usage"), body, &model, [&model] { return model.showsTessarineCPU(); },
      [&model](bool on) { model.setShowsTessarineCPU(on); }, &AppModel::showsTessarineCPUChanged));
  rows->addWidget(boundCheckBox(
      settingsText("Orvanta memory usage"), body, &model, [&model] { return model.showsTessarineMemory(); },
      [&model](bool on) { model.setShowsTessarineMemory(on); }, &AppModel::showsTessarineMemoryChanged));
  rows->addWidget(boundCheckBox(
      settingsText("Orvanta storage usage"), body, &model, [&model] { return model.showsTessarineStorage(); },
      [&model](bool on) { model.setShowsTessarineStorage(on); }, &AppModel::showsTessarineStorageChanged));
  rows->addWidget(captionLabel(
      settingsText("Orvanta usage appears below system metrics. CPU is a share of all processors; memory is physical "
                   "footprint. Storage includes the app, its data folder, and caches, refreshed every five minutes; "
                   "external files are excluded."),
      body));
  return body;
}

// Rounds because a decimal fraction is rarely exact in binary: 1.15 * 100 comes out just below
// 115, and cutting it off would show 114%. In the pattern, %1 is the placeholder and the second %
// is the sign itself.
QString scratchSensitivityText(double sensitivity) {
  return settingsText("%1%").arg(std::lround(sensitivity * 100));
}

// The slider works in whole steps while the model stores a factor, so the value is converted on
// the way out and back again in the refresh. The range, the 0.05 step and the clamp in the refresh
// describe one scale and must be changed together.
QWidget* djDeckSettings(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(QStringLiteral("djDeckSettings"));
  auto* header = new QWidget(body);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(symbolLabel(settingsText("Scratch sensitivity"), QStringLiteral("hand.draw"), header));
  headerRow->addStretch(1);
  auto* percentage = calloutValueLabel(header);
  percentage->setObjectName(QStringLiteral("djScratchSensitivityValue"));
  headerRow->addWidget(percentage);
  rows->addWidget(header);
  // Whole percent in steps of 5, from 35 % to 140 %.
  auto* slider = new QSlider(Qt::Horizontal, body);
  keepWheelForScrolling(slider);
  slider->setObjectName(QStringLiteral("djScratchSensitivitySlider"));
  // QSlider holds whole numbers only, so one unit stands for 0.05: 7 * 0.05 is 0.35 and 28 * 0.05
  // is 1.4.
  slider->setRange(7, 28);
  slider->setSingleStep(1);
  // The default page step of 10 would cross almost half of this 21-step range on one Page key
  // press or click in the groove.
  slider->setPageStep(1);
  slider->setAccessibleName(settingsText("Scratch sensitivity"));
  markGivesAccessibleValue(*slider);
  rows->addWidget(slider);
  // Step 20 gives 1.0, shown as 100%. The percentage label is not set here; it changes when the
  // model reports the new value.
  QObject::connect(slider, &QSlider::valueChanged, body,
                   [&model](int step) { model.setDJScratchSensitivity(step * 0.05); });
  rows->addWidget(captionLabel(settingsText("Controls how far and how quickly the virtual record responds to each "
                                            "mouse movement. 100% matches the original response."),
                               body));
  rows->addWidget(captionLabel(
      settingsText("Loads one or two local audio files for direct playback. Track 1 can play as the bed while "
                   "Track 2 becomes the scratch record; with one file, Track 1 is scratched. Orvanta detects each "
                   "track’s BPM locally and adjusts Track 2’s playback speed to match Track 1. The expanded record "
                   "has a full crossfader: Track 1 only at the left, an equal-power blend in the center, and Track 2 "
                   "only at the right. Drag Track 2 onto Track 1 to promote it without interrupting its playback, "
                   "reset the crossfader to the left, and free Track 2 for the next song. A scratch ends 85 ms "
                   "after the pointer stops moving, and a scratch track that was already playing plays on; click "
                   "or press Escape to release the pointer. No microphone or system-audio capture is used."),
      body));
  follow(&model, body, [&model, slider, percentage] {
    const double sensitivity = model.djScratchSensitivity();
    // Needed because the slider rounds. A stored 0.87 is 17.4 steps and lands on 17; with signals
    // on, that move would write 0.85 over the stored value just by showing the page.
    const QSignalBlocker blocker(slider);
    // The value is clamped before the division, so a stored factor outside the range rests at an
    // end of the slider. lround is needed because dividing by 0.05 may fall just short of a whole
    // step, which a plain cast would cut to the step below.
    slider->setValue(static_cast<int>(std::lround(std::clamp(sensitivity, 0.35, 1.4) / 0.05)));
    percentage->setText(scratchSensitivityText(sensitivity));
    // The slider's own number is a step, 20 for 100%, which would mean little when read aloud, so
    // assistive tools are given the text of the percentage label.
    setAccessibleValue(*slider, percentage->text());
  }, &AppModel::djScratchSensitivityChanged);
  return body;
}

// Needs no model, as the page only explains: tasks are edited on the desktop itself.
QWidget* todoSettings(QWidget* parent) {
  return captionLabel(settingsText("Add, edit, complete, and drag tasks directly on the desktop. AI Chat receives the "
                                   "current list as quiet background context and uses it only when relevant."),
                      parent);
}

// Text only, like the to-do page. The track limits, EQ bands and export sizes are written out here
// and do not follow the editor's code.
QWidget* mediaEditorSettings(QWidget* parent) {
  return captionLabel(
      settingsText("A super-light local editor that starts with one video and one audio track; add up to two optional "
                   "video or audio tracks only when needed. Trim, split, duplicate, reorder, fade, adjust appearance, "
                   "shape clip audio with five-band or detailed 31-band EQ, choose a crop aspect, and export MP4 at "
                   "4K, 1080p, or 720p without proxies or frame caches. Named projects autosave as small local edit "
                   "records and file bookmarks; source media is never copied."),
      parent);
}

// Holds no document settings of its own, just a button that opens the module and a note on what it
// does.
QWidget* documentsSettings(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("documentsSettings"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  auto* open = new QPushButton(settingsText("Open Documents"), body);
  open->setObjectName(QStringLiteral("openDocuments"));
  // The order matters: the module is set first, then asked to expand, so the expansion applies to
  // a module that is already set. With body as the context object, the connection ends when the
  // page is deleted.
  QObject::connect(open, &QPushButton::clicked, body, [&model] {
    model.setModule(DesktopModule::documents, true);
    model.expandModule(DesktopModule::documents, false);
  });
  // Without an alignment the layout would stretch the button across the whole page.
  rows->addWidget(open, 0, Qt::AlignLeft);
  rows->addWidget(captionLabel(
      settingsText("A local inbox for document actions, step-by-step guidance, and optional form filling. Each AI "
                   "request requires a disclosure and review before sending document or personal information."),
      body));
  return body;
}

// Shows the difficulty picker and, under it, a status and a caption that depend on where the cards
// come from. The model is changed only through the picker; the rest is display.
QWidget* vocabularySettings(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(QStringLiteral("vocabularySettings"));
  auto* picker = new SegmentedPicker(settingsText("Word difficulty"), body);
  picker->setObjectName(QStringLiteral("vocabularyDifficultyPicker"));
  // Options are built from the declared cases, with the enum's number as the tag. The cast back in
  // the handler below therefore yields a declared level, and a new level appears here once
  // declaredCases and title know it.
  for (const auto level : declaredCases<VocabularyDifficulty>()) picker->addOption(title(level), static_cast<int>(level));
  picker->chosen = [&model](int tag) { model.setVocabularyDifficulty(static_cast<VocabularyDifficulty>(tag)); };
  rows->addWidget(labelledRow(settingsText("Word difficulty"), {}, picker, body));
  // The status label is replaced at each refresh. A holder with its own layout keeps its place
  // between the picker and the caption, so the outer rows are never rearranged.
  auto* statusHolder = new QWidget(body);
  auto* statusRow = new QVBoxLayout(statusHolder);
  statusRow->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(statusHolder);
  auto* caption = captionLabel({}, body);
  caption->setObjectName(QStringLiteral("vocabularySourceCaption"));
  rows->addWidget(caption);
  // Besides the difficulty, the provider and key signals are followed, because the status is
  // chosen from effectiveAIProvider. The picker is set from the model as well, so a level changed
  // elsewhere shows here.
  follow(&model, body, [&model, picker, statusHolder, statusRow, caption] {
    picker->setCurrent(static_cast<int>(model.vocabularyDifficulty()));
    // The mode is read again at each change, as the switch is never cached.
    const bool catalogue = VocabularyCatalog::isEnabled();
    QWidget* status = nullptr;
    constexpr auto secondary = QPalette::PlaceholderText;
    // The catalogue is tested first because its cards need no AI provider: with the catalogue on
    // and no provider set, the page names the catalogue and does not ask for AI access.
    if (catalogue) {
      status = symbolLabel(settingsText("via Parallax Digest"), QStringLiteral("waveform"), statusHolder, secondary);
    } else if (!model.effectiveAIProvider()) {
      status = symbolLabel(settingsText("AI access required"), QStringLiteral("key.slash"), statusHolder, secondary);
    } else {
      status = symbolLabel(settingsText("Ready to use %1").arg(QStringLiteral("Orvanta AI")),
                           QStringLiteral("checkmark.shield"), statusHolder, QColor(52, 199, 89));
    }
    // Named after the branches, so whichever label was made can be found under the same name.
    status->setObjectName(QStringLiteral("vocabularySourceStatus"));
    if (auto* words = status->findChild<QLabel*>(QStringLiteral("text"))) styleAsCaption(*words, true);
    // takeAt hands over the layout item but not its widget, so both are deleted here, the widget
    // first because it is reached through the item. The loop ends when takeAt returns null, at
    // once on a first run. The new label is already a child of the holder but joins the layout
    // only afterwards, so it is not deleted with the old one.
    while (auto* old = statusRow->takeAt(0)) {
      delete old->widget();
      delete old;
    }
    statusRow->addWidget(status);
    caption->setText(catalogue ? settingsText("Study Parallax Digest vocabulary with its matching recorded "
                                              "pronunciation. Some recordings may be unavailable.")
                               : settingsText("Orvanta shows one new vocabulary card each calendar day and keeps it "
                                              "across relaunches. Duplicate words are rejected and retried "
                                              "automatically. Pronunciation uses the desktop's speech synthesis "
                                              "(espeak-ng)."));
  }, &AppModel::vocabularyDifficultyChanged, &AppModel::aiProviderChanged, &AppModel::usesPersonalAIKeysChanged,
         &AppModel::configuredAIProvidersChanged, &AppModel::unreadableAIProvidersChanged);
  return body;
}

}  // namespace Orvanta
