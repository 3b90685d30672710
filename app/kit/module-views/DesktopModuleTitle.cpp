#include "app/kit/module-views/DesktopModuleTitle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/platform/text/GraphemeText.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

DesktopModuleTitle::DesktopModuleTitle(QString title, std::optional<QString> systemImage,
                                       std::optional<DesktopModule> module, QWidget* parent)
    : QWidget(parent), titleLabel_(new QLabel(this)), title_(std::move(title)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(glyphGap);
  if (module == DesktopModule::moonLander) systemImage = QStringLiteral("lander");
  // The lander's craft are drawings in their own frame; a symbol takes the row's font.
  framedGlyph_ = module == DesktopModule::moonLander;
  if (module == DesktopModule::flightTracker) glyphTurn_ = -12;
  symbol_ = systemImage;
  if (symbol_) {
    glyph_ = new QLabel(this);
    glyph_->setAlignment(Qt::AlignCenter);
    // The title beside it names the module.
    hideFromAccessibility(*glyph_);
    layout->addWidget(glyph_);
  }
  // Titles can come from outside (created modules, recipes): never rich text.
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setText(title_);
  layout->addWidget(titleLabel_);
  layout->addStretch();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAppearance(DesktopDashboardPalette::darkWallpaper(), AppFontSize::standard);
}

namespace {

constexpr double titlePoints = 11;

QFont titleFontFrom(QFont font, AppFontSize fontSize) {
  // The desktop's points, one to a pixel at the default scale, as every card's text.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(titlePoints * scale(fontSize)))));
  font.setWeight(QFont::DemiBold);
  return withTracking(font, 0.7);
}

}  // namespace

QFont moduleTitleFont(AppFontSize fontSize) { return titleFontFrom(QFont(), fontSize); }

QColor moduleTitleInk(const DesktopDashboardPalette& palette) {
  QColor ink = palette.ink;
  ink.setAlphaF(0.56);
  return ink;
}

void DesktopModuleTitle::setAppearance(const DesktopDashboardPalette& palette, AppFontSize fontSize) {
  const QColor ink = moduleTitleInk(palette);
  scaledPixels_ = titlePoints * scale(fontSize);
  fullFont_ = titleFontFrom(titleLabel_->font(), fontSize);
  QFont font = fullFont_;
  titleLabel_->setFont(font);
  QPalette colours = titleLabel_->palette();
  colours.setColor(QPalette::WindowText, ink);
  titleLabel_->setPalette(colours);
  ink_ = ink;
  glyphSide_ = framedGlyph_ ? framedGlyphSide : scaledSymbolSide(11, scale(fontSize));
  if (glyph_) glyph_->setFixedSize(glyphSide_, glyphSide_);
  showGlyph();
  fitTitle();
  updateGeometry();
}

void DesktopModuleTitle::setTitle(QString title, std::optional<QString> systemImage) {
  if (glyph_ && systemImage && systemImage != symbol_) {
    symbol_ = std::move(systemImage);
    showGlyph();
  }
  if (title == title_) return;
  title_ = std::move(title);
  fitTitle();
  updateGeometry();
}

void DesktopModuleTitle::setElidesTitle(bool elides) {
  if (elides_ == elides) return;
  elides_ = elides;
  titleLabel_->setMinimumWidth(elides_ ? 1 : 0);
  fitTitle();
}

QSize DesktopModuleTitle::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  if (!elides_) return hint;
  const QMargins margins = contentsMargins();
  // A few pixels spare, as the row's own measure keeps.
  int width = QFontMetrics(fullFont_, this).horizontalAdvance(title_) + margins.left() + margins.right() + 4;
  if (glyph_) width += glyphSide_ + glyphGap;
  hint.setWidth(std::max(hint.width(), width));
  return hint;
}

QSize DesktopModuleTitle::minimumSizeHint() const {
  QSize hint = QWidget::minimumSizeHint();
  if (!elides_ || title_.isEmpty()) return hint;
  const QMargins margins = contentsMargins();
  // Never "…" alone: the first character says which name was cut.
  const QString shortest =
      graphemeCount(title_) > 1 ? graphemePrefix(title_, 1) + QChar(0x2026) : title_;
  // A pixel spare for the label's rounding.
  int width = QFontMetrics(fontAt(smallestPixels()), this).horizontalAdvance(shortest) + margins.left() +
              margins.right() + 1;
  width += glyphRoomAt(smallestPixels());
  hint.setWidth(std::max(hint.width(), width));
  return hint;
}

void DesktopModuleTitle::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitTitle();
}

void DesktopModuleTitle::setMinimumScale(double scale) {
  scale = std::clamp(scale, 0.1, 1.0);
  if (scale == minimumScale_) return;
  minimumScale_ = scale;
  fitTitle();
}

double DesktopModuleTitle::smallestPixels() const {
  // The share it may shrink to, of the size the text size gives (not of its
  // whole-pixel rounding), so that the least size scales with the text size.
  return std::min<double>(fullFont_.pixelSize(), std::max(1.0, scaledPixels_ * minimumScale_));
}

QFont DesktopModuleTitle::fontAt(double pixels) const {
  if (pixels >= fullFont_.pixelSize()) return fullFont_;
  // Pixel sizes are whole: a fraction goes through the point size at the
  // widget's own resolution.
  QFont font = fullFont_;
  font.setPointSizeF(pixels * 72.0 / std::max(1, logicalDpiY()));
  // The text shrinks as a whole, its tracking with it.
  font.setLetterSpacing(QFont::AbsoluteSpacing, fullFont_.letterSpacing() * shareAt(pixels));
  return font;
}

double DesktopModuleTitle::shareAt(double pixels) const {
  // Only a title whose card lets it shrink does; below its full size
  // otherwise it only gives up the whole-pixel rounding of its text.
  if (minimumScale_ >= 1.0) return 1.0;
  return std::min(1.0, pixels / std::max(1, fullFont_.pixelSize()));
}

int DesktopModuleTitle::glyphSideAt(double pixels) const {
  return std::max(1, static_cast<int>(std::lround(glyphSide_ * shareAt(pixels))));
}

int DesktopModuleTitle::glyphGapAt(double pixels) const {
  return static_cast<int>(std::lround(glyphGap * shareAt(pixels)));
}

int DesktopModuleTitle::glyphRoomAt(double pixels) const {
  return glyph_ ? glyphSideAt(pixels) + glyphGapAt(pixels) : 0;
}

int DesktopModuleTitle::labelWidth(int width, double pixels) const {
  // The row's width less the glyph and its gap, whatever the label's own hint.
  return std::max(width - glyphRoomAt(pixels), 0);
}

QString DesktopModuleTitle::shownAt(int width, double pixels) const {
  return QFontMetrics(fontAt(pixels), this).elidedText(title_, Qt::ElideRight, width);
}

bool DesktopModuleTitle::showsWholeIn(int width) const {
  const QMargins margins = contentsMargins();
  return shownAt(labelWidth(width - margins.left() - margins.right(), smallestPixels()), smallestPixels()) == title_;
}

bool DesktopModuleTitle::showsWholeInRow(const QWidget& row, const QWidget* fullControls,
                                         const QWidget* compactControls) const {
  const QLayout& line = *row.layout();
  const QMargins margins = line.contentsMargins();
  int room = row.width() - margins.left() - margins.right();
  for (int index = 0; index < line.count(); ++index) {
    const QWidget* widget = line.itemAt(index)->widget();
    if (!widget || widget == this || widget == compactControls) continue;
    if (widget != fullControls && widget->isHidden()) continue;
    room -= widget->sizeHint().width() + line.spacing();
  }
  // A few pixels spare: the label's own rounding must not cut the name.
  return showsWholeIn(room - 4);
}

void DesktopModuleTitle::fitTitle() {
  if (!elides_) {
    titleLabel_->setFont(fullFont_);
    titleLabel_->setText(title_);
    titleLabel_->setToolTip({});
    return;
  }
  const int width = contentsRect().width();
  // A long name gives up part of its size, a quarter pixel at a time down
  // to its least size, before it is cut, so that the longer module names
  // read whole beside a card's controls. The title shrinks as a whole: its
  // glyph and the gap beside it with the text.
  const double smallest = smallestPixels();
  double size = fullFont_.pixelSize();
  QString shown = shownAt(labelWidth(width, size), size);
  while (shown != title_ && size > smallest) {
    size = std::max(smallest, size - 0.25);
    shown = shownAt(labelWidth(width, size), size);
  }
  if (glyph_ && glyph_->width() != glyphSideAt(size)) {
    glyph_->setFixedSize(glyphSideAt(size), glyphSideAt(size));
    showGlyph();
  }
  layout()->setSpacing(glyphGapAt(size));
  titleLabel_->setFont(fontAt(size));
  titleLabel_->setText(shown);
  titleLabel_->setToolTip(shown == title_ ? QString() : title_);
}

void DesktopModuleTitle::showGlyph() {
  if (!glyph_ || !symbol_) return;
  const qreal ratio = glyph_->devicePixelRatioF();
  const int shownSide = glyph_->width();
  const double side = shownSide;
  QPixmap picture(QSize(shownSide, shownSide) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(side / 2, side / 2);
  painter.rotate(glyphTurn_);
  painter.translate(-side / 2, -side / 2);
  drawSymbol(painter, *symbol_, QRectF(0, 0, side, side), ink_, framedGlyph_ ? QFont::Normal : QFont::DemiBold);
  painter.end();
  glyph_->setPixmap(picture);
}

ModuleHeading moduleHeading(DesktopModule module) {
  const auto upper = [module](std::optional<QString> symbol = std::nullopt) {
    return ModuleHeading{title(module).toUpper(), std::move(symbol)};
  };
  const auto fixed = [](const char* text, std::optional<QString> symbol = std::nullopt) {
    return ModuleHeading{QString::fromUtf8(text), std::move(symbol)};
  };
  switch (module) {
    case DesktopModule::temperature: return fixed("TEMPERATURE");
    case DesktopModule::calculator: return upper();
    case DesktopModule::audioVisualizer: return fixed("SYSTEM AUDIO", QStringLiteral("waveform"));
    case DesktopModule::audioRecorder: return upper();
    case DesktopModule::synthesizer: return upper(QStringLiteral("pianokeys"));
    case DesktopModule::djDeck: return upper(QStringLiteral("record.circle"));
    case DesktopModule::videoEditor: return upper(QStringLiteral("movieclapper"));
    case DesktopModule::moonLander: return upper();
    case DesktopModule::divaderaArena: return {title(module), QStringLiteral("sparkles")};
    case DesktopModule::radaRozev: return {title(module), QStringLiteral("car.side")};
    case DesktopModule::weather: return fixed("WEATHER", QStringLiteral("cloud.sun"));
    case DesktopModule::moon: return upper(QStringLiteral("moon.stars"));
    case DesktopModule::tides: return upper();
    case DesktopModule::earthquakes: return upper(QStringLiteral("waveform.path.ecg"));
    case DesktopModule::flightTracker: return upper(QStringLiteral("airplane"));
    case DesktopModule::podcasts: return upper(QStringLiteral("dot.radiowaves.left.and.right"));
    case DesktopModule::notepad: return fixed("NOTE", QStringLiteral("note.text"));
    case DesktopModule::todoList: return fixed("TO DO", QStringLiteral("checklist"));
    case DesktopModule::aiChat: return upper(QStringLiteral("sparkles"));
    case DesktopModule::vocabularyStudy: return fixed("VOCAB STUDY", QStringLiteral("character.book.closed"));
    case DesktopModule::documents: return upper(QStringLiteral("rectangle.expand.vertical"));
    case DesktopModule::imageEditor: return {title(module), QStringLiteral("photo")};
    case DesktopModule::modelViewer: return {title(module), QStringLiteral("cube.transparent")};
    default: return {title(module), std::nullopt};
  }
}

}  // namespace Orvanta
