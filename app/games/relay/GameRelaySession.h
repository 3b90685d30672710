#pragma once
// The relay client every online game plays through: the host asks the relay
// service for a room over HTTPS and gets an invitation link; a guest pastes
// that link; each member then opens a WebSocket to the room and exchanges
// JSON text frames, the relay's own "ready", "joined" and "left" and the
// game messages it forwards with their sender. Tokens and links never reach
// the log or the status text.
//
// Owner: the game session. Thread: main thread only. Failures: shown in
// `status()`; a send that cannot leave is dropped silently.
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>

#include <map>
#include <memory>
#include <optional>

#include "app/games/relay/GameRelayLink.h"
#include "core/UUID.h"

namespace Orvanta {

class Clock;
class ClockTimer;

class GameRelaySession final : public QObject, public GameRelayLink {
  Q_OBJECT

 public:
  // The relay's frame limit. A member's frame gains "sender" on its way
  // through the relay, so what this side sends stays that much under it.
  static constexpr qsizetype maximumFrame = 131072;
  // A frame over the limit from one member is dropped; only one past this
  // makes the socket itself give up.
  static constexpr qsizetype maximumSocketFrame = 8 * maximumFrame;
  // The room reply is a few hundred bytes; a longer one is refused unread.
  static constexpr qsizetype maximumRoomReply = 16384;
  // From the socket request to the relay's "ready".
  static constexpr double handshakeSeconds = 60;
  // A member's frames over these in one second are dropped before its game
  // reads them: a six-racer rally host hears about 75 frames a second of a
  // few KB from all its guests together. The relay's own are never dropped.
  static constexpr int maximumFramesPerSecond = 240;
  static constexpr qsizetype maximumBytesPerSecond = 2 * 1024 * 1024;

  struct Invitation {
    QUrl base;
    QString room;
    QString token;
    // The host's member id, which the host's client adds to the link it
    // shows as the query item "host"; empty in a link without it.
    QString host;
  };

  // `base` is the relay service's address (https, a host, no path); an
  // empty or unusable one makes room creation fail with its reason.
  GameRelaySession(std::shared_ptr<Clock> clock, QUrl base);
  ~GameRelaySession() override;

  // Reads a pasted link against the relay's base address.
  static std::optional<Invitation> invitationURL(const QString& text, const QUrl& base);

  const QString& status() const { return status_; }
  const std::optional<QUrl>& invitation() const { return invitation_; }
  bool busy() const { return busy_; }

  void configure(std::string gameID, double realtimeInterval) override;
  void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  bool isHost() const override { return isHost_; }
  bool isConnected() const override { return connected_; }
  bool hasRoom() const override { return socket_ != nullptr; }
  std::string participantID() const override { return participantID_; }
  std::string sender() const override { return sender_; }
  std::string hostMember() const override { return hostMember_; }
  std::string statusText() const override { return status_.toStdString(); }
  std::optional<std::string> invitationLink() const override;
  bool isBusy() const override { return busy_; }
  bool readsInvitation(std::string_view text) const override;
  void send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) override;
  void createInvitation() override;
  void join(std::string_view link) override;
  void leave() override;

 Q_SIGNALS:
  void changed();

 private:
  void open(const QString& room, const QString& token);
  void receive(const QByteArray& bytes);
  bool admits(const std::string& sender, qsizetype bytes);
  void fail(const QString& reason);
  void setStatus(QString text);

  std::shared_ptr<Clock> clock_;
  QUrl base_;
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> setup_;
  std::unique_ptr<QWebSocket> socket_;
  std::unique_ptr<ClockTimer> handshake_;
  Handlers handlers_;
  QString status_;
  std::optional<QUrl> invitation_;
  // The relay's link, until the host's member id is known to add to it.
  std::optional<QUrl> roomLink_;
  bool connected_ = false;
  bool isHost_ = false;
  bool busy_ = false;
  std::string gameID_ = "nativeGame";
  double realtimeInterval_ = 0.15;
  std::string participantID_ = "host";
  std::string sender_;
  std::string hostMember_;
  struct Budget {
    int frames = 0;
    qsizetype bytes = 0;
  };
  double windowStart_ = 0;
  std::map<std::string, Budget, std::less<>> budgets_;
  KestrelwoodCore::UUID generation_ = KestrelwoodCore::UUID::random();
  double sentAt_ = 0;
  bool sending_ = false;
};

}  // namespace Orvanta
