/*
 * Answers a file dialog's icon and type questions from two icons fetched once from the application
 * style, and from the suffix.
 */
#include "app/kit/dialogs/NameOnlyFileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace Orvanta {

// Needs a running QApplication, whose style supplies both icons.
NameOnlyFileIcons::NameOnlyFileIcons()
    : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

NameOnlyFileIcons& NameOnlyFileIcons::shared() {
  // Never freed: a dialog's information thread may still ask it as the dialog goes.
  static auto* icons = new NameOnlyFileIcons;
  return *icons;
}

QIcon NameOnlyFileIcons::icon(IconType type) const {
  return type == Folder || type == Drive || type == Network ? folder_ : file_;
}

QIcon NameOnlyFileIcons::icon(const QFileInfo& info) const { return info.isDir() ? folder_ : file_; }

QString NameOnlyFileIcons::type(const QFileInfo& info) const {
  if (info.isDir()) return QObject::tr("Folder");
  // Only the last suffix counts: "a.tar.gz" reads "GZ File", and "README" plain "File".
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? QObject::tr("File") : QObject::tr("%1 File").arg(suffix.toUpper());
}

}  // namespace Orvanta
