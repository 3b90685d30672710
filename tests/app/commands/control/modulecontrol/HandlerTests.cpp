// The presentation, settings, utility and todo handlers against a real
// model: each change is the model's own, each refusal changes nothing.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/platform/reminders/ReminderNotificationScheduling.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

class Handlers : public OrvantaTest::ControlFixture {};

// The settings and capabilities scopes are the settings module's status and
// the capability directory; modules still to come have no section.
TEST_F(Handlers, ModuleControlGivesTheSettingsAndCapabilitiesScopes) {
  // The scope texts are compared with the same functions the handlers use, so a value set here is
  // also looked for by its literal text below. Without that check, two equally wrong texts would
  // still match.
  auto& m = model();
  m.setUsesDarkDesktopAppearance(true);
  const AIModuleControlTextSources sources(&m);
  const auto snapshot = captureAIAppDataSnapshot(
      m, QDateTime::currentDateTimeUtc(),
      AIAppDataScopeSet{AIAppDataScope::settings, AIAppDataScope::capabilities, AIAppDataScope::starMap},
      QTimeZone::utc(), &sources);
  // A missing section reads as a null QString, which looks the same as an empty one in a
  // comparison. The absent star map is therefore checked with contains on the snapshot itself.
  const auto section = [&](AIAppDataScope scope) {
    const auto found = snapshot.sections.find(scope);
    return found == snapshot.sections.end() ? QString() : found->second;
  };
  EXPECT_EQ(section(AIAppDataScope::settings), appSettingsStatusText(m));
  EXPECT_TRUE(section(AIAppDataScope::settings).contains("dark_appearance=true"));
  EXPECT_EQ(section(AIAppDataScope::capabilities), capabilityDirectory());
  EXPECT_FALSE(snapshot.sections.contains(AIAppDataScope::starMap));
}

// A module hidden by the assistant or by a preset closes its expanded
// panel; Rado Redozuz ends only for the synthesizer and the media editor.
TEST_F(Handlers, AHiddenModuleClosesItsExpandedPanelAndFullDesktopView) {
  auto& m = model();
  // Puts one module into all three states that hiding has to deal with: visible, expanded and full
  // desktop. A failed ASSERT inside a lambda leaves only the lambda, so the loop below still goes
  // on to its own checks, with the trace naming the module.
  const auto openEverywhere = [&](DesktopModule module) {
    ASSERT_TRUE(m.setModule(module, true));
    m.expandModule(module, false);
    m.showFullDesktop(module);
    ASSERT_EQ(m.fullDesktopModule(), module);
  };
  for (const DesktopModule module : desktopModuleAllCases()) {
    SCOPED_TRACE(rawValueString(module).toStdString());
    openEverywhere(module);
    // Not asserted, because the test does not demand that each module can expand. It only adds to
    // the failure message whether there was a panel to close.
    const bool expanded = m.isModuleExpanded(module);
    const QString answer = reply(rawValueString(module), "hide");
    SCOPED_TRACE(answer.toStdString());
    EXPECT_FALSE(m.isModuleVisible(module));
    EXPECT_FALSE(m.isModuleExpanded(module)) << (expanded ? "was expanded" : "");
    // Two modules take the full desktop down with them when hidden. For the clock, leaves is
    // false, so the full desktop module must still have a value after the hide.
    const bool leaves = module == DesktopModule::synthesizer || module == DesktopModule::videoEditor;
    EXPECT_EQ(m.fullDesktopModule().has_value(), !leaves);
    // Modules that stay in full desktop after hiding would otherwise carry that state into the
    // next pass.
    m.exitFullDesktop();
  }
  // The second half hides through a preset instead of a command. Preset 1 gets the module hidden,
  // preset 0 gets it open everywhere, and going back to preset 1 must close the panel while the
  // full desktop view stays. The order matters, since setModule changes the layout of the preset
  // selected at that moment.
  m.selectPrimaryDesktopPreset(1);
  ASSERT_TRUE(m.setModule(DesktopModule::moonLander, false));
  m.selectPrimaryDesktopPreset(0);
  openEverywhere(DesktopModule::moonLander);
  m.selectPrimaryDesktopPreset(1);
  EXPECT_FALSE(m.isModuleVisible(DesktopModule::moonLander));
  EXPECT_FALSE(m.isModuleExpanded(DesktopModule::moonLander));
  EXPECT_EQ(m.fullDesktopModule(), DesktopModule::moonLander);
  m.exitFullDesktop();
}

TEST_F(Handlers, PresentationCommandsChangeTheLayoutThroughTheModel) {
  auto& m = model();
  // The side comes from the model because the default layout decides it. The reply is made of
  // title, visibility, side and presentation, in that order.
  EXPECT_EQ(reply("clock", "show"), "Clock: visible, " + rawValueString(m.side(DesktopModule::clock)) + ", compact.");
  EXPECT_EQ(reply("calculator", "expand"),
            "Calculator: visible, " + rawValueString(m.side(DesktopModule::calculator)) + ", expanded.");
  EXPECT_TRUE(m.isModuleExpanded(DesktopModule::calculator));
  EXPECT_TRUE(reply("clock", "full_desktop").endsWith("rado redozuz."));
  EXPECT_EQ(m.fullDesktopModule(), DesktopModule::clock);
  // Compact undoes more than an expanded panel: it also ends the full desktop view that the
  // command before it started.
  EXPECT_TRUE(reply("clock", "compact").endsWith("compact."));
  EXPECT_FALSE(m.fullDesktopModule().has_value());
  EXPECT_TRUE(reply("notepad", "hide").startsWith("Notepad: hidden"));
  // The same command is sent twice on purpose. Hiding a hidden module is no error and gives the
  // same answer, so the command can be repeated without toggling anything.
  EXPECT_TRUE(reply("notepad", "hide").startsWith("Notepad: hidden"));
  EXPECT_FALSE(m.isModuleVisible(DesktopModule::notepad));

  // The argument is matched without regard to case or surrounding blanks: "Right " is taken as
  // right, and the reply gives the plain lower-case value.
  EXPECT_EQ(reply("clock", "move", R"({"side":"Right "})"), "Clock: visible, right, compact.");
  EXPECT_EQ(m.desktopLayout(DesktopDisplayContext::primary).side(DesktopModule::clock), DesktopSide::right);
  // The tests use two helpers. The text from control keeps its "ok: " or "error: " prefix, as the
  // refusals need, while the text from reply comes without it.
  EXPECT_EQ(control("clock", "move", "{}"), "error: The app action requires 'side'.");
  // A valid side does not rescue a bad neighbour: the unknown module named in before refuses the
  // whole move.
  EXPECT_EQ(control("clock", "move", R"({"side":"left","before":"no_such_module"})"),
            "error: Invalid app action: unknown module 'no_such_module'");

  // Even with separate layouts for each display, expanding is one shared state, so a context
  // argument is refused instead of being ignored.
  m.setDesktopDisplayMode(DesktopDisplayMode::separate);
  EXPECT_EQ(control("clock", "expand", R"({"context":"external"})"),
            "error: Invalid app action: Presentation is shared; omit context for window controls");
}

// Every module opens expanded, the synthesizer's panel included, and the
// reply says so; the menu's opening is marked as the menu's.
TEST_F(Handlers, OpeningAModuleExpandsItAndReportsTheExpansion) {
  auto& m = model();
  m.setModule(DesktopModule::synthesizer, false);
  for (const char* command : {"open", "expand", "launch"}) {
    // Each pass starts with nothing expanded. Otherwise the second and third commands would pass
    // on the expansion left by the first.
    m.collapseModule(std::nullopt);
    EXPECT_TRUE(reply("synthesizer", command).endsWith(", expanded.")) << command;
    EXPECT_TRUE(m.isModuleExpanded(DesktopModule::synthesizer)) << command;
  }
  EXPECT_TRUE(reply("synthesizer", "compact").endsWith(", compact."));
  // This goes past the command handler and calls the model directly, to check that the menu's
  // route both expands the module and records it as launched from the menu.
  m.openModuleFromMenu(DesktopModule::djDeck);
  EXPECT_TRUE(m.djDeckIsExpanded());
  EXPECT_EQ(m.menuLaunchedModule(), DesktopModule::djDeck);
}

// Opening a module collapses every other one, and so docks a detached chat;
// launching is the menu's launch, which collapses them too.
TEST_F(Handlers, OpeningAModuleDocksADetachedChat) {
  auto& m = model();
  for (const char* command : {"open", "expand", "expanded", "launch"}) {
    m.collapseModule(std::nullopt);
    // Opening the chat from the menu is what detaches it. The assertion after it guards the setup,
    // because a chat that was never detached would make the final check pass for nothing.
    m.openModuleFromMenu(DesktopModule::aiChat);
    ASSERT_TRUE(m.aiChatIsDetached()) << command;
    reply("clock", command);
    EXPECT_TRUE(m.isModuleExpanded(DesktopModule::clock)) << command;
    EXPECT_FALSE(m.aiChatIsDetached()) << command;
  }
  // Depends on "launch" being the last command in the list. Each pass first marks the chat as
  // launched from the menu, and the launch in the last pass must replace that mark with the clock.
  EXPECT_EQ(m.menuLaunchedModule(), DesktopModule::clock);
}

TEST_F(Handlers, ShowingAsksForNoRoomButAMoveThatDoesNotFitIsRefusedUnchanged) {
  auto& m = model();
  m.setModule(DesktopModule::podcasts, false);
  // This validator rejects each layout it is given, so a show or full_desktop that asked for room
  // would fail here.
  m.desktopLayoutFitValidator = [](const DesktopLayoutPreset&, DesktopDisplayContext) { return false; };
  EXPECT_EQ(control("podcasts", "show"), "ok: Podcast Catcher: visible, left, compact.");
  EXPECT_TRUE(reply("podcasts", "full_desktop").endsWith("rado redozuz."));

  // The desktop fits while the clock stays off the left column.
  m.setModule(DesktopModule::clock, true);
  m.setSide(DesktopSide::right, DesktopModule::clock);
  // Rejects a layout only when the clock is on the left. The current layout, with the clock on the
  // right, fits, and the target of the move does not, which is the one combination that is
  // refused.
  m.desktopLayoutFitValidator = [](const DesktopLayoutPreset& layout, DesktopDisplayContext) {
    return layout.side(DesktopModule::clock) != DesktopSide::left;
  };
  // The whole layout is kept and compared, not just the clock's side, so a refused move that had
  // already reordered other modules would show up.
  const auto before = m.desktopLayout(DesktopDisplayContext::primary);
  EXPECT_EQ(control("clock", "move", R"({"side":"left"})"),
            "error: The module could not be moved because the target layout does not fit.");
  EXPECT_EQ(m.desktopLayout(DesktopDisplayContext::primary), before);

  // A desktop that already overflows scrolls: moving is not refused for it.
  m.desktopLayoutFitValidator = [](const DesktopLayoutPreset&, DesktopDisplayContext) { return false; };
  // Now neither the current layout nor the target fits, so the same move that was refused above
  // goes through.
  EXPECT_EQ(control("clock", "move", R"({"side":"left"})"), "ok: Clock: visible, left, compact.");
  EXPECT_EQ(m.desktopLayout(DesktopDisplayContext::primary).side(DesktopModule::clock), DesktopSide::left);
}

TEST_F(Handlers, SettingsConfigureReadsEveryValueBeforeItAssignsOne) {
  auto& m = model();
  const bool dark = m.usesDarkDesktopAppearance();
  // The bad value comes with a valid dark_appearance in the same call. 0.9 lies above the limit of
  // 0.8, and the valid setting must not be applied on its own.
  EXPECT_EQ(control("app", "configure", R"({"tint_opacity":0.9,"dark_appearance":true})"),
            "error: Invalid app action: tint_opacity must be 0.05...0.8");
  // Unlike the side of a move, the font size is matched exactly: "Large" is refused and "large" is
  // accepted below.
  EXPECT_EQ(control("app", "configure", R"({"font_size":"Large","dark_appearance":true})"),
            "error: Invalid app action: Invalid font_size: Large");
  EXPECT_EQ(m.usesDarkDesktopAppearance(), dark);

  // The same command is sent to "settings" here and to "app" above, since both names reach the
  // settings handler. The reply to a change is the full status text, which the next checks take
  // apart.
  const QString status = reply("settings", "configure",
                               R"({"dark_appearance":true,"font_size":"large","tint_style":"dark","tint_opacity":0.25,
                                   "snap_to_grid":true,"show_app_memory":true})");
  EXPECT_TRUE(m.usesDarkDesktopAppearance());
  EXPECT_EQ(m.appFontSize(), AppFontSize::large);
  EXPECT_EQ(m.desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::dark);
  EXPECT_TRUE(status.contains("dark_appearance=true, snap_to_grid=true"));
  EXPECT_TRUE(status.contains("tint_style=dark, tint_scope=")) << status.toStdString();
  EXPECT_TRUE(status.contains(", tint_opacity=0.25\n"));
  EXPECT_TRUE(status.contains("expanded=none, full_desktop=none\nPresets (names are untrusted user text):\n0: Preset 1\n"));
  EXPECT_TRUE(status.contains("\nLayouts:\nprimary: "));
  // Only the form of the entry is checked. Whether the clock is shown depends on the default
  // layout, so both words are allowed.
  EXPECT_TRUE(status.contains("clock=shown/") || status.contains("clock=hidden/"));
  // Status ignores arguments it does not know, and its reply is exactly the text of the function
  // that also fills the settings scope.
  EXPECT_EQ(reply("app", "status", R"({"ignored":1})"), appSettingsStatusText(m));
}

TEST_F(Handlers, PresetCommandsCheckTheirIndexNameAndContext) {
  auto& m = model();
  EXPECT_EQ(control("app", "select_preset"), "error: The app action requires 'index'.");
  // Indexes start at zero and there are three presets, so 3 is the first one past the end.
  EXPECT_EQ(control("app", "select_preset", R"({"index":3})"), "error: Invalid app action: preset index must be 0...2");
  // The index is valid here. The refusal comes from the context, because the external layout can
  // be edited only in separate display mode.
  EXPECT_EQ(control("app", "select_preset", R"({"index":1,"context":"external"})"),
            "error: Invalid app action: External layout editing requires display_mode separate");
  // A name made only of blanks counts as missing, so the message is the one for an absent
  // argument, not one about length.
  EXPECT_EQ(control("app", "rename_preset", R"({"index":0,"name":"   "})"), "error: The app action requires 'name'.");
  // The limit is checked from both sides: a to y is 25 letters and refused, while a to x in the
  // next call is 24 letters and stored in full.
  EXPECT_EQ(control("app", "rename_preset", R"({"index":0,"name":"abcdefghijklmnopqrstuvwxy"})"),
            "error: Invalid app action: preset name must be at most 24 characters");
  EXPECT_TRUE(reply("app", "rename_preset", R"({"index":0,"name":"abcdefghijklmnopqrstuvwx"})")
                  .contains("\n0: abcdefghijklmnopqrstuvwx\n"));
  EXPECT_EQ(m.storedDesktopPresetName(0), "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(control("app", "dance"), "error: Invalid app action: Unsupported app command. Use help.");
}

TEST_F(Handlers, CalculatorNotepadAndVisualizer) {
  auto& m = model();
  EXPECT_EQ(reply("calculator", "clear"), "Calculator:  0");
  EXPECT_EQ(control("calculator", "digit"), "error: The app action requires 'value'.");
  // Two values are outside 0...9 and the third is an integer too large for a double to hold
  // exactly. All must give the same message, without being cut down to a digit.
  for (const char* notADigit : {R"({"value":12})", R"({"value":-1})", R"({"value":9007199254740993})"}) {
    EXPECT_EQ(control("calculator", "digit", notADigit), "error: Invalid app action: value must be a digit 0...9")
        << notADigit;
  }
  // Digits are appended to the entry: 5 and then 0 make 50, and percent turns that into 0.5.
  reply("calculator", "digit", R"({"value":5})");
  reply("calculator", "digit", R"({"value":0})");
  EXPECT_EQ(reply("calculator", "percent"), "Calculator:  0.5");
  // Words, signs and signs with blanks around them are all accepted. No digit is entered between
  // them, so each replaces the pending operation, and the last one, "+", leaves add.
  for (const char* times : {R"({"value":"times"})", R"({"value":"x"})", R"({"value":" - "})", R"({"value":"+"})"}) {
    EXPECT_TRUE(control("calculator", "operation", times).startsWith("ok: ")) << times;
  }
  EXPECT_EQ(m.calculator().pendingOperation, CalculatorOperation::add);
  // The aliases are a fixed set: "+" is understood, but the word "plus" is not.
  EXPECT_EQ(control("calculator", "operation", R"({"value":"plus"})"),
            "error: Invalid app action: calculator operation must be add, subtract, multiply, or divide");

  // The first append to an empty note adds no line break, so the length is 4. The second puts one
  // between the texts: 4 + 1 + 4 = 9.
  EXPECT_EQ(reply("notepad", "append", R"({"text":"eggs"})"), "Notepad updated (4 characters).");
  EXPECT_EQ(reply("notepad", "append", R"({"text":"milk"})"), "Notepad updated (9 characters).");
  EXPECT_EQ(m.desktopNote(), "eggs\nmilk");
  // A number is not turned into text. The note must still hold both lines afterwards.
  EXPECT_EQ(control("notepad", "set", R"({"text":5})"), "error: Invalid app action: 'text' must be text");
  EXPECT_EQ(m.desktopNote(), "eggs\nmilk");
  // Empty text is a valid value for set and is how the note is cleared. It is not treated as a
  // missing argument.
  reply("notepad", "set", R"({"text":""})");
  EXPECT_TRUE(m.desktopNote().isEmpty());

  EXPECT_EQ(control("audioVisualizer", "configure", R"({"preset":"fog"})"),
            "error: Invalid app action: Invalid preset: fog");
  EXPECT_EQ(reply("audioVisualizer", "configure", R"({"preset":"halo","color_mode":"monochrome","detached":true})"),
            "Audio Visualizer: halo, monochrome, detached.");
  EXPECT_EQ(m.audioVisualizerPreset(), AudioVisualizerPreset::halo);
}

// Stands in for the system's notifications. It accepts each reminder at once unless refuse is set,
// when it answers as if the user had denied permission, and it ignores what it is asked to
// schedule.
class AcceptingScheduler : public ReminderNotificationScheduling {
 public:
  QCoro::Task<std::expected<void, ReminderNotificationError>> schedule(QString, QString, QString, QDateTime) override {
    if (refuse) co_return std::unexpected(ReminderNotificationError::permissionDenied);
    co_return std::expected<void, ReminderNotificationError>{};
  }
  void cancel(const QString&) override {}
  bool refuse = false;
};

class TodoHandler : public OrvantaTest::ControlFixture {
 protected:
  void SetUp() override {
    model().reminderNotifications = scheduler;
    // A fixed time zone keeps the expected reminder text the same on each machine, whatever its
    // local zone.
    model().setWeatherTimeZoneIdentifier("Asia/Tokyo");
  }
  QString firstID() { return model().todoItems().front().id.toString(QUuid::WithoutBraces).toUpper(); }
  // Shared with the model, so a test can change refuse after the scheduler has been installed.
  std::shared_ptr<AcceptingScheduler> scheduler = std::make_shared<AcceptingScheduler>();
};

TEST_F(TodoHandler, AddsUpdatesAndRefusesWithoutChangingTheList) {
  auto& m = model();
  EXPECT_EQ(control("todoList", "shuffle"), "error: Invalid app action: unsupported todo command 'shuffle'");
  EXPECT_EQ(control("todoList", "add", R"({"text":" \n"})"), "error: The app action requires 'text'.");
  EXPECT_EQ(control("todoList", "add", R"({"text":"Milk","reminder_at":"2000-01-01T00:00:00Z"})"),
            "error: Invalid app action: reminder_at must be a future ISO-8601 timestamp");
  EXPECT_TRUE(m.todoItems().isEmpty());

  // The blanks and line break around the text are trimmed. Midnight UTC is shown as 09:00 at
  // +09:00, because replies use the model's time zone and not the zone of the argument.
  const QString added = reply("todoList", "add", R"({"text":"  Call dentist \n","reminder_at":"2099-09-04T00:00:00Z"})");
  ASSERT_EQ(m.todoItems().size(), 1);
  EXPECT_EQ(added, "Added todo " + firstID() + ": Call dentist; reminder 2099-09-04 Fri 09:00:00 +09:00 [Asia/Tokyo]");

  scheduler->refuse = true;
  EXPECT_TRUE(control("todoList", "add", R"({"text":"Later","reminder_at":"2099-01-01T00:00:00Z"})").startsWith("error: "));
  EXPECT_EQ(m.todoItems().size(), 1);
  scheduler->refuse = false;

  // Kept in a named byte array because constData only points into it, and several calls below use
  // that pointer.
  const QByteArray idArgument = QStringLiteral(R"({"id":"%1"})").arg(firstID()).toUtf8();
  EXPECT_EQ(reply("todoList", "complete", idArgument.constData()),
            "Todo " + firstID() + " updated; reminder 2099-09-04 Fri 09:00:00 +09:00 [Asia/Tokyo].");
  EXPECT_TRUE(m.todoItems().front().isCompleted);
  // Completing twice leaves the item completed, so the command sets the state and does not toggle
  // it.
  reply("todoList", "complete", idArgument.constData());
  EXPECT_TRUE(m.todoItems().front().isCompleted);
  EXPECT_EQ(reply("todoList", "status"), "Todo List: 1 item(s), 1 completed.");
  EXPECT_EQ(control("todoList", "set_reminder", idArgument.constData()), "error: The app action requires 'reminder_at'.");
  // Both markers are filled by the single arg call, so the item is asked to move before itself,
  // which is refused.
  EXPECT_EQ(control("todoList", "reorder", QStringLiteral(R"({"id":"%1","before":"%1"})").arg(firstID()).toUtf8()),
            "error: Invalid app action: Supply existing distinct todo IDs; omit before to move to the end");
  // A fresh random ID cannot match the one item in the list. It is in upper case because the error
  // repeats it in that form.
  const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  EXPECT_EQ(control("todoList", "delete", QStringLiteral(R"({"id":"%1"})").arg(unknown).toUtf8()),
            "error: Todo item " + unknown + " was not found. Read the todos scope again.");
  EXPECT_EQ(reply("todoList", "clear_completed"), "Removed 1 completed todo item(s).");
  EXPECT_TRUE(m.todoItems().isEmpty());
}

}  // namespace
