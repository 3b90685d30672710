// Orvanta: parses the arguments and starts the shell.
#include <QApplication>
#include <QCommandLineParser>

#include "app/ai/views/AIChatModuleViews.h"
#include "app/shell/lifecycle/OrvantaApp.h"
#include "app/system/SystemModuleViews.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvanta"));
  QApplication::setOrganizationDomain(QStringLiteral("kestrelwood.com"));
  QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Modules on the desktop of every screen."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(application);
  Orvanta::installSystemModuleViews();
  Orvanta::installAIChatModuleViews();
  Orvanta::OrvantaApp app;
  return app.run();
}
