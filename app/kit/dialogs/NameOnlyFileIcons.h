#pragma once
// Icons and type names for a file dialog's list from the entry's name alone.
// Qt's own provider asks the MIME database for every entry, which reads the
// head of each file on the GUI thread as the list fills: half a second in a
// folder of media. A folder gets the folder icon, a file the file icon and
// "MP4 File" from its suffix.
//
// Thread: made on the main thread; the dialog's list may ask from its own,
// so the dialogs share one that is never freed (`shared`).
#include <QFileIconProvider>
#include <QIcon>

namespace Orvanta {

class NameOnlyFileIcons final : public QFileIconProvider {
 public:
  NameOnlyFileIcons();
  static NameOnlyFileIcons& shared();
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

 private:
  QIcon folder_;
  QIcon file_;
};

}  // namespace Orvanta
