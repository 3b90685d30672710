/*
 * Draws the sound picker's title and chevron and passes menu choices to the service. A choice does
 * not touch the title: that changes when the owner hands in a new Appearance. updateAppearance
 * applies it at once, or parks it in deferred_ while tracking_ says the menu is open, and closing
 * the menu applies what waits. The tint follows the pointer by enter and leave events, which are
 * also ignored while the menu is open, so refreshTint works it out afresh afterwards.
 */
#include "app/synth/views/SynthPresetButton.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

#include "app/kit/controls/AccessibleValue.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

QString synthPresetTitle(const SynthesizerService& synthesizer) {
  // The order of the checks decides the title: a designed sound that also matches a factory preset
  // shows the preset's name, not its seed.
  if (synthesizer.isDrumKitSelected() || synthesizer.selectedTrackIsMicrophoneSample()) return synthesizer.soundTitle();
  const SynthParameters parameters = synthesizer.parameters();
  for (const auto& preset : synthesizer.factoryPresets()) {
    if (matches(preset, parameters)) return SynthPresetButton::tr(qPrintable(preset.name));
  }
  if (const auto& design = synthesizer.soundDesign(); design && design->source) {
    return SynthPresetButton::tr("Generated") + u' ' + QString::number(design->seed) + QStringLiteral(" \u00B7 ") +
           displayName(design->source->structure);
  }
  return displayName(synthesizer.instrument());
}

namespace {

// The size hints and paintEvent must count the same chevron and gap, or the title is cut although
// the button has its full size.
constexpr int chevronWidth = 8;

// The dark or light appearance of the button and its menus.
QPalette presetPalette(bool dark) {
  // Starts from the application's palette, so roles not set below keep their usual colours.
  QPalette colours = QApplication::palette();
  const QColor ground = dark ? QColor(30, 30, 34) : QColor(246, 246, 248);
  const QColor ink = dark ? Qt::white : Qt::black;
  for (const auto role : {QPalette::Window, QPalette::Base}) colours.setColor(role, ground);
  colours.setColor(QPalette::Button, dark ? QColor(44, 44, 49) : QColor(228, 228, 232));
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) colours.setColor(role, ink);
  QColor secondary = ink;
  secondary.setAlphaF(0.5F);
  colours.setColor(QPalette::PlaceholderText, secondary);
  // Setting a role without a group sets it for all groups, so the disabled colours have to come
  // after the plain ones or they would be overwritten.
  colours.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
  colours.setColor(QPalette::Disabled, QPalette::Text, secondary);
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
  return colours;
}
constexpr int chevronGap = 4;

}  // namespace

SynthPresetButton::SynthPresetButton(SynthesizerService& synthesizer, QWidget* parent)
    : QToolButton(parent), synthesizer_(synthesizer), menu_(new QMenu(this)) {
  setAutoRaise(true);
  setAccessibleName(tr("Factory preset"));
  markGivesAccessibleValue(*this);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  // Needs the menu made in the initialiser list, and reads the service's presets this one time.
  buildMenu();
  connect(this, &QToolButton::clicked, this, &SynthPresetButton::showPresets);
  connect(menu_, &QMenu::aboutToShow, this, [this] { tracking_ = true; });
  // tracking_ is cleared first, so an update that arrives from here on is applied directly. The
  // exchange empties deferred_ before its content is used, so a look is not applied again at the
  // next closing. The last call covers a closing with nothing waiting, when the pointer may have
  // come or gone unnoticed.
  connect(menu_, &QMenu::aboutToHide, this, [this] {
    tracking_ = false;
    if (auto waiting = std::exchange(deferred_, std::nullopt)) apply(*waiting);
    refreshTint();
  });
}

void SynthPresetButton::buildMenu() {
  const auto presets = synthesizer_.factoryPresets();
  for (const QString& category : categories) {
    // "&" is a mnemonic marker in menu titles.
    auto* submenu = menu_->addMenu(literalMnemonicText(tr(qPrintable(category))));
    // Going through the whole list for each category keeps the service's order inside a submenu. A
    // preset whose category is not in the list gets no entry.
    for (const auto& preset : presets) {
      if (preset.category != category) continue;
      // The action outlives this loop, so it captures a copy of the id and not the preset.
      const QString id = preset.id;
      submenu->addAction(literalMnemonicText(tr(qPrintable(preset.name))), this, [this, id] { selectPreset(id); })->setData(id);
    }
  }
  menu_->addSeparator();
  menu_->addAction(tr("Drum Kit"), this, [this] { selectDrums(); });
  auto* instruments = menu_->addMenu(tr("Instrument"));
  for (const auto instrument : declaredCases<SynthInstrument>()) {
    const QString raw = rawValueString(instrument);
    instruments->addAction(literalMnemonicText(tr(qPrintable(displayName(instrument)))), this, [this, raw] { selectInstrument(raw); })
        ->setData(raw);
  }
}

// popup returns at once; the choice arrives later through the action's own handler.
void SynthPresetButton::showPresets() { menu_->popup(mapToGlobal(QPoint(0, height()))); }

void SynthPresetButton::selectPreset(const QString& id) {
  const auto presets = synthesizer_.factoryPresets();
  const auto found = std::ranges::find(presets, id, &SynthFactoryPreset::id);
  // An unknown id ends here, before the track's instrument could be switched for a preset that
  // does not exist.
  if (found == presets.end()) return;
  // A drum kit or microphone track is first given the preset's instrument; the preset itself is
  // applied after that.
  if (synthesizer_.isDrumKitSelected() || synthesizer_.selectedTrackIsMicrophoneSample()) {
    synthesizer_.selectInstrument(synthesizer_.selectedTrack(), rawValueString(found->sound.instrument));
  }
  synthesizer_.applyFactoryPreset(id);
}

// The kit is passed by its raw name, without the SynthInstrument lookup that selectInstrument
// makes.
void SynthPresetButton::selectDrums() {
  synthesizer_.selectInstrument(synthesizer_.selectedTrack(), QStringLiteral("drumKit"));
}

void SynthPresetButton::selectInstrument(const QString& rawValue) {
  const auto instrument = fromRawValue<SynthInstrument>(rawValue);
  // A raw value that names no instrument changes nothing.
  if (!instrument) return;
  if (synthesizer_.isDrumKitSelected() || synthesizer_.selectedTrackIsMicrophoneSample()) {
    synthesizer_.selectInstrument(synthesizer_.selectedTrack(), rawValue);
  }
  // Also the instrument it holds: choosing it applies it again.
  synthesizer_.setInstrument(*instrument);
}

void SynthPresetButton::updateAppearance(Appearance appearance) {
  if (tracking_) {
    deferred_ = std::move(appearance);
    return;
  }
  apply(appearance);
}

void SynthPresetButton::apply(const Appearance& appearance) {
  // updateGeometry makes the surrounding layout measure again, so it is kept for changes that
  // alter the size.
  if (appearance.title != applied_.title || appearance.fontSize != applied_.fontSize) {
    setText(literalMnemonicText(appearance.title));
    setFont(fixedFont(appearance.fontSize, QFont::Normal));
    updateGeometry();
  }
  // The default Appearance is dark already, so a first dark look would compare equal and the
  // palette would not be set; the flag forces that first pass.
  if (appearance.dark != applied_.dark || !appearanceApplied_) {
    // The button and its menus take the appearance the row is drawn in.
    const QPalette colours = presetPalette(appearance.dark);
    setPalette(colours);
    menu_->setPalette(colours);
    // Submenus are windows of their own and do not inherit the palette from the menu.
    for (QMenu* submenu : menu_->findChildren<QMenu*>()) submenu->setPalette(colours);
    appearanceApplied_ = true;
  }
  // Stored after the comparisons above, which need the previous look.
  applied_ = appearance;
  setEnabled(appearance.enabled);
  restingInk_ = appearance.ink;
  // At rest the ink is 82 % opaque and under the pointer full, which is the whole hover effect.
  restingInk_.setAlphaF(0.82F);
  hoverInk_ = appearance.ink;
  // Reads the enabled state and both inks, so it follows them.
  refreshTint();
  setAccessibleValue(*this, appearance.title);
  // The whole name when the row cuts it.
  setToolTip(appearance.title);
  update();
}

void SynthPresetButton::refreshTint() {
  // Only a shown button lies under the pointer: one not yet shown still
  // stands at the screen's origin.
  const bool inside = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
  // A disabled button keeps the resting ink even under the pointer.
  setTint(inside && isEnabled() ? hoverInk_ : restingInk_);
}

void SynthPresetButton::setTint(const QColor& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void SynthPresetButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  // While the menu is open the tint holds still; refreshTint catches up when it closes.
  if (!tracking_) setTint(hoverInk_);
}

void SynthPresetButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  if (!tracking_) setTint(restingInk_);
}

// A title 60 wide asks for 60 + 4 + 8 + 6 = 78. paintEvent then leaves 78 - 14 = 64 for the text,
// so 4 are spare.
QSize SynthPresetButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // A few pixels spare: eliding measures the title in fractional widths.
  return {metrics.horizontalAdvance(text()) + chevronGap + chevronWidth + 6, metrics.height() + 4};
}

// Lets a layout squeeze the button to 24 wide, where 10 remain for the cut title.
QSize SynthPresetButton::minimumSizeHint() const { return {chevronWidth + chevronGap + 12, sizeHint().height()}; }

void SynthPresetButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(tint_);
  painter.setFont(font());
  // The title is cut at its end when the row is narrower than it.
  const int textWidth = std::max(width() - chevronGap - chevronWidth - 2, 0);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, textWidth);
  // Measured on the text as cut, so the chevron follows the last letter drawn and not the button's
  // right edge.
  const int drawn = fontMetrics().horizontalAdvance(shown);
  painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  // The icon set's chevron in the title's tint.
  const QRect chevron(drawn + chevronGap, (height() - chevronWidth) / 2, chevronWidth, chevronWidth);
  symbolIcon(QStringLiteral("chevron.down"), tint_, chevronWidth).paint(&painter, chevron);
}

}  // namespace Orvanta
