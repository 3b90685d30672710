#pragma once
// A private PulseAudio server. Its default output is the null sink
// `nullsink`, and the default source (that sink's monitor) hears what a test
// plays into it: a phrase spoken by espeak-ng, as a person near the
// microphone would. A second null sink `micsink` feeds the source `mic`, a
// named microphone that is no monitor, for tests that choose an input.
// PULSE_SERVER points at it for the fixture's life.
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/support/EventWait.h"
#include "app/support/TestProcesses.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace OrvantaTest {

class PrivateSoundServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    if (pulseaudio.isEmpty() || espeak.isEmpty()) {
      if (runsInCI()) FAIL() << "pulseaudio and espeak-ng are needed under CI";
      GTEST_SKIP() << "pulseaudio or espeak-ng is not installed; scripts/setup installs both";
    }
    ASSERT_TRUE(runtime_.isValid());
    socketPath_ = runtime_.filePath("native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.insert("HOME", runtime_.path());
    environment.insert("PULSE_RUNTIME_PATH", runtime_.filePath("pulse"));
    server_.process.setProcessEnvironment(environment);
    server_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A second sink and a real source would otherwise be free to become the
    // defaults, so the script names both.
    const QString script = runtime_.filePath("server.pa");
    {
      QFile file(script);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("load-module module-null-sink sink_name=nullsink\n"
                                "load-module module-null-sink sink_name=micsink\n"
                                "load-module module-virtual-source source_name=mic master=micsink.monitor\n"
                                "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                                "set-default-sink nullsink\n"
                                "set-default-source nullsink.monitor\n")
                     .arg(socketPath_)
                     .toUtf8());
    }
    arguments_ = {"--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n", "--use-pid-file=no",
                  "--file=" + script};
    if (!startServer()) {
      if (runsInCI()) FAIL() << "the private sound server did not start";
      GTEST_SKIP() << "no sound server could start here";
    }
    if (const char* previous = std::getenv("PULSE_SERVER")) previousServer_ = previous;
    ::setenv("PULSE_SERVER", ("unix:" + socketPath_).toLocal8Bit().constData(), 1);
  }

  // Kills the server and starts it again on the same socket, as a
  // restarted sound server comes back; its clients' connections are gone.
  bool restartServer() {
    server_.process.kill();
    server_.process.waitForFinished(5000);
    QFile::remove(socketPath_);
    return startServer();
  }

  void TearDown() override {
    resumeServer();
    if (previousServer_) {
      ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }

  // Speaks `text` into the null sink from another process; `voice` takes
  // espeak-ng's options ("-v", "en-us", "-s", "120").
  void speakIntoTheSink(ChildProcess& speaker, const QString& text, const QStringList& voice = {}) {
    const QString wave = runtime_.filePath("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", voice + QStringList{"-w", wave, "--", text}), 0);
    play(speaker, wave);
  }

  void play(ChildProcess& speaker, const QString& wave, const QString& sink = QStringLiteral("nullsink")) {
    speaker.process.setProcessEnvironment(serverEnvironment());
    speaker.process.start("paplay", {"-d", sink, wave});
    ASSERT_TRUE(speaker.process.waitForStarted(5000));
  }

  // What `mic` hears: played into the sink behind it.
  void playIntoMic(ChildProcess& speaker, const QString& wave) { play(speaker, wave, QStringLiteral("micsink")); }

  // Makes `mic` the default source and plays what the default output plays
  // into it, as a microphone in the room hears the speakers.
  void letMicHearTheOutput() {
    // Held in place: a loopback free to move follows the new default source
    // and then plays `mic` into itself.
    ASSERT_TRUE(pactl({"load-module", "module-loopback", "source=nullsink.monitor", "sink=micsink", "latency_msec=20",
                       "source_dont_move=true", "sink_dont_move=true"}));
    ASSERT_TRUE(pactl({"set-default-source", "mic"}));
  }

  // Runs pactl on the private server; its standard output, or nothing when
  // it fails.
  std::optional<QString> pactl(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(serverEnvironment());
    process.start("pactl", arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QProcessEnvironment serverEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + socketPath_);
    return environment;
  }

  // Records the null sink's monitor as float32 at 48 kHz into `recorded`
  // (as it arrives, on the event loop), once the first bytes have come.
  void recordTheSinkMonitor(ChildProcess& recorder, QByteArray& recorded, int channels) {
    QObject::connect(&recorder.process, &QProcess::readyReadStandardOutput, &recorder.process,
                     [process = &recorder.process, buffer = &recorded] { *buffer += process->readAllStandardOutput(); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + socketPath_);
    recorder.process.setProcessEnvironment(environment);
    recorder.process.start("parec", {"-d", "nullsink.monitor", "--raw", "--format=float32le", "--rate=48000",
                                     "--channels=" + QString::number(channels), "--latency-msec=20"});
    ASSERT_TRUE(recorder.process.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded.size() > 0; }, 10000)) << "parec recorded nothing";
  }

  // Stops the server and listens on its socket without ever answering, as
  // a hung server does: a client's connection is taken, then waits.
  bool hangServer() {
    server_.process.kill();
    server_.process.waitForFinished(5000);
    QFile::remove(socketPath_);
    silent_.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath_);
    if (silent_.fd < 0 || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return ::bind(silent_.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
           ::listen(silent_.fd, 16) == 0;
  }

  // Stops the server (SIGSTOP), as a hung or suspended one: its clients'
  // calls wait. It runs again at resumeServer(), at TearDown, or at the
  // latest after `atMost`, so that a call waiting for ever still lets its
  // test end, and fail.
  void pauseServer(std::chrono::seconds atMost = std::chrono::seconds(30)) {
    resumeServer();
    const auto pid = static_cast<pid_t>(server_.process.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    paused_ = std::make_unique<PausedServer>();
    paused_->resumer = std::thread([paused = paused_.get(), pid, atMost] {
      std::unique_lock lock(paused->mutex);
      (void)paused->changed.wait_for(lock, atMost, [&] { return paused->resumed; });
      ::kill(pid, SIGCONT);
    });
  }
  void resumeServer() { paused_.reset(); }
  // The milliseconds `call` takes with the server paused, for ten seconds
  // at most; it runs again once `call` returns.
  template <typename Call>
  qint64 millisecondsWhilePaused(Call&& call) {
    pauseServer(std::chrono::seconds(10));
    QElapsedTimer timer;
    timer.start();
    std::forward<Call>(call)();
    const qint64 taken = timer.elapsed();
    resumeServer();
    return taken;
  }

  // The playback streams the server holds, one line of pactl's short list
  // each.
  QStringList playbackStreams() {
    const auto listed = pactl({"list", "short", "sink-inputs"});
    return listed ? listed->split(u'\n', Qt::SkipEmptyParts) : QStringList{QStringLiteral("(pactl failed)")};
  }

  bool startServer() {
    server_.process.start(QStandardPaths::findExecutable("pulseaudio"), arguments_);
    bool ready = server_.process.waitForStarted(5000);
    if (ready) {
      (void)waitUntil([&] { return QFile::exists(socketPath_) || server_.process.state() != QProcess::Running; },
                      std::chrono::seconds(10));
    }
    return ready && QFile::exists(socketPath_) && server_.process.state() == QProcess::Running;
  }

  QTemporaryDir runtime_;
  QString socketPath_;
  QStringList arguments_;
  ChildProcess server_;
  struct SilentSocket {
    int fd = -1;
    ~SilentSocket() {
      if (fd >= 0) ::close(fd);
    }
  } silent_;
  std::optional<std::string> previousServer_;
  struct PausedServer {
    std::mutex mutex;
    std::condition_variable changed;
    bool resumed = false;
    std::thread resumer;
    ~PausedServer() {
      {
        std::lock_guard lock(mutex);
        resumed = true;
      }
      changed.notify_all();
      resumer.join();
    }
  };
  std::unique_ptr<PausedServer> paused_;
};

}  // namespace OrvantaTest
