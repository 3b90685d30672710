#include "app/created-modules/programs/views/ModuleSceneKeys.h"

namespace Orvanta {

namespace {

std::optional<std::string_view> keyAtScanCode(quint32 scanCode) {
  switch (scanCode) {
    case 113: return "left";
    case 114: return "right";
    case 116: return "down";
    case 111: return "up";
    case 65: return "space";
    case 25: return "w";
    case 38: return "a";
    case 39: return "s";
    case 40: return "d";
    case 33: return "p";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> keyAtQtKey(int key) {
  switch (key) {
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Down: return "down";
    case Qt::Key_Up: return "up";
    case Qt::Key_Space: return "space";
    case Qt::Key_W: return "w";
    case Qt::Key_A: return "a";
    case Qt::Key_S: return "s";
    case Qt::Key_D: return "d";
    case Qt::Key_P: return "p";
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string_view> moduleSceneKeyName(const QKeyEvent& event) {
  return event.nativeScanCode() != 0 ? keyAtScanCode(event.nativeScanCode()) : keyAtQtKey(event.key());
}

}  // namespace Orvanta
