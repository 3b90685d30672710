#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/shell/desktop/ControlHover.h"
#include "app/shell/desktop/DesktopDashboardPalette.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/panels/DesktopExpandedModuleRoot.h"

namespace Orvanta {

namespace {

using Phase = AudioRecorderState::Phase;

const QColor recorderRecordingColor = QColor::fromRgbF(1.0F, 0.56F, 0.58F);

QColor recorderInk(const AppModel& model, double alpha) {
  return withAlpha(DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink, alpha);
}

void setRecorderTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

QLabel* recorderLabel(QWidget* parent, double size, QFont::Weight weight) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPointSizeF(size);
  font.setWeight(weight);
  label->setFont(font);
  return label;
}

QString recorderSourceName(AudioRecorderSource source) {
  switch (source) {
    case AudioRecorderSource::systemAudio: return QObject::tr("System audio");
    case AudioRecorderSource::audioInput: return QObject::tr("Input 1");
    case AudioRecorderSource::secondAudioInput: return QObject::tr("Input 2");
  }
  return {};
}

}  // namespace

double DesktopAudioRecorderModule::estimatedHeight(int recordingCount, int trackCount) {
  const int shown = std::clamp(recordingCount, 0, 3);
  const int tracks = std::min(trackCount, 3);
  double height = 232 + 51.0 * std::max(0, tracks - 1);
  if (shown > 0) height += 41 + 23.0 * (shown - 1);
  return height;
}

QString DesktopAudioRecorderModule::elapsedText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.223372036854775807e18) return QStringLiteral("—");
  const auto total = static_cast<long long>(seconds);
  const long long minutes = total / 60;
  return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(total - 60 * minutes, 2, 10, QLatin1Char('0'));
}

QString DesktopAudioRecorderModule::formattedDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.223372036854775807e18) return QStringLiteral("—");
  const auto total = static_cast<long long>(seconds);
  return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

std::optional<AudioRecorderSource> DesktopAudioRecorderModule::selectedPlaybackSource(
    const AudioRecordingSummary& recording, const std::map<QUuid, AudioRecorderSource>& chosen) {
  const auto has = [&](AudioRecorderSource source) { return std::ranges::find(recording.sources, source) != recording.sources.end(); };
  if (const auto found = chosen.find(recording.id); found != chosen.end() && has(found->second)) return found->second;
  if (has(AudioRecorderSource::audioInput)) return AudioRecorderSource::audioInput;
  if (recording.sources.empty()) return std::nullopt;
  return recording.sources.front();
}

DesktopAudioRecorderModule::DesktopAudioRecorderModule(AppModel& model, AudioRecorderService* recorder,
                                                       QWidget* parent)
    : QWidget(parent), model_(model), recorder_(recorder) {
  setObjectName(QStringLiteral("audioRecorderModule"));
  setAccessibleName(tr("Audio Recorder"));
  confirmDeletion = [](QWidget* owner) {
    return QMessageBox::question(owner, tr("Delete this recording?"),
                                 tr("This permanently deletes the recorded audio files. This cannot be undone.")) ==
           QMessageBox::Yes;
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(cardSideMargin, cardTitleInset, cardSideMargin, 6);
  column->setSpacing(7);
  column->setAlignment(Qt::AlignTop);

  auto* header = new QHBoxLayout;
  header->setSpacing(7);
  dot_ = recorderLabel(this, 10, QFont::DemiBold);
  dot_->setText(QStringLiteral("●"));
  header->addWidget(dot_);
  header->addStretch(1);
  elapsed_ = recorderLabel(this, 10, QFont::DemiBold);
  header->addWidget(elapsed_);
  recordButton_ = new HoverButton(tr("RECORD"), this);
  recordButton_->setObjectName(QStringLiteral("recorderRecordButton"));
  connect(recordButton_, &QAbstractButton::clicked, this, &DesktopAudioRecorderModule::pressRecord);
  header->addWidget(recordButton_);
  column->addLayout(header);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  systemSwitch_ = new HoverButton(tr("SYSTEM AUDIO"), this);
  systemSwitch_->setCheckable(true);
  inputSwitch_ = new HoverButton(tr("INPUT 1"), this);
  inputSwitch_->setCheckable(true);
  connect(systemSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (recorder_) recorder_->setCapturesSystemAudio(on);
  });
  connect(inputSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (recorder_) recorder_->setCapturesAudioInput(on);
  });
  chips->addWidget(systemSwitch_);
  chips->addWidget(inputSwitch_);
  chips->addStretch(1);
  column->addLayout(chips);

  tracks_ = new QWidget(this);
  trackRows_ = new QVBoxLayout(tracks_);
  trackRows_->setContentsMargins(0, 0, 0, 0);
  trackRows_->setSpacing(4);
  column->addWidget(tracks_);

  auto* levelRow = new QHBoxLayout;
  levelRow->setSpacing(6);
  levelTestButton_ = new HoverButton(tr("TEST LEVELS"), this);
  levelTestButton_->setObjectName(QStringLiteral("recorderLevelTestButton"));
  connect(levelTestButton_, &QAbstractButton::clicked, this, [this] {
    if (!recorder_) return;
    if (recorder_->isTestingLevels()) {
      recorder_->stopLevelTest(true);
    } else {
      recorder_->startLevelTest();
    }
  });
  levelRow->addWidget(levelTestButton_);
  levelTestMessage_ = recorderLabel(this, 8, QFont::Medium);
  levelRow->addWidget(levelTestMessage_, 1);
  column->addLayout(levelRow);

  auto* statusRow = new QHBoxLayout;
  status_ = recorderLabel(this, 8, QFont::Medium);
  statusRow->addWidget(status_, 1);
  showLast_ = new HoverButton(tr("SHOW LAST"), this);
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

  meterTimer_ = new QTimer(this);
  meterTimer_->setInterval(100);
  connect(meterTimer_, &QTimer::timeout, this, &DesktopAudioRecorderModule::refreshMeters);

  if (recorder_) {
    auto* r = recorder_.data();
    connect(r, &AudioRecorderService::stateChanged, this, &DesktopAudioRecorderModule::refreshState);
    connect(r, &AudioRecorderService::elapsedSecondsChanged, this, &DesktopAudioRecorderModule::refreshState);
    for (auto signal : {&AudioRecorderService::capturesSystemAudioChanged, &AudioRecorderService::capturesAudioInputChanged,
                        &AudioRecorderService::selectedSecondAudioInputUIDChanged}) {
      connect(r, signal, this, &DesktopAudioRecorderModule::refreshSources);
    }
    connect(r, &AudioRecorderService::recordingsChanged, this, &DesktopAudioRecorderModule::refreshRecordings);
    connect(r, &AudioRecorderService::levelTestChanged, this, &DesktopAudioRecorderModule::refreshState);
    // The rows follow what is loaded and whether it plays; the active row's
    // position changes its text only.
    connect(r, &AudioRecorderService::playbackChanged, this, [this] {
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
  refreshSources();
  refreshRecordings();
  refreshState();
}

void DesktopAudioRecorderModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (recorder_) recorder_->refreshAudioInputs();
  meterTimer_->start();
}

void DesktopAudioRecorderModule::hideEvent(QHideEvent* event) {
  meterTimer_->stop();
  // A test does not outlive the card that shows it.
  if (recorder_) recorder_->stopLevelTest(true);
  QWidget::hideEvent(event);
}

QString DesktopAudioRecorderModule::statusMessage() const {
  if (!recorder_) return {};
  if (const auto& error = recorder_->playbackError()) return *error;
  if (recorder_->isPlaybackPlaying() && recorder_->playbackSource()) {
    return tr("Playing %1 locally").arg(recorderSourceName(*recorder_->playbackSource()).toLower());
  }
  const auto count = static_cast<int>(recorder_->activeSources().size());
  switch (recorder_->state().phase) {
    case Phase::idle:
      if (!recorder_->recordings().empty()) {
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

void DesktopAudioRecorderModule::refreshState() {
  const auto phase = recorder_ ? recorder_->state().phase : Phase::idle;
  const bool recording = phase == Phase::recording;
  setRecorderTextColour(dot_, recording ? recorderRecordingColor : recorderInk(model_, 0.24));
  elapsed_->setText(elapsedText(recorder_ ? recorder_->elapsedSeconds() : 0));
  setRecorderTextColour(elapsed_, recording ? recorderRecordingColor : recorderInk(model_, 0.45));
  switch (phase) {
    case Phase::preparing: recordButton_->setText(tr("Cancel")); break;
    case Phase::recording: recordButton_->setText(tr("STOP")); break;
    case Phase::stopping: recordButton_->setText(tr("SAVING")); break;
    case Phase::permissionDenied: recordButton_->setText(tr("Retry")); break;
    default: recordButton_->setText(tr("RECORD")); break;
  }
  recordButton_->setEnabled(recorder_ && phase != Phase::stopping);
  const bool busy = recorder_ && recorder_->isBusy();
  // Play, the track menus and Delete wait while the recorder records or tests.
  if (const bool locked = !recorder_ || busy || recorder_->isTestingLevels(); locked != rowsLocked_) {
    refreshRecordings();
    return;
  }
  systemSwitch_->setEnabled(recorder_ && !busy);
  inputSwitch_->setEnabled(recorder_ && !busy);
  if (recorder_ && recorder_->isTestingLevels()) {
    levelTestButton_->setText(tr("STOP TEST %1").arg(recorder_->levelTestSecondsRemaining()));
  } else {
    levelTestButton_->setText(tr("TEST LEVELS"));
  }
  levelTestButton_->setEnabled(recorder_ && !busy && recorder_->capturesAudioInput());
  levelTestMessage_->setText(recorder_ ? recorder_->levelTestMessage().value_or(QString()) : QString());
  setRecorderTextColour(levelTestMessage_, recorderInk(model_, 0.5));
  status_->setText(statusMessage());
  status_->setToolTip(status_->text());
  setRecorderTextColour(status_, recorderInk(model_, 0.42));
}

void DesktopAudioRecorderModule::refreshSources() {
  if (recorder_) {
    systemSwitch_->setChecked(recorder_->capturesSystemAudio());
    inputSwitch_->setChecked(recorder_->capturesAudioInput());
  }
  while (auto* item = trackRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  meters_.clear();
  const auto sources = recorder_ ? recorder_->activeSources() : std::vector<AudioRecorderSource>{};
  int number = 1;
  for (const auto source : sources) {
    auto* row = recorderLabel(tracks_, 9, QFont::Medium);
    row->setProperty("trackName", QStringLiteral("%1  %2").arg(number++).arg(recorderSourceName(source)));
    setRecorderTextColour(row, recorderInk(model_, 0.58));
    trackRows_->addWidget(row);
    meters_.push_back(row);
  }
  if (sources.empty()) {
    auto* hint = recorderLabel(tracks_, 10, QFont::Medium);
    hint->setText(tr("Enable a source to add a track."));
    setRecorderTextColour(hint, recorderInk(model_, 0.5));
    trackRows_->addWidget(hint);
  }
  refreshMeters();
  refreshState();
}

void DesktopAudioRecorderModule::refreshMeters() {
  if (!recorder_) return;
  const auto sources = recorder_->activeSources();
  for (std::size_t i = 0; i < meters_.size() && i < sources.size(); ++i) {
    double peak = -60;
    switch (sources[i]) {
      case AudioRecorderSource::systemAudio: peak = recorder_->systemAudioPeakDB(); break;
      case AudioRecorderSource::audioInput: peak = recorder_->audioInputPeakDB(); break;
      case AudioRecorderSource::secondAudioInput: peak = recorder_->secondAudioInputPeakDB(); break;
    }
    // Twenty segments from -60 to 0 dBFS.
    const int lit = static_cast<int>(std::lround((peak + 60) / 3));
    meters_[i]->setText(meters_[i]->property("trackName").toString() + QStringLiteral("  ") +
                        QString(lit, QChar(0x2588)) + QString(20 - lit, QChar(0x2591)));
  }
}

void DesktopAudioRecorderModule::refreshRecordings() {
  // A row's own Delete button may be what changed the list: rows go later.
  while (auto* item = recentRows_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  const auto recordings = recorder_ ? recorder_->recordings() : std::vector<AudioRecordingSummary>{};
  showLast_->setVisible(!recordings.empty());
  recent_->setVisible(!recordings.empty());
  if (!recordings.empty()) {
    auto* heading = recorderLabel(recent_, 7, QFont::Bold);
    heading->setText(tr("RECENT RECORDINGS"));
    setRecorderTextColour(heading, recorderInk(model_, 0.36));
    recentRows_->addWidget(heading);
  }
  rowDurations_.clear();
  if (recorder_) {
    showsPlaying_ = recorder_->isPlaybackPlaying();
    shownPlaybackID_ = recorder_->playbackRecordingID();
    shownPlaybackSource_ = recorder_->playbackSource();
  }
  const bool locked = !recorder_ || recorder_->isBusy() || recorder_->isTestingLevels();
  rowsLocked_ = locked;
  for (std::size_t i = 0; i < recordings.size() && i < 3; ++i) {
    const auto& recording = recordings[i];
    const auto source = selectedPlaybackSource(recording, selectedPlaybackSources_);
    const bool active = recorder_->playbackRecordingID() == recording.id && recorder_->playbackSource() == source;
    auto* row = new QWidget(recent_);
    row->setObjectName(QStringLiteral("recorderRecentRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    const QUuid id = recording.id;
    // Symbols keep the row within a card's width; the names go to help.
    const bool pauses = active && recorder_->isPlaybackPlaying();
    auto* play = new HoverButton(pauses ? QStringLiteral("❚❚") : QStringLiteral("▶"), row);
    play->setObjectName(QStringLiteral("recorderPlayButton"));
    play->setToolTip(pauses ? tr("Pause recording") : tr("Play recording"));
    play->setAccessibleName(play->toolTip());
    play->setEnabled(source && !locked);
    if (source) {
      connect(play, &QAbstractButton::clicked, this, [this, id, track = *source] {
        if (recorder_) recorder_->togglePlayback(id, track);
      });
    }
    line->addWidget(play);
    auto* title = recorderLabel(row, 8, QFont::Medium);
    title->setText(QLocale().toString(recording.startedAt.toLocalTime(), QStringLiteral("MM/dd, HH:mm")) +
                   (recording.status == AudioRecordingStatus::recovered ? tr("  recovered") : QString()));
    setRecorderTextColour(title, recorderInk(model_, 0.54));
    line->addWidget(title, 1);
    if (source && recording.sources.size() >= 2) {
      // A menu of the recording's tracks, the chosen one checked.
      auto* picker = new QToolButton(row);
      picker->setObjectName(QStringLiteral("recorderSourceMenu"));
      picker->setText(recorderSourceName(*source));
      picker->setToolTip(recorderSourceName(*source));
      picker->setPopupMode(QToolButton::InstantPopup);
      picker->setAutoRaise(true);
      QPalette colours = picker->palette();
      colours.setColor(QPalette::ButtonText, recorderInk(model_, 0.54));
      picker->setPalette(colours);
      QFont small = picker->font();
      small.setPointSizeF(8);
      picker->setFont(small);
      picker->setEnabled(!locked);
      auto* menu = new QMenu(picker);
      for (const auto option : recording.sources) {
        auto* entry = menu->addAction(recorderSourceName(option));
        entry->setCheckable(true);
        entry->setChecked(option == *source);
        connect(entry, &QAction::triggered, this, [this, recording, option] { chooseSource(recording, option); });
      }
      picker->setMenu(menu);
      line->addWidget(picker);
    } else if (source) {
      auto* only = recorderLabel(row, 8, QFont::DemiBold);
      only->setText(recorderSourceName(*source));
      only->setToolTip(only->text());
      setRecorderTextColour(only, recorderInk(model_, 0.36));
      line->addWidget(only);
    }
    auto* length = recorderLabel(row, 7, QFont::Medium);
    length->setMinimumWidth(30);
    length->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setRecorderTextColour(length, recorderInk(model_, 0.38));
    line->addWidget(length);
    rowDurations_.push_back({recording, length});
    auto* show = new HoverButton(tr("Files"), row);
    show->setObjectName(QStringLiteral("recorderRevealButton"));
    show->setToolTip(tr("Show in Files"));
    show->setAccessibleName(show->toolTip());
    show->setEnabled(source.has_value());
    connect(show, &QAbstractButton::clicked, this, [this, id] {
      if (recorder_) recorder_->revealRecording(id);
    });
    line->addWidget(show);
    auto* remove = new HoverButton(QStringLiteral("✕"), row);
    remove->setObjectName(QStringLiteral("recorderDeleteButton"));
    remove->setToolTip(tr("Delete recording"));
    remove->setAccessibleName(remove->toolTip());
    remove->setEnabled(!locked);
    connect(remove, &QAbstractButton::clicked, this, [this, id] { deleteRecording(id); });
    line->addWidget(remove);
    recentRows_->addWidget(row);
  }
  refreshRowDurations();
  refreshState();
}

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

void DesktopAudioRecorderModule::chooseSource(const AudioRecordingSummary& recording, AudioRecorderSource source) {
  if (!recorder_) return;
  // Both read before the choice changes anything.
  const bool loaded = recorder_->playbackRecordingID() == recording.id;
  const bool playing = recorder_->isPlaybackPlaying();
  selectedPlaybackSources_[recording.id] = source;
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
  const bool start = phase != Phase::preparing && phase != Phase::recording;
  // The model's own start ends a busy voice first; the task runs on by itself.
  QPointer<AppModel> model(&model_);
  [](QPointer<AppModel> target, bool recording) -> QCoro::Task<void> {
    if (!target) co_return;
    auto changing = target->setAudioRecording(recording);
    co_await changing;
  }(model, start);
}

void DesktopAudioRecorderModule::deleteRecording(const QUuid& id) {
  if (!recorder_ || !confirmDeletion || !confirmDeletion(this)) return;
  if (const auto deleted = recorder_->deleteRecording(id); !deleted) {
    QMessageBox::warning(this, tr("Couldn’t Delete Recording"), deleted.error());
  } else {
    selectedPlaybackSources_.erase(id);
  }
}

void installAudioRecorderViews() {
  const auto make = [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopAudioRecorderModule(model, dynamic_cast<AudioRecorderService*>(model.audioRecorder()), parent);
  };
  registerModuleView(DesktopModule::audioRecorder, make);
  // The expanded panel shows the same card, unbounded in height.
  registerExpandedModuleView(DesktopModule::audioRecorder, make);
}

}  // namespace Orvanta
