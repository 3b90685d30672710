#pragma once
// Where the application's own helper programs and libraries are found: beside
// the executable (a build folder), then in ../libexec/orvanta (an install).
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

namespace Orvanta {

inline QStringList installedFileCandidates(const QString& fileName) {
  const QDir folder(QCoreApplication::applicationDirPath());
  return {folder.filePath(fileName), QDir::cleanPath(folder.filePath(QStringLiteral("../libexec/orvanta/") + fileName))};
}

}  // namespace Orvanta
