// The chat card's message list on the main thread: opening a conversation
// and scrolling through it once. Reports the longest time
// the event loop was held (`longest_stall_ms`) for a conversation holding
// one 5 MB reply and, in the same run, for one of 400 short messages.
// The scroll goes from the top to the end in 200 drawn steps.
// `next_message_stall_ms` is the longest stall when one more message
// arrives after that. Goal: no stall over 50 ms in either.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/chat/AIChatMessageTextView.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"

namespace Orvanta {
// The session's setter for its shown messages, as the list's tests reach it.
struct AIChatSessionModelTesting {
  static void setMessages(AIChatSessionModel& session, QList<AIChatMessage> messages) {
    session.setMessages(std::move(messages));
  }
};
}  // namespace Orvanta

namespace {

using namespace Orvanta;

constexpr int scrollSteps = 200;

QApplication& application() {
  static int argc = 1;
  static char name[] = "chat_list_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

AIChatMessage chatMessage(AIChatMessage::Role role, QString text) {
  return AIChatMessage{QUuid::createUuid(), role, std::move(text), std::nullopt, std::nullopt};
}

QList<AIChatMessage> longReplyConversation() {
  QString reply;
  reply.reserve(5 * 1024 * 1024 + 64);
  for (int word = 0; reply.size() < 5 * 1024 * 1024; ++word) {
    reply += QStringLiteral("word%1").arg(word % 977);
    reply += word % 400 == 399 ? QLatin1Char('\n') : QLatin1Char(' ');
  }
  return {chatMessage(AIChatMessage::Role::user, QStringLiteral("Write a lot")),
          chatMessage(AIChatMessage::Role::assistant, reply)};
}

QList<AIChatMessage> shortConversation() {
  QList<AIChatMessage> messages;
  for (int index = 0; index < 400; ++index) {
    messages.append(chatMessage(index % 2 ? AIChatMessage::Role::assistant : AIChatMessage::Role::user,
                                QStringLiteral("Message %1 with enough words to wrap across the bubble").arg(index)));
  }
  return messages;
}

// Runs `step`, then the events it left, and keeps the longest of each.
class StallMeter {
 public:
  template <typename Step>
  void measure(Step&& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    longestMs_ = std::max(longestMs_, timer.nsecsElapsed() / 1e6);
    pump();
  }
  // Every event pass until `done` holds (or 30 s), each timed alone.
  template <typename Done>
  void pumpUntil(Done&& done) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < 30000) pump();
  }
  void pump() {
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longestMs_ = std::max(longestMs_, timer.nsecsElapsed() / 1e6);
  }
  double longestMs() const { return longestMs_; }

 private:
  double longestMs_ = 0;
};

void openAndScroll(benchmark::State& state, QList<AIChatMessage> (*conversation)()) {
  application();
  QTemporaryDir config;
  QTemporaryDir workspace;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, config.path().toStdString());
  if (!defaults) {
    state.SkipWithError("no settings suite");
    return;
  }
  AppModelServices services;
  auto owned = std::make_unique<AIChatSessionModel>(workspace.path().toStdString(), true);
  AIChatSessionModel* session = owned.get();
  services.aiChatSession = std::move(owned);
  AppModel model(**defaults, std::move(services));
  const QList<AIChatMessage> messages = conversation();
  double longest = 0;
  double nextLongest = 0;
  for (auto _ : state) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new DesktopAIChatModuleView(model, session, AIChatViewPlacement::dashboardStack, &window);
    column->addWidget(view, 0, Qt::AlignTop);
    window.resize(334, view->height());
    window.show();
    StallMeter meter;
    meter.pumpUntil([&] { return !session->isLoadingHistory(); });
    AIChatSessionModelTesting::setMessages(*session, {});
    meter.pump();
    meter = StallMeter();
    // Opening: the list is built, the layouts land, the list follows the end.
    meter.measure([&] { AIChatSessionModelTesting::setMessages(*session, messages); });
    meter.pumpUntil([&] {
      const auto texts = view->findChildren<AIChatMessageTextView*>();
      return std::all_of(texts.begin(), texts.end(), [](auto* text) { return text->isLaidOut(); });
    });
    for (int pass = 0; pass < 30; ++pass) meter.pump();
    // Scrolling once from the top to the end in 200 steps, each one drawn.
    QScrollBar* bar = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"))->verticalScrollBar();
    bar->setValue(0);
    for (int step = 0; step <= scrollSteps; ++step) {
      meter.measure([&] {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * step / scrollSteps));
        window.repaint();
      });
    }
    longest = std::max(longest, meter.longestMs());
    // The next message: its row is added, the others are kept.
    StallMeter next;
    QList<AIChatMessage> longer = messages;
    longer.append(chatMessage(AIChatMessage::Role::user, QStringLiteral("Thanks")));
    next.measure([&] { AIChatSessionModelTesting::setMessages(*session, longer); });
    for (int pass = 0; pass < 30; ++pass) next.pump();
    nextLongest = std::max(nextLongest, next.longestMs());
    state.counters["list_height_px"] = static_cast<double>(bar->maximum() + bar->pageStep());
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["next_message_stall_ms"] = nextLongest;
  qunsetenv("XDG_CONFIG_HOME");
}

void BM_ChatListFiveMegabyteReply(benchmark::State& state) { openAndScroll(state, longReplyConversation); }
void BM_ChatListShortMessages(benchmark::State& state) { openAndScroll(state, shortConversation); }

BENCHMARK(BM_ChatListFiveMegabyteReply)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChatListShortMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
