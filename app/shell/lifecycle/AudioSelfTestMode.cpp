#include "app/shell/lifecycle/AudioSelfTestMode.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "app/shell/lifecycle/AudioSelfTest.h"

namespace Orvanta {

std::optional<QString> audioSelfTestOutputPath() {
  // Set at all is the mode, as the model and the synthesizer read it: an
  // empty path then fails the write, which the test reports.
  const char* value = std::getenv(audioSelfTestOutputVariable);
  if (value == nullptr) return std::nullopt;
  return QString::fromLocal8Bit(value);
}

namespace {

QPointer<QWidget>& shownSelfTestWindow() {
  static QPointer<QWidget> window;
  return window;
}

QCoro::Task<void> runAudioSelfTestMode(QString outputPath) {
  QPointer<QWidget> window = new QWidget;
  shownSelfTestWindow() = window;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QCoreApplication::translate("Orvanta", "Orvanta Audio Test"));
  window->setFixedSize(360, 120);
  auto* layout = new QVBoxLayout(window);
  auto* status = new QLabel(QCoreApplication::translate("Orvanta", "Testing microphone and system audio\u2026"));
  status->setTextFormat(Qt::PlainText);
  status->setAlignment(Qt::AlignCenter);
  layout->addWidget(status);
  // In front of the desktop's own windows, which open after it.
  window->setWindowFlag(Qt::WindowStaysOnTopHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window->move(screen->availableGeometry().center() - window->rect().center());
  }
  window->show();
  window->activateWindow();

  auto running = TessarineAudioSelfTest::run(std::filesystem::path(outputPath.toStdString()));
  co_await running;

  if (window) window->close();
  // Whatever the verdict: the automation reads it from the file.
  QCoreApplication::quit();
}

}  // namespace

QWidget* audioSelfTestWindow() { return shownSelfTestWindow().data(); }

bool startAudioSelfTestModeIfRequested() {
  const auto outputPath = audioSelfTestOutputPath();
  if (!outputPath) return false;
  [[maybe_unused]] auto mode = runAudioSelfTestMode(*outputPath);
  return true;
}

}  // namespace Orvanta
