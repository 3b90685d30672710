/*
 * Turns an error's kind into the sentence a user reads and into a numeric file-error code. Both
 * are plain switches over `kind`; `detail` enters the sentence only for missing libraries,
 * framework errors and file system errors, and other kinds leave it out.
 */
#include "app/platform/media/MediaError.h"

#include <QCoreApplication>

#include "app/platform/desktop/FileSaveError.h"

namespace Orvanta {

QString MediaError::description() const {
  // Each literal is looked up in the one translation context "Orvanta"; the English text itself is
  // the key, so changing a sentence drops its translation.
  const auto text = [](const char* english) { return QCoreApplication::translate("Orvanta", english); };
  switch (kind) {
    case MediaErrorKind::fileReadUnknown:
      return text("The file could not be opened.");
    case MediaErrorKind::fileReadCorruptFile:
      return text("The file could not be opened because it is not in the correct format.");
    case MediaErrorKind::fileWriteUnknown:
      return fileCouldNotBeSavedText();
    case MediaErrorKind::fileWriteOutOfSpace:
      return text("The file could not be saved because there is not enough space.");
    case MediaErrorKind::fileWriteInvalidFileName:
      return text("The file could not be saved because its name is not valid.");
    case MediaErrorKind::featureUnsupported:
      return text("The operation is not supported.");
    case MediaErrorKind::cancelled:
      return text("The operation was cancelled.");
    case MediaErrorKind::refused:
      return text("This file lists other files or addresses, which are not opened.");
    case MediaErrorKind::budgetExceeded:
      return text("The file holds more media than can be read at once.");
    case MediaErrorKind::librariesMissing:
      return text("The media libraries could not be loaded: %1").arg(detail);
    case MediaErrorKind::framework:
    case MediaErrorKind::fileSystem:
      // These kinds carry their reason in `detail`, shown untranslated; an empty one falls back to
      // the general sentence.
      return detail.isEmpty() ? text("The file could not be opened.") : detail;
  }
  // Reached only by a value outside the enumeration, as each kind returns above.
  return detail;
}

int MediaError::fileErrorCode() const {
  switch (kind) {
    case MediaErrorKind::fileReadUnknown:
      return 256;
    case MediaErrorKind::fileReadCorruptFile:
      return 259;
    case MediaErrorKind::fileWriteUnknown:
      return 512;
    case MediaErrorKind::fileWriteInvalidFileName:
      return 514;
    case MediaErrorKind::fileWriteOutOfSpace:
      return 640;
    case MediaErrorKind::featureUnsupported:
      return 3328;
    // A kind added later lands here and reports 0 until it gets a case.
    default:
      return 0;
  }
}

}  // namespace Orvanta
