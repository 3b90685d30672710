#pragma once
// The garage's parts locker for one local driver: the five slots with the
// installed part or "Stock", and every collected part, newest first, with
// its rarity, slot and effect, to install or discard. Every change goes
// through the session, which refuses what is not allowed.
//
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

#include "app/games/rally-engine/RallyRecords.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Orvanta {

class RallySession;

class RallyPartsLocker : public QWidget {
  Q_OBJECT
 public:
  RallyPartsLocker(RallySession& session, QWidget* parent = nullptr);
  void setSecond(bool second);
  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    QWidget* box = nullptr;
    QLabel* installed = nullptr;
    QPushButton* install = nullptr;
    QPushButton* discard = nullptr;
  };
  void rebuildRows();

  QPointer<RallySession> session_;
  bool second_ = false;
  std::array<QLabel*, 5> slotNames_{};
  std::array<QPushButton*, 5> slotRemove_{};
  QLabel* count_ = nullptr;
  QWidget* empty_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::vector<Rally::RallyPart> shown_;
  std::vector<Row> rows_;
};

}  // namespace Orvanta
