#pragma once
// A Unix-domain stream socket server for local programs of the same user:
// each connection carries one JSON object on one line, answered by one JSON
// object on one line, then closed. Every connection has a hard time limit
// from its acceptance, a 65,536-byte request cap and the owner's answer cap;
// a connection that breaks a rule is closed without an answer. At most four
// connections are open; peers of another user (SO_PEERCRED) are refused.
//
// Thread: all socket and connection state lives on the server's own thread
// ("Orvanta.capability.socket"). The handler is called there and must not
// block: it hands the request on and answers later through the responder,
// which any thread may call once; the stop token fires when the connection
// closes early, and an answer after that is dropped. A discarded JSON value
// closes the connection without an answer (a JSON-RPC notification). The owner holds the
// server in a unique_ptr; stop() (or the destructor) joins the thread.
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "app/ai/providers/AIJSONValue.h"
#include "app/created-modules/runtime/OrvanCapabilityFailure.h"

namespace Orvanta {

class OrvanCapabilitySocket {
 public:
  using Responder = std::function<void(AIJSONValue answer)>;
  using Handler = std::function<void(AIJSONValue request, std::stop_token stop, Responder respond)>;

  static constexpr std::size_t requestByteLimit = 65536;
  static constexpr std::size_t connectionLimit = 4;
  static constexpr std::size_t pathByteLimit = 103;

  // The caller has made the folder and removed a stale file. Fails with
  // "socket_path" for a path over 103 bytes, EIO when no socket can be made
  // and EADDRINUSE when binding, the 0600 mode or listening fails.
  static OrvanCapabilityResult<std::unique_ptr<OrvanCapabilitySocket>> make(std::string path,
                                                                            double requestTimeoutSeconds,
                                                                            std::size_t maximumResponseBytes,
                                                                            Handler handler);
  ~OrvanCapabilitySocket();  // ends every connection; the socket file stays
  OrvanCapabilitySocket(const OrvanCapabilitySocket&) = delete;
  OrvanCapabilitySocket& operator=(const OrvanCapabilitySocket&) = delete;

  // Ends the listener and every connection, then removes the socket file.
  // When it returns no answer of this server is written any more. Any thread
  // but the server's own.
  void stop();

  const std::string& path() const;

 private:
  struct State;
  explicit OrvanCapabilitySocket(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
