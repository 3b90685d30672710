#pragma once
// The process's one control connection to the sound server: device lists,
// the default output's volume and the server's events, on a threaded main
// loop and context of its own, so no real-time stream ever waits on it.
// Made on first use; a connection whose server went away (or that was made
// for another server address) is replaced by the next use.
//
// Owner: the sound layer; lives until the process ends.
// Thread: any thread; the queries wait on the server a second at most on
// the GUI thread (or under BoundedSoundServerCalls) and five elsewhere,
// whatever its loop does: they run on a thread of their own that nobody
// waits for past that. outputVolume() reads the value the subscription keeps
// and never waits.
// Failures: shared() gives the server's reason as text; a query past its
// deadline gives the sound layer's "not available" text (and the next
// shared() connects afresh); otherwise queries answer nothing for what the
// server could not give.
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace Orvanta::audio {

struct PulseSourceRecord {
  QString name;
  std::uint32_t index = 0;
  QString description;
  int sampleRate = 0;
  int channels = 0;
  bool isMonitor = false;
  // The device's "device.form_factor" and "device.bus" properties.
  QString formFactor;
  QString bus;
};

struct PulseOutputVolume {
  // The default sink's channel volumes, raw (PA_VOLUME_NORM is 100 %).
  std::vector<std::uint32_t> channels;
  QString sinkName;
};

// The sound layer's failure for a server that did not answer in time.
QString soundServerNotAvailableText();

// While it lives, this thread's sound-server waits are bounded as the GUI
// thread's are: for work off the GUI thread that someone waits on (the
// recorder's input listing).
class BoundedSoundServerCalls {
 public:
  BoundedSoundServerCalls();
  ~BoundedSoundServerCalls();
  BoundedSoundServerCalls(const BoundedSoundServerCalls&) = delete;
  BoundedSoundServerCalls& operator=(const BoundedSoundServerCalls&) = delete;

 private:
  bool outer_;
};

class PulseControl {
 public:
  // Held by each user for one task: a later call may make a new connection
  // while the old one ends with its last holder.
  static std::expected<std::shared_ptr<PulseControl>, QString> shared();
  ~PulseControl();
  PulseControl(const PulseControl&) = delete;
  PulseControl& operator=(const PulseControl&) = delete;

  // Every source, in the server's order.
  std::expected<std::vector<PulseSourceRecord>, QString> sources();
  // One source by name ("@DEFAULT_SOURCE@" for the default).
  std::expected<std::optional<PulseSourceRecord>, QString> source(const QString& name);
  // The default sink's volume as last heard; nothing without a default sink.
  std::optional<PulseOutputVolume> outputVolume() const;
  // Writes `channels` to the default sink; true when the server took it in
  // time.
  bool setOutputVolume(const std::vector<std::uint32_t>& channels);

 private:
  // The loop, its context and the cached volume; shared with the thread that
  // makes or ends it.
  struct Connection;
  explicit PulseControl(std::shared_ptr<Connection> connection);
  bool isUsable() const;
  // Connects, subscribed and with the first volume read; the reason when it
  // could not.
  static std::optional<QString> connect(Connection& connection);
  // Ends it on a thread of its own, waited for no longer than a call to the
  // server.
  static void end(std::shared_ptr<Connection> connection);

  std::shared_ptr<Connection> connection_;
};

}  // namespace Orvanta::audio
