// Orvanta: parses the arguments and starts the shell.
#include <QApplication>
#include <QCommandLineParser>

#include <xcb/xcb.h>

#include <cstdio>
#include <string_view>

#include "app/ai/views/AIChatModuleViews.h"
#include "app/shell/lifecycle/OrvantaApp.h"
#include "app/system/SystemModuleViews.h"

namespace {

void describe(QCommandLineParser& parser) {
  QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("kestrelwood.com"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  parser.setApplicationDescription(QStringLiteral("Modules on the desktop of every screen."));
  parser.addHelpOption();
  parser.addVersionOption();
}

bool hasArgument(int argc, char* argv[], std::string_view name) {
  for (int i = 1; i < argc; ++i) {
    if (name == argv[i]) return true;
  }
  return false;
}

// The desktop's windows are placed through X11 alone. Without a reachable
// X server Qt would abort in its platform plugin.
bool reachesXServer(int argc, char* argv[]) {
  if (hasArgument(argc, argv, "-platform") || hasArgument(argc, argv, "-display")) return true;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

}  // namespace

int main(int argc, char* argv[]) {
  // --version and --help need no display: answer them before the GUI starts.
  // Qt's own options (-platform, -display) are not known yet, so this pass
  // reports no errors; the second one, with the GUI's options taken out, does.
  {
    QCoreApplication arguments(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  }
  if (!reachesXServer(argc, argv)) {
    std::fputs("Orvanta: cannot open the X display: set DISPLAY to a running X server (or start Orvanta in a desktop "
               "session)\n",
               stderr);
    return 1;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrelwood.Tessarine"));
  QCommandLineParser parser;
  describe(parser);
  parser.process(application);
  Orvanta::installSystemModuleViews();
  Orvanta::installAIChatModuleViews();
  Orvanta::OrvantaApp app;
  return app.run();
}
