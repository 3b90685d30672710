#pragma once
// A second run of a test executable that holds the application's pieces on
// an X server, driven by the first run through its standard streams: the
// first run asks where a widget is shown and clicks it with xdotool, as a
// user would, and asks for the second run's state until the click took.
//
// Requests are lines "<id> <word> <rest>"; each answer is one line
// "REPLY <id> <text>" on standard output. "locate <name>" (or
// "<name>><Class>": that widget's first shown child of the class) answers
// "<x> <y> <width> <height> <X window> <enabled>" in global points for the
// first shown widget of that object name, "scroll <x> <y> <width> <height>
// <X window> <1 down, -1 up>" for the scroll bar of the area whose view it
// lies outside of, or "none"; "quit" (or the input's end) ends the second
// run; other words go to the run's own handler.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QRect>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "app/support/DummyTwoScreenServer.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// The space-separated field `index` of `line`, or everything from it on with `rest`.
inline QByteArray field(const QByteArray& line, int index, bool rest = false) {
  qsizetype from = 0;
  for (int skipped = 0; skipped < index; ++skipped) {
    from = line.indexOf(' ', from);
    if (from < 0) return {};
    ++from;
  }
  const qsizetype end = rest ? -1 : line.indexOf(' ', from);
  return end < 0 ? line.mid(from) : line.mid(from, end - from);
}

// The second run's half. Thread: main thread.
class WidgetRemote {
 public:
  using Handler = std::function<std::optional<QByteArray>(const QByteArray& word, const QByteArray& rest)>;

  explicit WidgetRemote(Handler handler) : handler_(std::move(handler)), input_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&input_, &QSocketNotifier::activated, &input_, [this] { read(); });
  }

  // "quit" came, or the first run's end closed the input.
  bool ended() const { return ended_; }

  // Runs the event loop (no polling: a race's timers keep their pace) until
  // the remote ends or `timeoutMs` has passed; whether it ended.
  bool runUntilEnded(int timeoutMs) {
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!ended_) loop.exec();
    loop_ = nullptr;
    return ended_;
  }

  static QByteArray locate(const QByteArray& spec) {
    const auto parts = spec.split('>');
    for (QWidget* widget : QApplication::allWidgets()) {
      if (widget->objectName() != QString::fromUtf8(parts[0]) || !widget->isVisible()) continue;
      QWidget* target = widget;
      if (parts.size() > 1) {
        target = nullptr;
        for (auto* child : widget->findChildren<QWidget*>()) {
          if (child->inherits(parts[1].constData()) && child->isVisible()) {
            target = child;
            break;
          }
        }
        if (!target) continue;
      }
      // Scrolled out of its area's view: where to turn the wheel, and which way.
      for (QWidget* above = target->parentWidget(); above; above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (!area) continue;
        const QPoint centre = target->mapTo(area->viewport(), target->rect().center());
        if (area->viewport()->rect().contains(centre)) break;
        // The wheel over the scroll bar, where it turns no control of the view.
        QWidget* wheel = area->verticalScrollBar()->isVisible() ? area->verticalScrollBar() : area->viewport();
        return "scroll " + place(wheel) + (centre.y() > 0 ? " 1" : " -1");
      }
      return place(target) + (target->isEnabled() ? " 1" : " 0");
    }
    return "none";
  }

 private:
  static QByteArray place(QWidget* widget) {
    const QPoint corner = widget->mapToGlobal(QPoint());
    return QByteArray::number(corner.x()) + ' ' + QByteArray::number(corner.y()) + ' ' +
           QByteArray::number(widget->width()) + ' ' + QByteArray::number(widget->height()) + ' ' +
           QByteArray::number(static_cast<qulonglong>(widget->window()->winId()));
  }

  void read() {
    char bytes[4096];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) {
      input_.setEnabled(false);
      end();
      return;
    }
    pending_.append(bytes, count);
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
      const QByteArray line = pending_.left(end).trimmed();
      pending_.remove(0, end + 1);
      answer(line);
    }
  }

  void answer(const QByteArray& line) {
    const QByteArray id = field(line, 0), word = field(line, 1), rest = field(line, 2, true);
    QByteArray reply;
    if (word == "quit") {
      QTimer::singleShot(0, &input_, [this] { end(); });
      reply = "bye";
    } else if (word == "locate") {
      reply = locate(rest);
    } else {
      reply = handler_(word, rest).value_or("unknown");
    }
    std::printf("REPLY %s %s\n", id.constData(), reply.constData());
    std::fflush(stdout);
  }

  void end() {
    ended_ = true;
    if (loop_) loop_->quit();
  }

  Handler handler_;
  QSocketNotifier input_;
  QEventLoop* loop_ = nullptr;
  QByteArray pending_;
  bool ended_ = false;
};

// Where the second run shows a widget, or the view to scroll it into.
struct WidgetPlace {
  QRect area;
  QString window;
  bool enabled = false;
  // Down (1) or up (-1) in `area` to bring the widget into view; 0 when shown.
  int scroll = 0;
};

// The first run's half: the second run as a child process, its output kept
// (the buffer before the process that fills it).
class RemoteRun {
 public:
  // This executable again with `filter`, in `environment`.
  bool start(const QProcessEnvironment& environment, const QString& filter) {
    child_.process.setProcessEnvironment(environment);
    child_.process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&child_.process, &QProcess::readyReadStandardOutput, &child_.process, [this] { take(); });
    child_.process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    return child_.process.waitForStarted(20'000);
  }

  bool running() const { return child_.process.state() == QProcess::Running; }
  const QByteArray& output() const { return output_; }
  QProcess& process() { return child_.process; }

  // The answer to `word rest`, waiting on the event loop; none when the run
  // ended or took longer than `timeoutMs`.
  std::optional<QByteArray> ask(const QByteArray& word, const QByteArray& rest = {}, int timeoutMs = 20'000) {
    if (!running()) return std::nullopt;
    const int id = ++lastID_;
    child_.process.write(QByteArray::number(id) + ' ' + word + ' ' + rest + '\n');
    (void)QTest::qWaitFor([&] { return replies_.contains(id) || !running(); }, timeoutMs);
    const auto found = replies_.find(id);
    if (found == replies_.end()) return std::nullopt;
    QByteArray reply = found->second;
    replies_.erase(found);
    return reply;
  }

  std::optional<WidgetPlace> locate(const QByteArray& spec) {
    const auto reply = ask("locate", spec);
    if (!reply) return std::nullopt;
    auto fields = reply->split(' ');
    const bool hidden = !fields.isEmpty() && fields.front() == "scroll";
    if (hidden) fields.removeFirst();
    if (fields.size() != 6) return std::nullopt;
    return WidgetPlace{QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt()),
                       QString::fromLatin1(fields[4]), !hidden && fields[5] == "1", hidden ? fields[5].toInt() : 0};
  }

  // Asks the run to end; its merged output once it exited 0 and passed, or
  // none (after a reported failure).
  std::optional<QString> finish(int timeoutMs = 60'000) {
    ask("quit");
    const bool ended = QTest::qWaitFor([&] { return !running(); }, timeoutMs);
    take();
    const QString text = QString::fromLocal8Bit(output_);
    if (!ended || child_.process.exitCode() != 0 || !text.contains(QStringLiteral("[  PASSED  ] 1 test"))) {
      ADD_FAILURE() << "the second run did not end cleanly:\n" << text.toStdString();
      return std::nullopt;
    }
    return text;
  }

 private:
  void take() {
    const QByteArray bytes = child_.process.readAllStandardOutput();
    output_ += bytes;
    lines_ += bytes;
    for (qsizetype end = lines_.indexOf('\n'); end >= 0; end = lines_.indexOf('\n')) {
      const QByteArray line = lines_.left(end);
      lines_.remove(0, end + 1);
      if (!line.startsWith("REPLY ")) continue;
      replies_[field(line, 1).toInt()] = field(line, 2, true);
    }
  }

  QByteArray output_;
  QByteArray lines_;
  std::map<int, QByteArray> replies_;
  int lastID_ = 0;
  ChildProcess child_;
};

// Clicks the point `where` picks in the widget `spec` names (see
// WidgetRemote) until `done` holds: a click may come before a window takes
// clicks, or only make it active, so each round waits longer. False when
// `done` never held.
inline bool clickUntil(const DummyTwoScreenServer& server, RemoteRun& run, const QByteArray& spec,
                       const std::function<QPoint(const QRect&)>& where, const std::function<bool()>& done,
                       int rounds = 4) {
  for (int round = 1; round <= rounds; ++round) {
    if (done()) return true;
    std::optional<WidgetPlace> place;
    const auto found = [&] {
      place = run.locate(spec);
      // Out of view: the wheel over its scroll area, as a user scrolls.
      if (place && place->scroll != 0) {
        const QPoint centre = place->area.center();
        server.tool("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y())}, false);
        server.tool("xdotool", {"click", "--repeat", "3", place->scroll > 0 ? "5" : "4"}, false);
        return false;
      }
      return place && place->enabled;
    };
    if (!QTest::qWaitFor(found, 20'000)) continue;
    const QPoint point = where(place->area);
    server.tool("xdotool", {"windowraise", place->window}, false);
    server.tool("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y())}, false);
    QTest::qWait(200);
    server.tool("xdotool", {"click", "1"}, false);
    if (QTest::qWaitFor(done, round * 4'000)) return true;
  }
  return done();
}

inline QPoint centreOf(const QRect& area) { return area.center(); }

}  // namespace OrvantaTest
