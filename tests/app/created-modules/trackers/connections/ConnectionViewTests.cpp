// The connection view offscreen over a loopback service: a preview offers
// nothing that goes online; installed, every request is reviewed and one
// confirmation sends exactly one; tokens are saved and forgotten with the
// store's messages; an audio link gets its own review; sleep resets.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/views/ModuleConnectionView.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/WheelOverControl.h"
#include "tests/app/created-modules/trackers/connections/TransferFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Builds real connection views over the loopback server and an in-memory keychain, drives them by
// clicking buttons found by object name, and reads back labels, runtime state and the server's
// recorded requests. A request takes the same path each time: a review button opens a dialog, its
// confirm button starts the run, and the test spins the event loop until the runtime is idle or an
// expected widget appears. The views of one test share the environment, and those made by view()
// share the token store as well. A token is found only under the account derived from the same
// module ID and an equal component, so tests that need one store it that way.
class QuietEnvironment final : public ModuleSceneEnvironment {
 public:
  bool isKeyWindow(const QWidget&) const override { return true; }
  KestrelwoodCore::SystemThermalState thermalState() const override { return KestrelwoodCore::SystemThermalState::nominal; }
  bool reducesMotion() const override { return false; }
  // Raises the base's signal by hand. The sleep test reads the player right after this call,
  // without waiting, so the views must react before it returns.
  void suspend() { Q_EMIT suspended(); }
};

// Keeps only whether it was told to play. Volume and failure handler are dropped, so no sound is
// made and no failure is ever reported.
class StillPlayback final : public ModuleAudioPlayback {
 public:
  void play() override { playing = true; }
  void pause() override { playing = false; }
  bool isPlaying() const override { return playing; }
  void setVolume(float) override {}
  void setFailureHandler(std::function<void()>) override {}
  bool playing = false;
};

QString labelText(const QWidget& root, const char* name) {
  const auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
  return label && !label->isHidden() ? label->text() : QStringLiteral("<none>");
}

class ConnectionView : public TransferFixture {
 protected:
  // Without a module ID the view is a preview, so the installed flag decides only whether the
  // fixture's ID is passed on.
  std::unique_ptr<ModuleConnectionView> view(const ModuleRecipe::Component& component, bool installed = true) {
    ModuleConnectionViewOptions options;
    options.tokens = tokens;
    // The path is ignored, so a few bytes beginning with "ID3" will do as an audio file: nothing
    // decodes them.
    options.makePlayback = [](const std::filesystem::path&) { return std::make_unique<StillPlayback>(); };
    options.environment = environment;
    return std::make_unique<ModuleConnectionView>(component, installed ? std::optional(moduleID) : std::nullopt,
                                                  options);
  }

  // The same arguments give an equal component each time, which lets a test build one for the view
  // and another to work out the token's account.
  ModuleRecipe::Component component(const char* kind, const QString& path = QStringLiteral("/value"),
                                    bool requiresToken = false) const {
    ModuleRecipe::Component c(QString::fromLatin1(kind), 100);
    c.id = QStringLiteral("live");
    // In order: endpoint, path of the value in the answer, request body, and whether a token is
    // needed. Only a backendAction gets a body. The kind is compared through a string_view because
    // comparing two char pointers would compare addresses.
    c.connection = ModuleRecipe::Connection{server.baseURL().toString() + QStringLiteral("/endpoint"), path,
                                            kind == std::string_view("backendAction") ? QStringLiteral(R"({"go":1})")
                                                                                      : QString(),
                                            requiresToken};
    return c;
  }

  // An audio component without a connection whose "Choose MP3…" picks a
  // small MP3 in the fixture's folder.
  std::unique_ptr<ModuleConnectionView> localAudioView() {
    ModuleRecipe::Component local(u"audio", 100);
    local.id = QStringLiteral("local");
    const auto file = std::filesystem::path(folder_.path().toStdString()) / "a.mp3";
    QFile out(QString::fromStdString(file.string()));
    // Callers check for null before they use the view.
    if (!out.open(QIODevice::WriteOnly)) return nullptr;
    out.write("ID3");
    // Closed here so that the bytes are on disk before the view is given the path.
    out.close();
    ModuleConnectionViewOptions options;
    options.makePlayback = [](const std::filesystem::path&) { return std::make_unique<StillPlayback>(); };
    options.environment = environment;
    // The path is captured by copy because the view calls this after localAudioView() has
    // returned. The coroutine never suspends, so tests can read the player and the status straight
    // after pressing the button.
    options.chooseAudioFile = [file](QWidget*) -> QCoro::Task<std::optional<std::filesystem::path>> {
      co_return std::optional(file);
    };
    return std::make_unique<ModuleConnectionView>(local, moduleID, options);
  }

  // Clicking a disabled button does nothing and says nothing, so the button is checked first. A
  // failed ASSERT leaves only this helper, and the calling test carries on after it.
  static void press(QWidget& root, const char* name) {
    auto* button = root.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
  }

  std::shared_ptr<MemoryTokenKeychain> keychain = std::make_shared<MemoryTokenKeychain>();
  // Built from the keychain, which therefore has to be declared before it: members are initialised
  // in the order they are declared.
  std::shared_ptr<ModuleConnectionTokens> tokens = std::make_shared<ModuleConnectionTokens>(keychain);
  std::shared_ptr<QuietEnvironment> environment = std::make_shared<QuietEnvironment>();
  const QUuid moduleID = QUuid::createUuid();
  QTemporaryDir folder_;
};

TEST_F(ConnectionView, APreviewShowsTheEndpointAndOffersNothing) {
  for (const char* kind : {"remoteValue", "backendAction", "audio"}) {
    SCOPED_TRACE(kind);
    // Leaving out the module ID is all that differs from an installed view.
    auto preview = view(component(kind), false);
    EXPECT_EQ(labelText(*preview, "connectionEndpoint"), component(kind).connection->url);
    EXPECT_EQ(labelText(*preview, "connectionHint"),
              kind == std::string_view("audio") ? QStringLiteral("Install to choose or load audio. Preview stays offline.")
                                                : QStringLiteral("Install to configure this connection. Preview stays offline."));
    // Not even a disabled button may appear, so a preview has nothing that could start a request.
    EXPECT_TRUE(preview->findChildren<QPushButton*>().isEmpty());
  }
  EXPECT_TRUE(server.requests.isEmpty());
}

// Switching the appearance while a review is open redraws its words in the
// new appearance's text colour, in place.
TEST_F(ConnectionView, TheReviewsWordsFollowAnAppearanceSwitch) {
  auto fetch = view(component("remoteValue", QStringLiteral("/value"), true));
  // The view already exists when the token is stored, so the review has to look the token up when
  // it opens.
  ASSERT_TRUE(QCoro::waitFor(
      tokens->store(QStringLiteral("abc"), *ModuleConnectionTokens::account(moduleID, component("remoteValue", "/value", true)))));
  press(*fetch, "connectionReview");
  const QDialog* dialog = fetch->reviewDialog();
  ASSERT_NE(dialog, nullptr);
  const char* const parts[] = {"reviewEndpoint", "reviewMethod", "reviewToken"};
  for (const char* name : parts) {
    SCOPED_TRACE(name);
    // Looked up once, before the appearance changes, so the very same widget has to take on each
    // new colour.
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(walkAppearances([&](bool dark) {
      EXPECT_EQ(textInk(*label), QApplication::palette().color(QPalette::WindowText))
          << (dark ? "dark" : "light");
    }));
  }
  press(*fetch->reviewDialog(), "reviewCancel");
}

TEST_F(ConnectionView, EveryRequestIsReviewedAndOneConfirmationSendsOne) {
  auto fetch = view(component("remoteValue", QStringLiteral("/value"), true));
  EXPECT_EQ(labelText(*fetch, "connectionHost"), QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(QCoro::waitFor(
      tokens->store(QStringLiteral("abc"), *ModuleConnectionTokens::account(moduleID, component("remoteValue", "/value", true)))));

  press(*fetch, "connectionReview");
  ASSERT_NE(fetch->reviewDialog(), nullptr);
  const auto* dialog = fetch->reviewDialog();
  EXPECT_EQ(labelText(*dialog, "reviewEndpoint"), server.baseURL().toString() + QStringLiteral("/endpoint"));
  EXPECT_EQ(labelText(*dialog, "reviewMethod"), QStringLiteral("GET · The service receives your IP address and this request."));
  EXPECT_EQ(labelText(*dialog, "reviewToken"), QStringLiteral("Your saved bearer token will be sent to this endpoint."));
  press(*fetch->reviewDialog(), "reviewCancel");
  // Gives a request sent by mistake time to reach the server before the list is checked.
  QTest::qWait(20);
  EXPECT_TRUE(server.requests.isEmpty()) << "cancelling the review sends nothing";

  server.responses = {{.body = R"({"value":42})"}, {.body = R"({"value":43})"}};
  // Each round goes through its own review and uses up one answer: 42 first, then 43, which makes
  // two requests in all.
  for (const char* expected : {"42", "43"}) {
    press(*fetch, "connectionReview");
    press(*fetch->reviewDialog(), "reviewConfirm");
    // The runtime is busy as soon as the confirmation returns, so this wait cannot pass before the
    // run has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetch->runtime().busy(); }, 10000));
    EXPECT_EQ(labelText(*fetch, "connectionValue"), QString::fromLatin1(expected));
    EXPECT_TRUE(labelText(*fetch, "connectionStatus").startsWith(QStringLiteral("Updated ")));
  }
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(server.requests[0].headers.value("authorization"), "Bearer abc");

  // This action is reviewed but never confirmed. Only the words of its dialog matter, and the
  // server has no answer queued for it.
  auto action = view(component("backendAction"));
  press(*action, "connectionReview");
  const auto* actionDialog = action->reviewDialog();
  EXPECT_EQ(labelText(*actionDialog, "reviewMethod"), QStringLiteral("POST · The server may change data or start a job."));
  EXPECT_EQ(labelText(*actionDialog, "reviewBody"), QStringLiteral(R"({"go":1})"));
  // The component needs no token, so the dialog must not speak of one even though the store holds
  // a token for another component.
  EXPECT_EQ(labelText(*actionDialog, "reviewToken"), QStringLiteral("<none>"));
  EXPECT_EQ(action->reviewDialog()->findChild<QPushButton*>(QStringLiteral("reviewConfirm"))->text(),
            QStringLiteral("Send action"));
}

TEST_F(ConnectionView, TokensAreSavedAndForgottenWithTheStoresMessages) {
  auto fetch = view(component("remoteValue", QStringLiteral("/value"), true));
  auto* field = fetch->findChild<QLineEdit*>(QStringLiteral("tokenField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(fetch->button(QStringLiteral("saveToken"))->isEnabled());
  // Two spaces are enough to enable the button, which looks only at whether there is text. Whether
  // the token is acceptable is decided after the press.
  field->setText(QStringLiteral("  "));
  press(*fetch, "saveToken");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fetch->runtime().status().isEmpty(); }, 2000));
  EXPECT_EQ(fetch->runtime().status(), QStringLiteral("Enter a token without spaces or control characters."));
  // The message changes the rows where they stand: the field being typed in is the same one.
  EXPECT_EQ(fetch->findChild<QLineEdit*>(QStringLiteral("tokenField")), field);
  EXPECT_EQ(field->text(), QStringLiteral("  ")) << "a refused token stays in the field";

  field->setText(QStringLiteral("t0ken"));
  press(*fetch, "saveToken");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->runtime().status() == QStringLiteral("Token saved in the keyring"); }, 2000));
  // The field is emptied only once the token is saved, unlike after the refusal above.
  EXPECT_TRUE(field->text().isEmpty());
  const auto account = *ModuleConnectionTokens::account(moduleID, component("remoteValue", "/value", true));
  // Reads the keychain directly, past the token store, to see what was written and under which
  // account.
  EXPECT_EQ(keychain->items[account], QStringLiteral("t0ken"));
  press(*fetch, "forgetToken");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->runtime().status() == QStringLiteral("Token removed"); }, 2000));
  // The entry itself has to go, not just its text.
  EXPECT_FALSE(keychain->items.contains(account));
}

TEST_F(ConnectionView, AnAudioLinkGetsItsOwnReviewAndSleepResets) {
  auto audio = view(component("audio", QStringLiteral("/link"), true));
  ASSERT_TRUE(QCoro::waitFor(
      tokens->store(QStringLiteral("abc"), *ModuleConnectionTokens::account(moduleID, component("audio", "/link", true)))));
  const QString link = server.baseURL().toString() + QStringLiteral("/song.mp3");
  // The first answer is JSON whose "link" member, picked by the path "/link", holds the address of
  // the song. The second is the song itself, sent only after a review of its own.
  server.responses = {{.body = QByteArray(R"({"link":")") + link.toUtf8() + R"("})"},
                      {.contentType = "audio/mpeg", .body = "ID3abc"}};
  EXPECT_EQ(audio->button(QStringLiteral("connectionReview"))->text(), QStringLiteral("Load audio…"));
  press(*audio, "connectionReview");
  press(*audio->reviewDialog(), "reviewConfirm");
  // This button exists only once the link has arrived, so its appearance marks the end of the
  // first run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->button(QStringLiteral("audioReview")) != nullptr; }, 10000));

  press(*audio, "audioReview");
  const auto* dialog = audio->reviewDialog();
  EXPECT_EQ(labelText(*dialog, "reviewEndpoint"), link);
  // The component does need a token, but that token belongs to its endpoint. It must not travel on
  // to the address the endpoint handed back, which the header check on the second request
  // confirms.
  EXPECT_EQ(labelText(*dialog, "reviewToken"), QStringLiteral("<none>"));
  press(*audio->reviewDialog(), "reviewConfirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->runtime().player() != nullptr; }, 10000));
  auto* volume = audio->findChild<QSlider*>(QStringLiteral("audioVolume"));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->accessibleName(), QStringLiteral("Audio volume"));
  EXPECT_EQ(volume->value(), 100);
  // The card and the window scroll: a wheel passing over it is theirs.
  OrvantaTest::turnWheelOver(volume);
  EXPECT_EQ(volume->value(), 100);
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_FALSE(server.requests[1].headers.contains("authorization"));

  // Sleep stops the audio and keeps what was typed.
  audio->findChild<QLineEdit*>(QStringLiteral("tokenField"))->setText(QStringLiteral("typed"));
  environment->suspend();
  // Read without waiting: the player has to be gone by the time the signal has been handled.
  EXPECT_EQ(audio->runtime().player(), nullptr);
  EXPECT_EQ(audio->findChild<QLineEdit*>(QStringLiteral("tokenField"))->text(), QStringLiteral("typed"));
  // Asked of the class and not of this view, so it also shows that the presentation was given back
  // to the shared count.
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 0);
}

TEST_F(ConnectionView, AnAudioComponentWithoutConnectionOffersALocalFile) {
  auto made = localAudioView();
  ASSERT_TRUE(made);
  ModuleConnectionView& chooser = *made;
  // Before a file is chosen, "chooseAudio" is the only button. The one that closes the audio comes
  // with the player.
  EXPECT_EQ(chooser.findChildren<QPushButton*>().size(), 1);
  press(chooser, "chooseAudio");
  EXPECT_EQ(labelText(chooser, "connectionStatus"), QStringLiteral("Ready · use Play to listen"));
  press(chooser, "closeAudio");
  EXPECT_EQ(chooser.runtime().player(), nullptr);
  EXPECT_EQ(labelText(chooser, "connectionStatus"), QStringLiteral("<none>"));
}

// A new appearance and text size restyle the installed view in place: its
// lines take the new ink and size, while the open token group, the typed
// token, the status and a playing MP3 stay.
TEST_F(ConnectionView, ANewAppearanceRestylesInPlaceAndKeepsWhatIsOpen) {
  auto fetch = view(component("remoteValue", QStringLiteral("/value"), true));
  // The group has to be open beforehand, or the visibility check at the end could not tell whether
  // it was kept open.
  fetch->findChild<ModuleCreatorDisclosure*>(QStringLiteral("connectionToken"))->setExpanded(true);
  fetch->findChild<QLineEdit*>(QStringLiteral("tokenField"))->setText(QStringLiteral("typed"));
  fetch->runtime().setStatus(QStringLiteral("Cancelled"));
  // Size and ink are taken before the change, since the checks below are relative: a 10 point line
  // would have to become 13.6 points.
  const double size = fetch->findChild<QLabel*>(QStringLiteral("connectionHost"))->font().pointSizeF();
  const double light = textInk(*fetch->findChild<QLabel*>(QStringLiteral("connectionHost"))).lightnessF();

  fetch->setAppearance(Qt::black, 1.36);
  // Widgets dropped with deleteLater() remain children until this event is handled. Delivering it
  // now keeps the lookups below from finding an old label or field.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto* host = fetch->findChild<QLabel*>(QStringLiteral("connectionHost"));
  ASSERT_NE(host, nullptr);
  EXPECT_NEAR(host->font().pointSizeF(), size * 1.36, 0.01);
  EXPECT_LT(textInk(*host).lightnessF(), light) << "still the old light ink";
  const auto* status = fetch->findChild<QLabel*>(QStringLiteral("connectionStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), u"Cancelled");
  EXPECT_NEAR(status->font().pointSizeF(), size * 1.36, 0.01);
  auto* field = fetch->findChild<QLineEdit*>(QStringLiteral("tokenField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), u"typed");
  // Asks whether the field would be visible if the view were shown, which works here because the
  // view never is.
  EXPECT_TRUE(field->isVisibleTo(fetch.get())) << "the token group closed";

  auto made = localAudioView();
  ASSERT_TRUE(made);
  press(*made, "chooseAudio");
  ModuleAudioPlayback* player = made->runtime().player();
  ASSERT_NE(player, nullptr);
  made->setAppearance(Qt::black, 1.36);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The same pointer means the playing audio was carried over, not closed and opened again.
  EXPECT_EQ(made->runtime().player(), player);
  EXPECT_NE(made->button(QStringLiteral("closeAudio")), nullptr);
  EXPECT_NE(made->findChild<QSlider*>(QStringLiteral("audioVolume")), nullptr);
}

TEST_F(ConnectionView, LeavingTheScreenStopsTheAudioAndDropsATypedToken) {
  auto made = localAudioView();
  ASSERT_TRUE(made);
  ModuleConnectionView& chooser = *made;
  // The view must really be shown, because hiding one that never was sends no hide event.
  chooser.show();
  press(chooser, "chooseAudio");
  ASSERT_NE(chooser.runtime().player(), nullptr);
  chooser.hide();
  EXPECT_EQ(chooser.runtime().player(), nullptr);
  EXPECT_EQ(ModuleConnectionRuntime::openAudioPresentations(), 0);

  auto fetch = view(component("remoteValue", QStringLiteral("/value"), true));
  fetch->show();
  auto* field = fetch->findChild<QLineEdit*>(QStringLiteral("tokenField"));
  field->setText(QStringLiteral("typed"));
  fetch->hide();
  // Hiding drops the typed text, whereas sleep keeps it: a view that has left the screen must not
  // hold on to an unsaved token.
  EXPECT_TRUE(field->text().isEmpty());
}

// A review opened during a run can be confirmed once the run has ended.
TEST_F(ConnectionView, TheReviewFollowsTheRunsEnd) {
  auto fetch = view(component("remoteValue"));
  server.responses = {{.body = R"({"value":1})"}};
  press(*fetch, "connectionReview");
  press(*fetch->reviewDialog(), "reviewConfirm");
  ASSERT_TRUE(fetch->runtime().busy());
  // Opens the review directly, without going through the button, while the first run is still
  // waiting for its answer.
  fetch->review(false);
  auto* confirm = fetch->reviewDialog()->findChild<QPushButton*>(QStringLiteral("reviewConfirm"));
  EXPECT_FALSE(confirm->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fetch->runtime().busy(); }, 10000));
  // The same button is checked again, so the open dialog has to notice the end of the run without
  // being opened anew.
  EXPECT_TRUE(confirm->isEnabled());
}

}  // namespace
}  // namespace OrvantaTest
