// The dispatcher's routing, step by step, and the tool route around it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Checks how a module name and a command find their answer, and what the tool route adds around
// that. The table test calls performModuleControl directly and compares how answers begin; the
// later tests go through performAppToolCall or a performer, where missing fields are refused,
// activity is signalled and settings are saved before the answer. Reads take the same tool route
// to a separately installed app-data capture. Within a test the calls share one model, so what one
// call changes is there for the next.
class Dispatcher : public OrvantaTest::ControlFixture {};

// The rows are grouped by the step that should answer them, and several would fit a later step
// too, so moving a step in the dispatcher shows up as a different answer.
TEST_F(Dispatcher, RoutesEachRequestByTheFirstStepThatApplies) {
  const QString notYet = " cannot be controlled by the assistant yet.";
  // Builds the expectation from the application's own prompt and guide functions, with the title
  // and raw name joined by a space as the text that selects the guides. The rows using it pin
  // which help is given and not its wording.
  const auto genericHelp = [](DesktopModule module) {
    return "ok: " + chatAppControlPrompt() + "\n" + moduleControlGuides(title(module) + " " + rawValueString(module));
  };
  struct Case {
    const char* module;
    // "Help" for the app and "Show" for the wallpaper are answered like their lower-case forms.
    const char* command;
    // Some rows hold two mistakes to show which is found first: a cutoff of 60 together with the
    // unknown field x is answered with the 35 to 50 range, not with the field.
    const char* arguments;
    QString expected;  // "ok: ..." or "error: ..."; a prefix of the answer
  };
  // The rows run in order on one model, so a row that changes something, such as hiding the
  // notepad, is felt by the rows after it. A new row that depends on the starting state belongs
  // before such changes.
  const Case cases[] = {
      // 1-3: the star map, the runtime and the app answer before help.
      {"Star-Map", "help", "{}", "ok: Star Map (module starMap, scope star_map): status {}"},
      {"Star-Map", "status", "{}", "error: Star Map" + notYet},
      {"runtime", "help", "{}", "error: The capability runtime" + notYet},
      {" App ", "Help", "{}", "ok: APP (module app, read scope settings)\n"},
      {"orvanta", "configure", R"({"display":"mirror"})", "error: Invalid app action: Unknown fields: display"},
      // 4: created-module help whatever follows the prefix.
      {"created:no-such-module", "help", "{}", "ok: " + createdModulesHelp()},
      // 5: help on wallpaper ids, module guides, the generic help.
      {"animated-wallpaper", "help", "{}", "ok: ANIMATED WALLPAPER\n"},
      {"wall_paper", "help", "{}", "error: Invalid app action: unknown module 'wall_paper'"},
      {"clock", "help", "{}", "ok: CLOCK: configure {style?"},
      {"audioClipEditor", "help", "{}", "ok: Video orientation: rotate {id}"},
      // Modules without a guide of their own answer the generic help with the guides their names select.
      {"Calculator", "help", "{}", genericHelp(DesktopModule::calculator)},
      {"synth", "help", "{}", genericHelp(DesktopModule::synthesizer)},
      {"audioVisualizer", "help", "{}", genericHelp(DesktopModule::audioVisualizer)},
      {"notepad", "help", "{}", "ok: " + chatAppControlPrompt() + "\n"},
      {"moon", "help", "{}", genericHelp(DesktopModule::moon)},
      {"weather", "help", "{}", genericHelp(DesktopModule::weather)},
      {"tides", "help", "{}", genericHelp(DesktopModule::tides)},
      {"aiChat", "help", "{}", genericHelp(DesktopModule::aiChat)},
      {"rorirEvizar", "help", "{}", "error: Invalid app action: unknown module 'rorirEvizar'"},
      {"onboarding", "help", "{}", "error: Invalid app action: unknown module 'onboarding'"},
      {"assistantSupport", "help", "{}", "error: Invalid app action: unknown module 'assistantSupport'"},
      // 6: created modules refuse a context first.
      {"created:5F0C1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B", "move", R"({"context":"primary"})",
       "error: Invalid app action: Created-module placement is shared across displays; omit context"},
      // 7-9: names compared as sent.
      {"Onboarding", "status", "{}", "error: Invalid app action: unknown module 'Onboarding'"},
      {"assistantSupport", "Report_Failure", "{}", "error: Invalid app action: unsupported support command"},
      {"wall_paper", "show", "{}", "ok: Wallpaper saved locally. Animated wallpaper enabled: true;"},
      {"wall_paper", "Show", "{}", "ok: Wallpaper saved locally. Animated wallpaper enabled: true;"},
      // 10: the retired audio editor ids.
      {"audioClipEditor", "trim", "{}",
       "error: Invalid app action: Audio Clip Editor is now Media Editor. Use videoEditor help, set_mode "
       "{mode:audio}, and read video_editor for current clip and track IDs."},
      {"audio_editor", "move", "{}", "error: Invalid app action: Audio Clip Editor is now Media Editor."},
      {"audioClipEditor", "show", "{}", "ok: Media Editor: visible,"},
      {"rorirEvizar", "show", "{}", "error: Invalid app action: unknown module 'rorirEvizar'"},
      // 11-12: placement and presentation.
      {"clock", "move", R"({"context":"external"})",
       "error: Invalid app action: External layout editing requires display_mode separate"},
      {"clock", "move", R"({"side":"middle"})", "error: Invalid app action: side must be left or right"},
      {"notes", "hide", "{}", "ok: Notepad: hidden,"},
      // 13: configure needs settings before any handler runs.
      {"notepad", "configure", "{}",
       "error: Invalid app action: configure requires settings; use status to read the current state"},
      {"weather", "configure", R"({"days":7.5})", "error: Invalid app action: 'days' must be an integer"},
      {"weather", "configure", R"({"city":"Oslo"})", "error: Invalid app action: Unknown fields: city"},
      {"temperature", "configure", R"({"temperature_cutoff_celsius":60,"x":1})",
       "error: Invalid app action: temperature_cutoff_celsius must be between 35 and 50"},
      // 14: the module handlers.
      {"Todo-List ", "status", "{}", "ok: Todo List: 0 item(s), 0 completed."},
      {"systemMetrics", "status", "{}", "ok: " + title(DesktopModule::systemMetrics) +
                                             " is available through read_app_data and has no additional "
                                             "interactive controls."},
      {"systemMetrics", "read", "{}", "error: " + title(DesktopModule::systemMetrics) +
                                           " is a live read-only module; use its presentation controls or "
                                           "read_app_data."},
      {"tides", "refresh", "{}", "error: " + title(DesktopModule::tides) + " is a live read-only module;"},
      {"synth", "refresh", "{}", "error: " + title(DesktopModule::synthesizer) + notYet},
  };
  for (const auto& c : cases) {
    const QString answer = control(c.module, c.command, c.arguments);
    // A failed row does not stop the loop, and the message names its module and command, so one
    // run shows every row that differs.
    EXPECT_TRUE(answer.startsWith(c.expected)) << c.module << " " << c.command << ": " << answer.toStdString();
  }
  // The synthesizer's help still carries its guide, after the generic prompt.
  EXPECT_TRUE(control("synthesizer", "help", "{}").contains("SYNTHESIZER / SCORE PERFORMANCE AND COMPOSITION\n"));
}

// The bracket is a call of the handler with true before the work and false after it, including
// when the call is refused inside.
TEST_F(Dispatcher, TheToolRouteChecksTheCallInsideTheActivityBracket) {
  std::vector<bool> activity;
  // The handler writes to a local of this test, so it is valid just for calls made in the test
  // body.
  model().aiModuleActivityHandler = [&](bool active) { activity.push_back(active); };
  // Reply and error text come back without a prefix, so the comparisons below see the exact words.
  const auto route = [&](AIWorkspaceToolCall call) {
    auto task = performAppToolCall(std::move(call), model(), {});
    const auto reply = QCoro::waitFor(task);
    return reply ? *reply : message(reply.error());
  };

  // A file action does not belong to this route and is refused before the bracket opens, hence no
  // activity at all.
  AIWorkspaceToolCall write;
  write.action = AIWorkspaceToolCall::Action::writeFile;
  EXPECT_EQ(route(write), "Invalid app action: unsupported tool route");
  EXPECT_TRUE(activity.empty());

  // A module of spaces alone counts as missing, not as an unknown name.
  EXPECT_EQ(route(controlCall("   ", "status", {})), "The app action requires 'module'.");
  EXPECT_EQ(route(controlCall("clock", "", {})), "The app action requires 'command'.");
  // Two refused calls give two complete pairs; a missing false would leave the activity showing
  // after an error.
  EXPECT_EQ(activity, (std::vector<bool>{true, false, true, false}));

  // Module and command reach the dispatcher as written; no arguments is {}.
  AIWorkspaceToolCall bare = controlCall(" Todo List ", " Status", {});
  // Takes the arguments away altogether, which differs from sending an empty object.
  bare.arguments.reset();
  EXPECT_EQ(route(bare), "Todo List: 0 item(s), 0 completed.");

  AIWorkspaceToolCall read;
  read.action = AIWorkspaceToolCall::Action::readAppData;
  read.scope = QString();
  read.scopes = QStringList{"weather"};
  // A record that holds both fields (a reply's text envelope can) is refused
  // by the route itself, in its own words.
  EXPECT_EQ(route(read), "Invalid app action: Supply scope OR scopes, not both");
  // Four calls have entered the bracket by now, two refused controls, the status and this read, at
  // two signals each.
  EXPECT_EQ(activity.size(), 8u);
  EXPECT_FALSE(activity.back());
}

TEST_F(Dispatcher, ReadsAnswerFromTheInstalledAppDataCapture) {
  // Takes the call by value, so the move inside uses up the copy and read can be changed and sent
  // again.
  const auto route = [&](AIWorkspaceToolCall call) {
    auto task = performAppToolCall(std::move(call), model(), {});
    const auto reply = QCoro::waitFor(task);
    return reply ? *reply : message(reply.error());
  };
  AIWorkspaceToolCall read;
  read.action = AIWorkspaceToolCall::Action::readAppData;
  read.scope = QStringLiteral("calculator");
  // Clears the capture so that the first read meets none, whatever was installed before.
  installAIAppDataCapturing(nullptr);
  EXPECT_EQ(route(read), "App data is not available yet.");

  // The capture is built over this test's model but installed outside it, so it has to be removed
  // before the model goes.
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(model()));
  EXPECT_TRUE(route(read).contains(QStringLiteral("Scope: calculator")));
  read.scope = QStringLiteral("no such scope");
  EXPECT_EQ(route(read), "Orvanta does not recognize the app-data scope 'no such scope'.");
  // Leaves no capture behind that refers to a model about to be torn down.
  installAIAppDataCapturing(nullptr);
}

// One performer is used for a success, a refusal and a call after the model has gone. Failures
// arrive as an error with a description, not as reply text.
TEST_F(Dispatcher, ThePerformerAnswersWithTheRoutesTextAndKnowsAGoneModel) {
  auto performer = makeAppActionPerformer(model());
  auto done = performer(controlCall("notepad", "append", {{"text", "milk"}}), {}, {});
  const auto answer = QCoro::waitFor(done);
  ASSERT_TRUE(answer);
  // The note was empty before, so the count is that of "milk" alone.
  EXPECT_EQ(*answer, "Notepad updated (4 characters).");

  auto refused = performer(controlCall("notepad", "dance", AIJSONValue::object()), {}, {});
  const auto failure = QCoro::waitFor(refused);
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().description, "Invalid app action: unsupported notepad command 'dance'");

  // Drops the model early while the performer lives on, which must notice this and not touch the
  // old one. The test framework calls TearDown again after the body, so it has to bear being run
  // twice.
  TearDown();
  auto gone = performer(controlCall("notepad", "status", AIJSONValue::object()), {}, {});
  const auto goneAnswer = QCoro::waitFor(gone);
  ASSERT_FALSE(goneAnswer);
  EXPECT_EQ(goneAnswer.error().description, "Orvanta is no longer available.");
}

// What the assistant is told is done survives a crash right after: the
// settings are written before the answer, not on the views' timer.
TEST_F(Dispatcher, AControlThatSucceedsIsOnDiskWhenItAnswers) {
  // Opens the suite's file anew from the same folder, so it sees what has been written and not the
  // values the running store holds in memory. An absent note reads as nullopt.
  const auto onDisk = [&] {
    return UserDefaults::open(UserDefaults::standardSuiteName, store().folder()).value()->string("desktopNote");
  };
  auto refusing = performAppToolCall(controlCall("notepad", "dance", AIJSONValue::object()), model(), {});
  ASSERT_FALSE(QCoro::waitFor(refusing));
  model().setDesktopNote(QStringLiteral("from the view"));
  // The view's change is still in memory alone here, which makes the write seen after the append
  // the control's doing.
  EXPECT_EQ(onDisk(), std::nullopt) << "a refusal writes nothing early";

  auto appending = performAppToolCall(controlCall("notepad", "append", {{"text", "milk"}}), model(), {});
  ASSERT_TRUE(QCoro::waitFor(appending));
  // The whole note is compared, so the view's pending text has been written along with the
  // appended word.
  EXPECT_EQ(onDisk(), model().desktopNote());
  EXPECT_TRUE(model().desktopNote().endsWith("milk"));
}

// A change the settings cannot keep (a folder where their file goes) is not
// answered as done; a status that changes nothing still answers.
TEST_F(Dispatcher, AControlWhoseChangeCannotBeSavedAnswersThatItWasNotSaved) {
  // The settings are opened while their path is still free; the folder must come afterwards so
  // that saving fails and not opening.
  model();
  const auto file = store().folder() / (UserDefaults::standardSuiteName.toStdString() + ".json");
  // create_directory returns true only when it makes the folder, so this also confirms that no
  // settings file was there yet.
  ASSERT_TRUE(std::filesystem::create_directory(file));
  const auto route = [&](const char* command, AIJSONValue arguments) {
    auto task = performAppToolCall(controlCall("notepad", command, std::move(arguments)), model(), {});
    const auto reply = QCoro::waitFor(task);
    return reply ? "ok: " + *reply : "error: " + message(reply.error());
  };
  EXPECT_EQ(route("set", {{"text", "milk"}}),
            "error: The settings could not be saved. The change was made but lasts only until Orvanta quits.");
  // The failed save does not undo the change: the note keeps "milk" in memory, as the error text
  // says.
  EXPECT_EQ(model().desktopNote(), "milk");
  // The path is still blocked, yet status answers normally, since it has no change of its own to
  // save.
  EXPECT_TRUE(route("status", AIJSONValue::object()).startsWith("ok: Notepad")) << route("status", AIJSONValue::object()).toStdString();
}

}  // namespace
