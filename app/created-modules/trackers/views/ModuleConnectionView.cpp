/*
 * Shows a component's outside connection and leads the user from a button through a review dialog
 * to the runtime that makes the request or plays the audio. Handlers call the runtime, its signals
 * run showState(), and that copies the runtime's state into the widgets. Without a module id, just
 * an offline hint is built and state updates return early. An appearance change rebuilds the
 * widgets, while the runtime and the chosen volume stay in the view.
 */
#include "app/created-modules/trackers/views/ModuleConnectionView.h"

#include <QDialog>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/views/ModuleConnectionWidgets.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

using Kind = ModuleComponentKind;

QCoro::Task<std::optional<std::filesystem::path>> openMP3Dialog(QWidget* parent) {
  auto choosing = openFileDialog(parent, {.title = QObject::tr("Choose MP3"), .nameFilter = QObject::tr("MP3 audio (*.mp3)")});
  co_return firstChosenPath(co_await choosing);
}

// Every kind other than these two is titled as a plain fetch.
QString primaryTitle(Kind kind) {
  switch (kind) {
    case Kind::backendAction: return QObject::tr("Review action…");
    case Kind::audio: return QObject::tr("Load audio…");
    default: return QObject::tr("Fetch data…");
  }
}

}  // namespace

ModuleConnectionView::ModuleConnectionView(ModuleRecipe::Component component, std::optional<QUuid> moduleID,
                                           ModuleConnectionViewOptions options, QWidget* parent)
    : QWidget(parent),
      component_(std::move(component)),
      moduleID_(moduleID),
      options_(std::move(options)),
      runtime_(new ModuleConnectionRuntime({options_.tokens, options_.makePlayback}, this)),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("moduleConnectionView"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(6);
  // Both defaults are filled in before use: the environment is dereferenced in the connect below,
  // and chooseAudio() calls the picker without testing it.
  if (!options_.chooseAudioFile) options_.chooseAudioFile = openMP3Dialog;
  if (!options_.environment) options_.environment = systemSceneEnvironment();
  // Sleep, sleeping screens or a switched session stop playback and
  // requests; what the user typed stays.
  connect(options_.environment.get(), &ModuleSceneEnvironment::suspended, runtime_, &ModuleConnectionRuntime::reset);
  // The widgets have to exist before a runtime signal can reach showState(), which writes to them.
  build();
  // One handler serves all five signals and reads the whole state again, so the order in which
  // they arrive does not matter.
  for (auto signal : {&ModuleConnectionRuntime::statusChanged, &ModuleConnectionRuntime::valueChanged,
                      &ModuleConnectionRuntime::busyChanged, &ModuleConnectionRuntime::playerChanged,
                      &ModuleConnectionRuntime::resolvedAudioURLChanged})
    connect(runtime_, signal, this, &ModuleConnectionView::showState);
  // No signal has fired yet; this first pass hides Cancel, the download button and the empty
  // labels.
  showState();
}

// The runtime is a child object and would otherwise go only in the base class destructor, after
// this class's own members. Resetting here ends its work while the view is still whole.
ModuleConnectionView::~ModuleConnectionView() { runtime_->reset(); }

void ModuleConnectionView::hideEvent(QHideEvent* event) {
  // Leaving the screen ends the request and the audio and drops a typed
  // token; a minimised window (a spontaneous hide) keeps them.
  if (!event->spontaneous()) {
    runtime_->reset();
    if (tokenField_) tokenField_->clear();
  }
  QWidget::hideEvent(event);
}

// Sizes in this view are given at scale 1: 10 points at a font scale of 1.5 become 15.
QFont ModuleConnectionView::font(double points) const {
  QFont scaled = QWidget::font();
  setLayoutPointSize(scaled, points * options_.fontScale);
  return scaled;
}

// isHidden() looks at the button's own state, not its parents', so a button in a window not yet
// shown is found, while a hidden Cancel gives null.
QPushButton* ModuleConnectionView::button(const QString& objectName) const {
  auto* found = findChild<QPushButton*>(objectName);
  return found && !found->isHidden() ? found : nullptr;
}

void ModuleConnectionView::setAppearance(const QColor& ink, double fontScale) {
  // Equal values return early, so repeated calls do not tear down widgets in use.
  if (options_.ink == ink && options_.fontScale == fontScale) return;
  options_.ink = ink;
  options_.fontScale = fontScale;
  // Read before the column is cleared, since the field and the group are about to go; both are put
  // back after build().
  const QString typed = tokenField_ ? tokenField_->text() : QString();
  const bool tokenOpen = tokenGroup_ && tokenGroup_->isExpanded();
  clearModuleColumn(layout_);
  // build() sets only the pointers of the branch it takes, so all are cleared here; one left over
  // would point at a removed widget.
  tokenGroup_ = nullptr;
  tokenField_ = nullptr;
  primary_ = download_ = cancel_ = nullptr;
  value_ = status_ = nullptr;
  audio_ = nullptr;
  audioLayout_ = nullptr;
  volumeSlider_ = nullptr;
  // Without this, showPlayer() would take a running player as already shown and leave the new
  // audio area empty.
  shownPlayer_ = nullptr;
  build();
  // Setting the text fires textChanged, which also brings the new Save button to the right state.
  if (tokenField_) {
    tokenField_->setText(typed);
    tokenGroup_->setExpanded(tokenOpen);
  }
  showState();
}

void ModuleConnectionView::build() {
  const QColor secondary = hoverForegroundColor(withAlpha(options_.ink, 0.6), false, false, true,
                                                options_.ink.lightnessF() > 0.5);
  const auto& connection = component_.connection;
  // A preview ends here with `value_`, `status_` and the buttons still null, which is why
  // showState() returns at once without a module id.
  if (!moduleID_) {
    if (connection) {
      auto* endpoint = plainTextLabel(connection->url, font(10), options_.ink, this, true);
      endpoint->setObjectName(QStringLiteral("connectionEndpoint"));
      layout_->addWidget(endpoint);
    }
    auto* hint = plainTextLabel(component_.kind == Kind::audio
                                    ? tr("Install to choose or load audio. Preview stays offline.")
                                    : tr("Install to configure this connection. Preview stays offline."),
                                font(11), options_.ink, this);
    hint->setObjectName(QStringLiteral("connectionHint"));
    layout_->addWidget(hint);
    return;
  }

  if (connection) {
    // An address that fails validation shows a general label, not its raw text.
    const auto url = validateConnectionURL(connection->url);
    const QString host = url && !url->host().isEmpty() ? url->host() : tr("HTTPS connection");
    auto* hostLine = plainTextLabel(host, font(10), secondary, this);
    hostLine->setObjectName(QStringLiteral("connectionHost"));
    layout_->addWidget(hostLine);
    if (connection->requiresToken) {
      tokenGroup_ = new ModuleCreatorDisclosure(tr("Connection token"), font(11), options_.ink, this);
      tokenGroup_->setObjectName(QStringLiteral("connectionToken"));
      tokenField_ = new QLineEdit(tokenGroup_->content());
      tokenField_->setObjectName(QStringLiteral("tokenField"));
      tokenField_->setEchoMode(QLineEdit::Password);
      tokenField_->setPlaceholderText(tr("Bearer token"));
      tokenGroup_->contentLayout()->addWidget(tokenField_);
      tokenGroup_->contentLayout()->addWidget(plainTextLabel(
          tr("Stored in this computer’s keyring. Use a limited user token, never a server administrator key."),
          font(10), options_.ink, tokenGroup_->content()));
      auto* row = new QHBoxLayout;
      auto* save = moduleNamedButton(tr("Save token"), QStringLiteral("saveToken"), tokenGroup_->content());
      auto* forget = moduleNamedButton(tr("Forget token"), QStringLiteral("forgetToken"), tokenGroup_->content());
      // An empty field must not be saved, because storeToken() uses an empty token to mean
      // removal.
      save->setEnabled(false);
      connect(tokenField_, &QLineEdit::textChanged, save, [save](const QString& text) { save->setEnabled(!text.isEmpty()); });
      connect(save, &QPushButton::clicked, this, [this] { storeToken(false); });
      connect(forget, &QPushButton::clicked, this, [this] { storeToken(true); });
      row->addWidget(save);
      row->addWidget(forget);
      row->addStretch(1);
      tokenGroup_->contentLayout()->addLayout(row);
      layout_->addWidget(tokenGroup_);
    }
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    // These three buttons are made together, so showState() tests `primary_` alone before using
    // all of them.
    primary_ = moduleNamedButton(primaryTitle(component_.kind), QStringLiteral("connectionReview"), actions);
    connect(primary_, &QPushButton::clicked, this, [this] { review(false); });
    row->addWidget(primary_);
    download_ = moduleNamedButton(tr("Review audio download…"), QStringLiteral("audioReview"), actions);
    connect(download_, &QPushButton::clicked, this, [this] { review(true); });
    row->addWidget(download_);
    cancel_ = moduleNamedButton(tr("Cancel"), QStringLiteral("connectionCancel"), actions);
    connect(cancel_, &QPushButton::clicked, this, [this] {
      runtime_->reset();
      // Set after the reset, so this text stands whatever reset() does to the status.
      runtime_->setStatus(QStringLiteral("Cancelled"));
    });
    row->addWidget(cancel_);
    row->addStretch(1);
    layout_->addWidget(actions);
  } else if (component_.kind == Kind::audio) {
    // With no connection there is no request to review, so the chosen file goes straight to the
    // runtime.
    auto* choose = moduleNamedButton(tr("Choose MP3…"), QStringLiteral("chooseAudio"), this);
    connect(choose, &QPushButton::clicked, this, [this] { chooseAudio(); });
    layout_->addWidget(choose, 0, Qt::AlignLeft);
  }
  // Made with or without a connection, because showState() uses the value, audio and status
  // widgets untested once there is a module id.
  value_ = plainTextLabel(QString(), font(12), options_.ink, this, true);
  value_->setObjectName(QStringLiteral("connectionValue"));
  layout_->addWidget(value_);
  audio_ = new QWidget(this);
  audioLayout_ = new QVBoxLayout(audio_);
  audioLayout_->setContentsMargins(0, 0, 0, 0);
  audioLayout_->setSpacing(6);
  audio_->hide();
  layout_->addWidget(audio_);
  status_ = plainTextLabel(QString(), font(10), secondary, this);
  status_->setObjectName(QStringLiteral("connectionStatus"));
  layout_->addWidget(status_);
}

void ModuleConnectionView::showState() {
  if (!moduleID_) return;
  const bool busy = runtime_->busy();
  if (tokenGroup_) tokenGroup_->setEnabled(!busy);
  if (primary_) {
    primary_->setEnabled(!busy);
    // The download can be reviewed only once the runtime holds a resolved audio link.
    download_->setVisible(runtime_->resolvedAudioURL().has_value());
    cancel_->setVisible(busy);
  }
  value_->setText(runtime_->value());
  value_->setVisible(!runtime_->value().isEmpty());
  showPlayer(runtime_->player());
  status_->setText(runtime_->status());
  status_->setVisible(!runtime_->status().isEmpty());
  // An open review follows the runtime too: its confirm button goes off while a request runs, or
  // when the audio link under review is gone.
  if (dialog_) {
    if (auto* confirm = dialog_->findChild<QPushButton*>(QStringLiteral("reviewConfirm")))
      confirm->setEnabled(!busy && (!reviewingAudio_ || runtime_->resolvedAudioURL()));
  }
}

void ModuleConnectionView::showPlayer(ModuleAudioPlayback* player) {
  // showState() comes here on every signal. Rebuilding for the same player would replace the
  // volume slider while the user drags it.
  if (player == shownPlayer_) return;
  shownPlayer_ = player;
  clearModuleColumn(audioLayout_);
  volumeSlider_ = nullptr;
  audio_->setVisible(player != nullptr);
  if (!player) return;
  // The volume is kept in the view, so a new player starts at the level last chosen.
  player->setVolume(static_cast<float>(volume_));
  auto* surface = new QWidget(audio_);
  surface->setFixedHeight(44);
  auto* controls = new QHBoxLayout(surface);
  controls->setContentsMargins(0, 0, 0, 0);
  auto* play = moduleNamedButton(player->isPlaying() ? tr("Pause") : tr("Play"), QStringLiteral("audioPlay"), surface);
  connect(play, &QPushButton::clicked, this, [this, play] {
    // Asked for at each click instead of captured, since the runtime may have replaced or dropped
    // the player after the button was made.
    auto* current = runtime_->player();
    if (!current) return;
    if (current->isPlaying()) {
      current->pause();
    } else {
      current->play();
    }
    play->setText(current->isPlaying() ? tr("Pause") : tr("Play"));
  });
  controls->addWidget(play);
  controls->addStretch(1);
  audioLayout_->addWidget(surface);
  auto* volumeRow = new QWidget(audio_);
  auto* volumeLine = new QHBoxLayout(volumeRow);
  volumeLine->setContentsMargins(0, 0, 0, 0);
  volumeLine->addWidget(plainTextLabel(tr("Volume"), font(10), options_.ink, volumeRow));
  volumeSlider_ = new QSlider(Qt::Horizontal, volumeRow);
  volumeSlider_->setObjectName(QStringLiteral("audioVolume"));
  volumeSlider_->setAccessibleName(tr("Audio volume"));
  // The card and the workspace window scroll over it.
  keepWheelForScrolling(volumeSlider_);
  // The range comes first because setValue() clamps to it: under QSlider's default maximum of 99,
  // a full volume of 100 would become 99. The signal is connected afterwards, so setting up the
  // slider does not write the volume back.
  volumeSlider_->setRange(0, 100);
  volumeSlider_->setValue(static_cast<int>(volume_ * 100));
  // Slider steps are hundredths: position 35 stores 0.35 and passes it to the current player.
  connect(volumeSlider_, &QSlider::valueChanged, this, [this](int position) {
    volume_ = position / 100.0;
    if (auto* current = runtime_->player()) current->setVolume(static_cast<float>(volume_));
  });
  volumeLine->addWidget(volumeSlider_, 1);
  audioLayout_->addWidget(volumeRow);
  auto* close = moduleNamedButton(tr("Close audio"), QStringLiteral("closeAudio"), audio_);
  connect(close, &QPushButton::clicked, this, [this] {
    runtime_->reset();
    runtime_->setStatus(QString());
  });
  audioLayout_->addWidget(close, 0, Qt::AlignLeft);
}

// Shows what a request would do before it is made; nothing is sent until confirmReview() runs.
// `audio` selects the link the runtime resolved in place of the component's own address.
void ModuleConnectionView::review(bool audio) {
  // One review is open at a time. The old one closes before the flag changes, as both showState()
  // and confirmReview() read the flag for the dialog on screen.
  if (dialog_) dialog_->close();
  reviewingAudio_ = audio;
  const bool action = component_.kind == Kind::backendAction;
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("connectionReviewDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setFixedWidth(440);
  auto* column = new QVBoxLayout(dialog);
  column->setSpacing(12);
  // The dialog's headline style: a factor of the window's body text.
  QFont headline = QWidget::font();
  // A body size of 10 points gives a headline of 11.5.
  headline.setPointSizeF(headline.pointSizeF() * 1.15);
  headline.setWeight(QFont::DemiBold);
  column->addWidget(plainTextLabel(action ? tr("Send this backend action?") : tr("Connect to this service?"), headline,
                                   QColor(), dialog));
  auto* scroll = new QScrollArea(dialog);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(260);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* lines = new QWidget(scroll);
  auto* linesLayout = new QVBoxLayout(lines);
  linesLayout->setSpacing(8);
  // The dialog's own text colour, which follows the appearance.
  const QColor text;
  const auto& connection = component_.connection;
  QString endpoint;
  if (audio) {
    // Fully encoded, so spaces and non-ASCII characters appear in their percent form. A link that
    // has gone leaves the line empty and the confirm button off.
    endpoint = runtime_->resolvedAudioURL() ? runtime_->resolvedAudioURL()->toString(QUrl::FullyEncoded) : QString();
  } else if (connection) {
    endpoint = connection->url;
  }
  auto* endpointLine = plainTextLabel(endpoint, QWidget::font(), text, lines, true);
  endpointLine->setObjectName(QStringLiteral("reviewEndpoint"));
  linesLayout->addWidget(endpointLine);
  auto* method = plainTextLabel(action ? tr("POST · The server may change data or start a job.")
                                       : tr("GET · The service receives your IP address and this request."),
                                QWidget::font(), text, lines);
  method->setObjectName(QStringLiteral("reviewMethod"));
  linesLayout->addWidget(method);
  // The token notice belongs to the component's own endpoint, so the review of a resolved audio
  // link leaves it out.
  if (!audio && connection && connection->requiresToken) {
    auto* token = plainTextLabel(tr("Your saved bearer token will be sent to this endpoint."), QWidget::font(), text, lines);
    token->setObjectName(QStringLiteral("reviewToken"));
    linesLayout->addWidget(token);
  }
  if (action) {
    // The body is shown as the recipe holds it, so the user sees the data before agreeing to an
    // action.
    auto* body = plainTextLabel(connection ? connection->body : QString(), QWidget::font(), text, lines, true);
    body->setObjectName(QStringLiteral("reviewBody"));
    linesLayout->addWidget(body);
  }
  if (component_.kind == Kind::audio) {
    linesLayout->addWidget(plainTextLabel(
        tr("MP3 downloads are limited to 64 MiB and finish before playback. Service charges may apply."),
        QWidget::font(), text, lines));
  }
  linesLayout->addStretch(1);
  scroll->setWidget(lines);
  makeSeeThrough(*scroll);
  column->addWidget(scroll);
  auto* buttons = new QHBoxLayout;
  auto* cancel = moduleNamedButton(tr("Cancel"), QStringLiteral("reviewCancel"), dialog);
  auto* confirm = moduleNamedButton(action ? tr("Send action") : tr("Connect"), QStringLiteral("reviewConfirm"), dialog);
  // The same rule as in showState(), needed here because no runtime signal need arrive before the
  // first click.
  confirm->setEnabled(!runtime_->busy() && (!audio || runtime_->resolvedAudioURL()));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
  connect(confirm, &QPushButton::clicked, this, &ModuleConnectionView::confirmReview);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  // Stored before opening so that showState() can find the dialog. open() returns at once, unlike
  // exec(), and the runtime's signals keep updating the confirm button.
  dialog_ = dialog;
  dialog->open();
}

QCoro::Task<> ModuleConnectionView::chooseAudio() {
  // The view may be destroyed while the picker is open, so `self` is tested before any member is
  // used again. An empty choice changes nothing in the runtime.
  const QPointer<ModuleConnectionView> self(this);
  auto choosing = options_.chooseAudioFile(this);
  const auto file = co_await choosing;
  if (self && file) runtime_->chooseLocalAudio(*file);
}

void ModuleConnectionView::confirmReview() {
  // Copied before the dialog closes and the runtime starts, so it does not depend on what either
  // changes. For a review of the component's own connection it stays empty.
  const std::optional<QUrl> link = reviewingAudio_ ? runtime_->resolvedAudioURL() : std::nullopt;
  if (dialog_) dialog_->close();
  if (moduleID_) runtime_->start(component_, *moduleID_, link);
}

void ModuleConnectionView::storeToken(bool forget) {
  if (!moduleID_ || !options_.tokens) return;
  // Both Forget and a missing field give an empty token, which stands for removal from here on.
  const QString token = forget || !tokenField_ ? QString() : tokenField_->text();
  const auto account = ModuleConnectionTokens::account(*moduleID_, component_);
  // A failed account is reported in the status line and nothing is stored.
  if (!account) {
    runtime_->setStatus(account.error().message);
    return;
  }
  // Everything is passed as a parameter because a coroutine copies its parameters into its frame.
  // Captures would live in this local lambda, which is gone when storeToken() returns, while the
  // store may still be waiting.
  auto saving = [](QPointer<ModuleConnectionView> self, std::shared_ptr<ModuleConnectionTokens> tokens, QString token,
                   QString account) -> QCoro::Task<void> {
    const auto stored = co_await tokens->store(token, account);
    // The keyring write has finished by now; if the view is gone, only its display is skipped.
    if (!self) co_return;
    if (!stored) {
      self->runtime_->setStatus(stored.error().message);
      co_return;
    }
    // The field is looked up afresh, since setAppearance() may have rebuilt it during the wait.
    // After a failed store the typed text stays for another try.
    if (self->tokenField_) self->tokenField_->clear();
    // `token` is the coroutine's own copy, so it still tells a removal from a save after the field
    // is cleared.
    self->runtime_->setStatus(token.isEmpty() ? QStringLiteral("Token removed") : QStringLiteral("Token saved in the keyring"));
  };
  startCreatorOperation(saving(QPointer(this), options_.tokens, token, *account));
}

}  // namespace Orvanta
