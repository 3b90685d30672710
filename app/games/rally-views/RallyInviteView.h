#pragma once
// "Race with friends": what is shared and the relay's status, then either
// "Invite a friend" with a field for a pasted link and "Accept invitation",
// or, in a room, the host's link to send by mail or copy, and "Leave race".
// Every failure reaches the player through the relay's status line.
//
// Owner: the workspace (a popup over it). Thread: main thread only.
#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvanta {

class RallySession;

class RallyInviteView : public QFrame {
  Q_OBJECT
 public:
  RallyInviteView(RallySession& session, QWidget* parent = nullptr);
  void refresh();
  // The mail composer's address for a link: the link as the body.
  static QUrl mailURL(const QString& link);

 private:
  QPointer<RallySession> session_;
  QLabel* status_ = nullptr;
  QWidget* outside_ = nullptr;
  QLineEdit* invite_ = nullptr;
  QPushButton* accept_ = nullptr;
  QWidget* inside_ = nullptr;
  QWidget* link_ = nullptr;
};

}  // namespace Orvanta
