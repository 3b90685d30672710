#pragma once
// The one text for a file that could not be written, wherever the failure is
// reported (the update restart workspace, its recovery files).
#include <QCoreApplication>
#include <QString>

namespace Orvanta {

inline QString fileCouldNotBeSavedText() {
  return QCoreApplication::translate("Orvanta", "The file could not be saved.");
}

}  // namespace Orvanta
