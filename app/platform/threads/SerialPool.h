#pragma once
// A thread pool of one thread: the work given it runs in the order given and
// never two at a time. Named for the stall reports and debuggers.
#include <QString>
#include <QThreadPool>

namespace Orvanta {

class SerialPool : public QThreadPool {
 public:
  explicit SerialPool(const QString& name) {
    setMaxThreadCount(1);
    setObjectName(name);
  }
};

}  // namespace Orvanta
