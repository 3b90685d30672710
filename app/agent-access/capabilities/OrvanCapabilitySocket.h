#pragma once
// A Unix-domain stream socket server for local programs of the same user:
// each connection carries one JSON object on one line, answered by one JSON
// object on one line, then closed. Every connection has a hard time limit
// from its acceptance, a 65,536-byte request cap and the owner's answer cap;
// a connection that breaks a rule is closed without an answer (an endpoint
// may answer an unreadable line instead, see the options). At most four
// connections are open; peers of another user (SO_PEERCRED) are refused.
//
// Thread: all socket and connection state lives on the server's own thread
// ("Orvanta.capability.socket"). The handler is called there and must not
// block: it hands the request on and answers later through the responder,
// which any thread may call once; the stop token fires when the connection
// closes early, and an answer after that is dropped. An answer that cannot
// be written closes the connection without one. The owner holds the server
// in a unique_ptr; stop() (or the destructor) joins the thread.
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

// What one endpoint adds to the common rules; the defaults leave them as
// they are.
struct OrvanCapabilitySocketOptions {
  // A connection that has not sent its whole line this long after its
  // acceptance is closed; until it has, it yields its slot: with every slot
  // taken, the longest-waiting connection still sending its line is closed
  // to admit a newcomer. Zero: neither rule.
  std::chrono::milliseconds lineDeadline{0};
  // The answer to a line that is not one JSON object nesting at most 64
  // deep (one that nests deeper is answered as soon as it does); without it
  // such a line closes the connection unanswered.
  std::function<AIJSONValue()> unreadableLineAnswer;
  // Called once, on the server's thread, when waiting for events fails; by
  // then every connection is closed and the socket file is removed.
  std::function<void(std::string description)> failed;
  // The wait for events (poll(2)); tests replace it.
  std::function<int(pollfd* descriptors, nfds_t count, int timeoutMs)> poll;
};

class OrvanCapabilitySocket {
 public:
  using Responder = std::function<void(AIJSONValue answer)>;
  using Handler = std::function<void(AIJSONValue request, std::stop_token stop, Responder respond)>;
  using Options = OrvanCapabilitySocketOptions;

  static constexpr std::size_t requestByteLimit = 65536;
  static constexpr std::size_t connectionLimit = 4;
  static constexpr std::size_t pathByteLimit = 103;

  // The caller has made the folder and removed a stale file. Fails with
  // "socket_path" for a path over 103 bytes, EIO when no socket can be made
  // and EADDRINUSE when binding, the 0600 mode or listening fails (a file
  // its own bind made is left for the owner's stale-file check).
  static OrvanCapabilityResult<std::unique_ptr<OrvanCapabilitySocket>> make(std::string path,
                                                                            double requestTimeoutSeconds,
                                                                            std::size_t maximumResponseBytes,
                                                                            Handler handler, Options options = {});
  ~OrvanCapabilitySocket();  // ends every connection; the socket file stays
  OrvanCapabilitySocket(const OrvanCapabilitySocket&) = delete;
  OrvanCapabilitySocket& operator=(const OrvanCapabilitySocket&) = delete;

  // Ends the listener and every connection, then removes the socket file.
  // Answers given before the call still go out as far as the peers' buffers
  // take them; when it returns no answer of this server is written any
  // more. Any thread but the server's own.
  void stop();

  const std::string& path() const;

 private:
  struct State;
  explicit OrvanCapabilitySocket(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
