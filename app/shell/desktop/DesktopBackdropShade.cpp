/*
 * Decides whether a picture or a patch of the X11 root window is dark. For the root window,
 * rootWindowStrips() gives places to look, rootWindowColor() averages the pixels of one, and
 * isDarkShade() can judge the result; isDarkPicture() does its own averaging with the same weights
 * and limit. No state is kept between calls.
 */
#include "app/shell/desktop/DesktopBackdropShade.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Orvanta {

namespace {

constexpr int shadeSampleSide = 16;
constexpr int rootStripWidth = 32;
constexpr int rootStripHeight = 4;

// The weights add up to 1, so channels from 0 to 1 give a result from 0 to 1. Pure green gives
// 0.7152 and counts as light, pure red 0.2126 and counts as dark.
double shadeLuminance(double red, double green, double blue) { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }

}  // namespace

bool isDarkShade(const QColor& colour) { return shadeLuminance(colour.redF(), colour.greenF(), colour.blueF()) < 0.5; }

std::optional<bool> isDarkPicture(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  // Nearest sampling reads 256 pixels whatever the picture's size.
  const QImage sample = picture.scaled(shadeSampleSide, shadeSampleSide, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGB32);
  double total = 0;
  for (int y = 0; y < sample.height(); ++y) {
    for (int x = 0; x < sample.width(); ++x) {
      const QRgb pixel = sample.pixel(x, y);
      total += shadeLuminance(qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0);
    }
  }
  // Averages luminance over the sample: 100 white and 156 black pixels give 100 / 256, about 0.39,
  // which is dark.
  return total / (sample.width() * sample.height()) < 0.5;
}

std::vector<QRect> rootWindowStrips(const QScreen& screen) {
  const QRect area = screen.geometry();
  // On a 1920 by 1080 screen at the origin the centre is x = 959, so both strips start at 943.
  // They cover rows 1 to 4 and 1075 to 1078, leaving out the outermost row at each edge.
  const int left = area.center().x() - rootStripWidth / 2;
  return {QRect(left, area.top() + 1, rootStripWidth, rootStripHeight),
          QRect(left, area.bottom() - rootStripHeight, rootStripWidth, rootStripHeight)};
}

std::optional<QColor> rootWindowColor(const QScreen& screen, const QRect& strip) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_t* root = xcb_setup_roots_iterator(setup).data;
  if (!root) return std::nullopt;
  const double ratio = screen.devicePixelRatio();
  // X11 counts device pixels: at a ratio of 2 a strip of 32 by 4 is read as 64 by 8. The lower
  // bound of 1 keeps the requested size from becoming zero.
  const auto x = static_cast<std::int16_t>(strip.x() * ratio);
  const auto y = static_cast<std::int16_t>(strip.y() * ratio);
  const auto width = static_cast<std::uint16_t>(std::max(1.0, strip.width() * ratio));
  const auto height = static_cast<std::uint16_t>(std::max(1.0, strip.height() * ratio));
  const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, x, y, width, height, ~0u);
  // Waits for the server's answer. A refused request gives a null reply, and a good one is
  // allocated by xcb and has to be released with free.
  const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(connection, cookie, nullptr), &std::free);
  // Only the usual true-colour root of 24 or 32 bits in 4-byte pixels.
  if (!reply || reply->depth < 24) return std::nullopt;
  const int length = xcb_get_image_data_length(reply.get());
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  // Pixels arrive in the server's byte order. Low byte first means blue, green, red, unused;
  // otherwise the unused byte leads and the colours are bytes 1 to 3.
  const bool lowFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  const int pixels = length / 4;
  // Keeps the averages below from dividing by zero.
  if (pixels == 0) return std::nullopt;
  double red = 0, green = 0, blue = 0;
  for (int index = 0; index < pixels; ++index) {
    const std::uint8_t* pixel = data + index * 4;
    red += lowFirst ? pixel[2] : pixel[1];
    green += lowFirst ? pixel[1] : pixel[2];
    blue += lowFirst ? pixel[0] : pixel[3];
  }
  return QColor(static_cast<int>(red / pixels), static_cast<int>(green / pixels), static_cast<int>(blue / pixels));
}

}  // namespace Orvanta
