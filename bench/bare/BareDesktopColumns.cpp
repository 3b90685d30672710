// The yardstick of the desktop benchmarks: a bare Qt Widgets program that
// shows what Orvanta's first frame shows at the same places, one frameless
// column window per screen and side, kept below other windows, with a few
// labels, and then only waits. Quits on SIGTERM through Qt's default.
#include <QApplication>
#include <QLabel>

#include "ColumnWindows.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const auto columns = showColumnWindows([](QVBoxLayout& layout) {
    for (const char* text : {"Clock", "Temperature", "System"}) layout.addWidget(new QLabel(QString::fromLatin1(text)));
  });
  return QApplication::exec();
}
