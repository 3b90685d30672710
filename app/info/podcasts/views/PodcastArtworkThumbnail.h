#pragma once
// A show's or episode's artwork as a rounded square: an http or https
// address through the shared image loader, off the main thread; any other
// address (a local file too) gets none. The microphone placeholder stands
// while there is no picture; a picture that arrives fades in over it in
// 0.18 s.
//
// Owner: the parent widget. Thread: main thread. A failed load keeps the
// placeholder.
#include <QImage>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <stop_token>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class PodcastArtworkThumbnail final : public QWidget {
  Q_OBJECT

 public:
  PodcastArtworkThumbnail(double size, DesktopDashboardPalette palette, QWidget* parent = nullptr);
  ~PodcastArtworkThumbnail() override;

  void setURL(std::optional<QUrl> url);
  void setPalette(const DesktopDashboardPalette& palette);
  // Drawn in the colours of the window it stands in (a settings window)
  // rather than a desktop palette: the placeholder's symbol in the
  // secondary colour on the quaternary fill of the current appearance,
  // inside corners of `cornerRadius`.
  void followWindowColours(double cornerRadius);
  // The text size's factor, which sizes the placeholder's symbol.
  void setFontScale(double scale);
  bool hasImage() const { return !image_.isNull(); }
  bool isFadingIn() const { return fade_.state() == QAbstractAnimation::Running; }
  int placeholderSymbolSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  DesktopDashboardPalette palette_;
  double fontScale_ = 1;
  std::optional<double> windowCornerRadius_;
  std::optional<QUrl> url_;
  QImage image_;
  QVariantAnimation fade_;
  std::stop_source loading_;
};

}  // namespace Orvanta
