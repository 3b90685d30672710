#include "app/assistant/providers/PersonalAIConnection.h"

#include <QCoreApplication>
#include <QPointer>

namespace Orvanta {

QNetworkAccessManager* sharedURLSession() {
  // Parented to the application so that it goes before the event loop does.
  static QPointer<QNetworkAccessManager> session;
  // None is made again while the application goes (its children are being
  // deleted) or after it: a manager made without an application registers
  // against none, which Qt warns about, and nothing could send on it.
  if (!session && QCoreApplication::instance()) session = new QNetworkAccessManager(QCoreApplication::instance());
  return session;
}

}  // namespace Orvanta
