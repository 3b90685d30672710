// The yardstick of the desktop benchmarks: a bare Qt Widgets program that
// shows what Orvanta's first frame shows at the same places, one frameless
// column window per screen and side, kept below other windows, with a few
// labels, and then only waits. Quits on SIGTERM through Qt's default.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  std::vector<std::unique_ptr<QWidget>> columns;
  constexpr int width = 358;
  constexpr int margin = 24;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    for (const bool right : {false, true}) {
      auto column = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool);
      column->setWindowTitle(right ? QStringLiteral("Orvanta Desktop Dashboard Right")
                                   : QStringLiteral("Orvanta Desktop Dashboard Left"));
      auto* layout = new QVBoxLayout(column.get());
      for (const char* text : {"Clock", "Temperature", "System"}) layout->addWidget(new QLabel(QString::fromLatin1(text)));
      const int x = right ? area.right() + 1 - margin - width : area.left() + margin;
      column->setGeometry(x, area.top() + margin, width, area.height() / 2);
      column->show();
      columns.push_back(std::move(column));
    }
  }
  return QApplication::exec();
}
