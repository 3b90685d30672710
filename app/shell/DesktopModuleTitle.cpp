/*
 * Lays out a module's title row, an optional glyph before the name, and styles both for a palette
 * and text size. The constructor settles the symbol for good and applies a default look; later
 * calls to setAppearance change only the colours and the text size.
 */
#include "app/shell/DesktopModuleTitle.h"

#include <QHBoxLayout>

#include "app/shell/SymbolIcons.h"

namespace Orvanta {

DesktopModuleTitle::DesktopModuleTitle(QString title, std::optional<QString> systemImage,
                                       std::optional<DesktopModule> module, QWidget* parent)
    : QWidget(parent), titleLabel_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(7);
  if (module == DesktopModule::moonLander) systemImage = QStringLiteral("lander");
  symbol_ = systemImage;
  if (symbol_) {
    glyph_ = new QLabel(this);
    glyph_->setFixedSize(16, 16);
    layout->addWidget(glyph_);
  }
  // Titles can come from outside (created modules, recipes): never rich text.
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setText(title);
  layout->addWidget(titleLabel_);
  layout->addStretch();
  // Clicks pass through the whole row to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAppearance(DesktopDashboardPalette::darkWallpaper(), AppFontSize::standard);
}

void DesktopModuleTitle::setAppearance(const DesktopDashboardPalette& palette, AppFontSize fontSize) {
  QColor ink = palette.ink;
  ink.setAlphaF(0.56);
  QFont font = titleLabel_->font();
  font.setPointSizeF(11 * scale(fontSize));
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  titleLabel_->setFont(font);
  QPalette colours = titleLabel_->palette();
  colours.setColor(QPalette::WindowText, ink);
  titleLabel_->setPalette(colours);
  // The ink is drawn into the pixmap, so the glyph has to be rendered again for each new colour; a
  // title without a symbol has no glyph label.
  if (glyph_ && symbol_) glyph_->setPixmap(symbolIcon(*symbol_, ink, 16).pixmap(16, 16));
}

std::optional<QString> moduleTitleSymbol(DesktopModule) { return std::nullopt; }

}  // namespace Orvanta
