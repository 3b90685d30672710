// The assistant's side of the module creator: the mode switch, creation
// with the application's install question, and the creation reply.
#include <gtest/gtest.h>

#include "app/ai/control/AIModuleControl.h"
#include "app/ai/control/AIModuleHandlers.h"
#include "app/shell/model/AppModelServices.h"
#include "tests/app/ai/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Stands in for the module creator: it records what it is asked and returns the module a test has
// prepared, without generating anything. Tests set its public fields directly to choose the
// situation.
class FakeCreator final : public ModuleCreatorControlling {
 public:
  bool isBusy() const override { return busy; }
  QCoro::Task<void> resetConversation() override { co_return; }
  QCoro::Task<void> prepareForTermination() override { co_return; }
  bool isCreatorMode() const override { return creatorMode; }
  // Until the beta is accepted, a request leaves the mode off, which the control has to report as
  // a confirmation still to be given.
  void requestCreatorMode() override { creatorMode = betaAccepted; }
  void returnToNormalChat() override {
    creatorMode = false;
    ++returns;
  }
  // Records the prompt first, then reports progress, then waits for the install question. A
  // refusal thus still leaves a recorded prompt, and a call that never got here leaves none. The
  // arguments are taken by value, so they survive while the coroutine is suspended.
  QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> createModule(
      QString prompt, std::optional<QUuid> revising, std::function<void(QString)> progress, std::stop_token,
      ModuleInstallConfirmation confirm) override {
    prompts.append(prompt);
    revised = revising;
    progress(QStringLiteral("Checking your module · validation"));
    auto asking = confirm(module);
    if (!co_await asking) co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Not approved.")));
    co_return module;
  }
  QCoro::Task<QString> trackerSummary(CreatedModule) override { co_return QStringLiteral("Price: data loaded; Every 1 day."); }

  bool busy = false;
  bool creatorMode = false;
  bool betaAccepted = false;
  int returns = 0;
  QStringList prompts;
  std::optional<QUuid> revised;
  CreatedModule module;
};

class CreatorControl : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<FakeCreator>();
    // Taken before the model owns the creator. It is null until model() has run, which is why
    // SetUp calls that first.
    creator = made.get();
    services.workServices.moduleCreator = std::move(made);
    auto model = std::make_unique<AppModel>(store(), std::move(services));
    // Collects the ids of modules whose window would open, so a test can check for a window
    // without showing one.
    model->openCreatedModuleWindow = [this](const QUuid& id) { opened.append(id); };
    return model;
  }
  void SetUp() override {
    model();
    // Answers the install question in the user's place. approves is read at the moment of asking,
    // so a test can change its mind between two commands.
    installCreatedModuleInstallConsent([this](CreatedModule asked) -> QCoro::Task<bool> {
      askedAbout.append(asked.recipe.name);
      co_return approves;
    });
  }
  void TearDown() override {
    // The installed question captures this fixture, so it has to be removed before the fixture is
    // gone.
    installCreatedModuleInstallConsent({});
    ControlFixture::TearDown();
  }
  // Runs the command to its end and collects the progress texts as well. The reply is marked "ok:
  // " or "error: ", so one comparison covers both outcome and text.
  QString controlWithProgress(const char* command, const char* arguments) {
    auto task = performModuleControl(QStringLiteral("aiChat"), QString::fromLatin1(command), AIJSONValue::parse(arguments),
                                     model(), [this](const QString& text) { progress.append(text); });
    const auto reply = QCoro::waitFor(task);
    return reply ? "ok: " + *reply : "error: " + Orvanta::message(reply.error());
  }

  FakeCreator* creator = nullptr;
  bool approves = true;
  QStringList askedAbout;
  QStringList progress;
  QList<QUuid> opened;
};

TEST_F(CreatorControl, ModeRequestsStartNoGeneration) {
  // Without a prompt, create_module asks for the mode alone. The beta is not accepted yet, so the
  // reply speaks of a confirmation and not of an active mode.
  EXPECT_EQ(control("aiChat", "create_module"),
            "ok: Module Creator BETA confirmation requested. The user must confirm the warning before switching modes. "
            "No generation has started.");
  creator->betaAccepted = true;
  EXPECT_EQ(control("aiChat", "create_module"), "ok: Module Creator mode is active. No generation has started.");
  EXPECT_EQ(control("aiChat", "normal_chat"),
            "ok: Normal AI Chat mode is active. The module draft is preserved. No new generation was started.");
  EXPECT_EQ(creator->returns, 1);
  // A running creation refuses even the change of mode.
  creator->busy = true;
  EXPECT_EQ(control("aiChat", "create_module"), "error: Wait for the current creation request to finish.");
  // No prompt reached the creator through any of these commands, which backs the replies' claim
  // that nothing was generated.
  EXPECT_TRUE(creator->prompts.isEmpty());
}

TEST_F(CreatorControl, CreationAsksTheUserAndAnswersWithTheModulesID) {
  creator->module.id = QUuid::fromString(QStringLiteral("6f1c6f4c-1b9e-4c47-9d9b-0c7a3c5d2e10"));
  creator->module.recipe.name = QStringLiteral("Gold watch");
  // The reply checked below mentions a connection token and ends with the tracker summary, so the
  // module carries both a remote value with a connection and a tracker.
  ModuleRecipe::Component tracker(u"tracker", 100);
  tracker.id = QStringLiteral("price");
  ModuleRecipe::Component remote(u"remoteValue", 100);
  remote.id = QStringLiteral("balance");
  remote.connection = ModuleRecipe::Connection{QStringLiteral("https://example.com/a"), {}, {}, true};
  creator->module.recipe.components = {tracker, remote};
  model().setShowsDesktopTemperaturePanel(true);
  // The id is set in lower case with QUuid and comes back in upper case after "created:". The
  // closing sentence is what trackerSummary returns.
  EXPECT_EQ(controlWithProgress("create_module", R"({"prompt":"  track gold "})"),
            "ok: Created, checked and installed Gold watch. ID: created:6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10. A connection "
            "token is required in the module before its private data can load. Never ask for the token in chat. Price: "
            "data loaded; Every 1 day.");
  // The prompt reaches the creator as it was given, with the spaces around it.
  EXPECT_EQ(creator->prompts, QStringList{QStringLiteral("  track gold ")});
  EXPECT_EQ(askedAbout, QStringList{QStringLiteral("Gold watch")});
  // The creator's own text comes first. The second is added by the control once the module is
  // installed and before its data is summed up.
  EXPECT_EQ(progress, (QStringList{QStringLiteral("Checking your module · validation"),
                                   QStringLiteral("Installed. Loading initial tracker data…")}));
  // Shown by the desktop panels: no window of its own.
  EXPECT_TRUE(opened.isEmpty());

  approves = false;
  // Revising takes the id in the same "created:" form the creation reply gave, and the creator
  // receives it as a plain QUuid. The user is asked here too, and the refusal becomes the error.
  EXPECT_EQ(control("aiChat", "revise_module", R"({"prompt":"add a chart","id":"created:6F1C6F4C-1B9E-4C47-9D9B-0C7A3C5D2E10"})"),
            "error: Not approved.");
  EXPECT_EQ(creator->revised, creator->module.id);
  EXPECT_TRUE(opened.isEmpty());

  // Without the application's question nothing is created.
  installCreatedModuleInstallConsent({});
  EXPECT_EQ(control("aiChat", "create_module", R"({"prompt":"x"})"),
            "error: Installing a created module needs the application's confirmation.");
  // The two are the creation and the refused revision. The last command was turned away before it
  // reached the creator, so its prompt "x" is not among them.
  EXPECT_EQ(creator->prompts.size(), 2);
}

TEST_F(CreatorControl, ProgramsAndHiddenPanelsOpenTheModulesWindow) {
  creator->module.id = QUuid::createUuid();
  creator->module.recipe.name = QStringLiteral("Notes");
  ModuleRecipe::Component text(u"text", 100);
  text.id = QStringLiteral("note");
  creator->module.recipe.components = {text};
  // With the desktop panel hidden there is nowhere for the module to appear, so its own window has
  // to open. The test above has the panel shown and expects none.
  model().setShowsDesktopTemperaturePanel(false);
  // The id is random in this test, so only the start of the reply is compared.
  EXPECT_TRUE(control("aiChat", "create_module", R"({"prompt":"notes"})").startsWith(QStringLiteral("ok: Created")));
  EXPECT_EQ(opened, QList<QUuid>{creator->module.id});
}

}  // namespace
