#pragma once
// The one way a streamed episode reaches the media engine. The engine opens
// an address on this process's own loopback port, never the episode's: each
// of its requests (a seek is a new one, from a byte offset) is answered with
// bytes that checked exchanges fetched from the episode's address in ranges
// of 1 MiB, every one vetted anew (public addresses only, reached at the
// vetted address) and following no redirect, so the engine resolves
// nothing and follows nothing on its own.
//
// Owner: the podcast player. Thread: the session's (main). A failed range
// ends the engine's answer early; the engine then reports the episode
// unreadable.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <optional>

#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

class PodcastEpisodeRelay final : public QObject {
  Q_OBJECT

 public:
  // `addresses`: any only for a test's own loopback server.
  PodcastEpisodeRelay(QNetworkAccessManager* session, HTTPAddresses addresses, QObject* parent = nullptr);
  ~PodcastEpisodeRelay() override;

  // The loopback address that relays `episode` from now on (an earlier
  // episode's requests end); none when no loopback port could be had.
  std::optional<QUrl> relay(const QUrl& episode);
  // Ends every answer; nothing is relayed until the next relay().
  void clear();

 private:
  class Answer;
  void accept();

  QPointer<QNetworkAccessManager> session_;
  HTTPAddresses addresses_;
  QTcpServer server_;
  QUrl episode_;
  QByteArray path_;
  quint64 generation_ = 0;
};

}  // namespace Orvanta
