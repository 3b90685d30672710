#pragma once
// A show's or episode's artwork as a rounded square: an http or https
// address through the shared image loader, off the main thread; any other
// address (a local file too) gets none. The microphone placeholder stands
// while there is no picture.
//
// Owner: the parent widget. Thread: main thread. A failed load keeps the
// placeholder.
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <stop_token>

#include "app/kit/DesktopDashboardPalette.h"

namespace Orvanta {

class PodcastArtworkThumbnail final : public QWidget {
  Q_OBJECT

 public:
  PodcastArtworkThumbnail(double size, DesktopDashboardPalette palette, QWidget* parent = nullptr);
  ~PodcastArtworkThumbnail() override;

  void setURL(std::optional<QUrl> url);
  void setPalette(const DesktopDashboardPalette& palette);
  bool hasImage() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  DesktopDashboardPalette palette_;
  std::optional<QUrl> url_;
  QImage image_;
  std::stop_source loading_;
};

}  // namespace Orvanta
