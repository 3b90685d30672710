#pragma once
// The system's output volume: the default sink's channel volumes over
// PA_VOLUME_NORM, averaged and clamped to 0…1. The sound layer's control
// connection keeps the value current through its subscription, so
// readVolume() never waits on the server; a write scales every channel by
// one factor, which keeps the balance.
//
// SystemOutputVolumeService is the model behind the volume slider: it
// publishes what its client reads and writes the slider's moves.
//
// Owner: the client, whoever made it; the service, the capture service.
// Thread: the client any thread (setVolume() waits for the server's
// answer); the service the main thread, its writes on the thread pool, one
// at a time, the newest move last.
// Failures: no server or no default sink reads as nothing and writes as
// false; the service then shows no volume and no control.
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Orvanta {

struct SystemOutputVolumeReading {
  double volume = 0;
  bool isSettable = false;

  friend bool operator==(const SystemOutputVolumeReading&, const SystemOutputVolumeReading&) = default;
};

class SystemOutputVolumeControlling {
 public:
  virtual ~SystemOutputVolumeControlling() = default;
  virtual std::optional<SystemOutputVolumeReading> readVolume() = 0;
  // True when the new volume was written.
  virtual bool setVolume(double volume) = 0;
};

class PulseSystemOutputVolumeClient final : public SystemOutputVolumeControlling {
 public:
  std::optional<SystemOutputVolumeReading> readVolume() override;
  bool setVolume(double volume) override;
};

class SystemOutputVolumeService {
 public:
  explicit SystemOutputVolumeService(std::unique_ptr<SystemOutputVolumeControlling> client);

  std::optional<double> volume() const { return volume_; }
  bool canSetVolume() const { return canSetVolume_; }
  // Called after a published value changed; replaces an earlier handler.
  void setDidChange(std::function<void()> handler) { didChange_ = std::move(handler); }

  void refresh();
  // Refreshes now and then every 2 seconds until stopMonitoring().
  void monitor();
  void stopMonitoring();
  // The slider's move: written on a worker, published once written.
  void setVolume(double volume);
  bool isWriting() const { return writing_; }

 private:
  void publish(std::optional<double> volume, bool canSetVolume);
  void writePending();

  std::shared_ptr<SystemOutputVolumeControlling> client_;
  // The newest move not yet handed to the server.
  std::optional<double> pendingWrite_;
  bool writing_ = false;
  // Gone with the service: a write that ends later publishes nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<double> volume_;
  bool canSetVolume_ = false;
  std::function<void()> didChange_;
  QTimer poll_;
};

// The mean of raw channel volumes as a fraction of PA_VOLUME_NORM (summed
// in float), clamped to 0…1; nothing for no channels.
std::optional<double> averagedOutputVolume(std::span<const std::uint32_t> channels);
// `channels` scaled so that their mean is `volume` (clamped to 0…1, NaN as
// 0); silent channels all become `volume`.
std::vector<std::uint32_t> scaledOutputVolume(std::span<const std::uint32_t> channels, double volume);

}  // namespace Orvanta
