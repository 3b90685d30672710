/*
 * Builds the friend-race panel once, then adjusts its text, visibility and enabling. Two sibling
 * blocks share the column: outside_ for a player without a room, inside_ for one who has a room.
 * Button clicks go to the session, and its changed signal leads back into refresh(), which reads
 * the relay link anew. No room state is kept here, so the widgets follow the session rather than
 * the click.
 */
#include "app/games/rally-views/RallyInviteView.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyGarageControls.h"

namespace Orvanta {

RallyInviteView::RallyInviteView(RallySession& session, QWidget* parent) : QFrame(parent), session_(&session) {
  setObjectName(QStringLiteral("rallyInviteView"));
  setFrameShape(QFrame::StyledPanel);
  setFixedWidth(350);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* title = rallyHeadline(this, QStringLiteral("Race with friends"));
  column->addWidget(title);
  auto* disclosure = rallyCaption(this, QStringLiteral(
      "Uses the Rorir Evizar invite service. Up to six players open Rada Rozev in the same app version. Your "
      "username, thumbnail, vehicle setup and race state are shared with invited players."));
  disclosure->setWordWrap(true);
  column->addWidget(disclosure);
  status_ = rallyCaption(this, {}, false);
  status_->setObjectName(QStringLiteral("rallyRelayStatus"));
  status_->setWordWrap(true);
  column->addWidget(status_);

  outside_ = new QWidget(this);
  auto* outside = new QVBoxLayout(outside_);
  outside->setContentsMargins(0, 0, 0, 0);
  outside->setSpacing(12);
  auto* host = new QPushButton(QStringLiteral("Invite a friend"), outside_);
  host->setObjectName(QStringLiteral("rallyInviteFriend"));
  host->setAutoDefault(false);
  outside->addWidget(host, 0, Qt::AlignLeft);
  invite_ = new QLineEdit(outside_);
  invite_->setObjectName(QStringLiteral("rallyInvitationField"));
  invite_->setPlaceholderText(QStringLiteral("Paste an invitation link"));
  invite_->setAccessibleName(QStringLiteral("Paste an invitation link"));
  outside->addWidget(invite_);
  accept_ = new QPushButton(QStringLiteral("Accept invitation"), outside_);
  accept_->setObjectName(QStringLiteral("rallyAcceptInvitation"));
  accept_->setAutoDefault(false);
  outside->addWidget(accept_, 0, Qt::AlignLeft);
  column->addWidget(outside_);
  // session_ is a QPointer and turns null when the session is destroyed, so a click after that
  // does nothing.
  connect(host, &QPushButton::clicked, this, [this] {
    if (session_) session_->hostFriendRace();
  });
  // Typing is no session change, so the field has to trigger refresh() itself, or the accept
  // button would keep the state it had with an empty field.
  connect(invite_, &QLineEdit::textChanged, this, &RallyInviteView::refresh);
  // The link goes, as typed, only to the relay's own parser.
  connect(accept_, &QPushButton::clicked, this, [this] {
    if (session_) session_->joinFriendRace(invite_->text());
  });

  inside_ = new QWidget(this);
  auto* inside = new QVBoxLayout(inside_);
  inside->setContentsMargins(0, 0, 0, 0);
  inside->setSpacing(12);
  // Nested in inside_ because a room can lack an invitation link: sending, copying and the expiry
  // note then go, while Leave race stays.
  link_ = new QWidget(inside_);
  auto* link = new QVBoxLayout(link_);
  link->setContentsMargins(0, 0, 0, 0);
  link->setSpacing(12);
  auto* send = new QPushButton(QStringLiteral("Send invitation"), link_);
  send->setObjectName(QStringLiteral("rallySendInvitation"));
  send->setAutoDefault(false);
  link->addWidget(send, 0, Qt::AlignLeft);
  auto* copy = new QPushButton(QStringLiteral("Copy invitation"), link_);
  copy->setObjectName(QStringLiteral("rallyCopyInvitation"));
  copy->setAutoDefault(false);
  link->addWidget(copy, 0, Qt::AlignLeft);
  auto* expiry = rallyCaption(link_, QStringLiteral("Invitations expire after two hours. Everyone can use the garage while "
                                                    "waiting. All racers click Ready, then the host clicks Race."),
                              false);
  expiry->setWordWrap(true);
  link->addWidget(expiry);
  inside->addWidget(link_);
  auto* leave = new QPushButton(QStringLiteral("Leave race"), inside_);
  leave->setObjectName(QStringLiteral("rallyLeaveRoom"));
  leave->setAutoDefault(false);
  inside->addWidget(leave, 0, Qt::AlignLeft);
  column->addWidget(inside_);
  // Asked for at click time rather than stored, so a link that changed or went since the last
  // refresh() is not used. No session, relay or link gives an empty string, on which both buttons
  // do nothing.
  const auto invitation = [this]() -> QString {
    if (!session_ || !session_->team()) return {};
    const auto link = session_->team()->invitationLink();
    return link ? QString::fromStdString(*link) : QString();
  };
  connect(send, &QPushButton::clicked, this, [invitation] {
    if (const QString link = invitation(); !link.isEmpty()) QDesktopServices::openUrl(mailURL(link));
  });
  connect(copy, &QPushButton::clicked, this, [invitation] {
    if (const QString link = invitation(); !link.isEmpty()) QGuiApplication::clipboard()->setText(link);
  });
  connect(leave, &QPushButton::clicked, this, [this] {
    if (session_) session_->leaveFriendRace();
  });
  connect(&session, &RallySession::changed, this, &RallyInviteView::refresh);
  // Comes last, since refresh() uses the widgets above without null checks. The panel thus starts
  // out right even if the session is already in a room.
  refresh();
}

QUrl RallyInviteView::mailURL(const QString& link) {
  QUrl url(QStringLiteral("mailto:"));
  QUrlQuery query;
  // Encoded before it enters the query, so the link's own separators cannot split the mail
  // address: an & becomes %26 and stays in the body instead of opening a further field. StrictMode
  // below takes the text as already encoded.
  query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(link)));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

void RallyInviteView::refresh() {
  if (!session_) return;
  const GameRelayLink* team = session_->team();
  setRallyText(status_, team ? QString::fromStdString(team->statusText()) : QString());
  const bool inRoom = team && team->hasRoom();
  setRallyShown(outside_, !inRoom);
  setRallyShown(inside_, inRoom);
  setRallyShown(link_, inRoom && team->invitationLink().has_value());
  // Without a relay link team is null and the busy test is false, so text alone enables the
  // button. Spaces count as text; nothing here checks that it is a link.
  accept_->setEnabled(!invite_->text().isEmpty() && !(team && team->isBusy()));
}

}  // namespace Orvanta
