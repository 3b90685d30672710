#include "app/ai/providers/PersonalAIConnection.h"

#include <QCoreApplication>
#include <QPointer>

namespace Orvanta {

QNetworkAccessManager* sharedURLSession() {
  // Parented to the application so that it goes before the event loop does.
  static QPointer<QNetworkAccessManager> session;
  if (!session) session = new QNetworkAccessManager(QCoreApplication::instance());
  return session;
}

}  // namespace Orvanta
