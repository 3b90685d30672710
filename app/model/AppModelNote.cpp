// The desktop note: stored on every assignment, and the desktop laid out
// again only when the note module's height changes.
#include <QGuiApplication>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {

constexpr int noteModuleLineLimit = 15;

double noteModuleHeight(const QString& note, double fontScale) {
  return 23 * fontScale +
         std::min(desktopNoteTextHeight(note, fontScale), desktopNoteLinesHeight(noteModuleLineLimit, fontScale));
}

}  // namespace

void AppModel::setDesktopNote(QString value) {
  assignObserved(*this, desktopNote_, std::move(value), &AppModel::desktopNoteChanged, [this](const QString& previous) {
    persist(QStringLiteral("desktopNote"), desktopNote_);
    // Measuring needs the GUI's fonts; without them, lay out to be safe.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
      callConfigurationHandler();
      return;
    }
    const double fontScale = scale(appFontSize_);
    if (noteModuleHeight(previous, fontScale) != noteModuleHeight(desktopNote_, fontScale)) {
      callConfigurationHandler();
    }
  });
}

}  // namespace Orvanta
