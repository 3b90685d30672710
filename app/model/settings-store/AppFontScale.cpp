/*
 * Maps a text size to its title through Qt's translations, so the result follows the translators
 * installed at the time of the call.
 */
#include "app/model/settings-store/AppFontScale.h"

#include <QCoreApplication>

namespace Orvanta {

QString title(AppFontSize size) {
  switch (size) {
    case AppFontSize::small: return QCoreApplication::translate("Orvanta::AppFontSize", "Small");
    case AppFontSize::standard: return QCoreApplication::translate("Orvanta::AppFontSize", "Standard");
    case AppFontSize::large: return QCoreApplication::translate("Orvanta::AppFontSize", "Large");
    case AppFontSize::extraLarge: return QCoreApplication::translate("Orvanta::AppFontSize", "Extra Large");
  }
  // A value outside the enumeration gives an empty title.
  return {};
}

}  // namespace Orvanta
