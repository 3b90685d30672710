/*
 * Builds one checkable button per map layer in an exclusive group and keeps the checked one in
 * step with the stored choice. A press travels from the group to the settings, then the owner's
 * callback, then a process-wide notifier. Checking a button from code changes only its look, so
 * refresh() can answer a broadcast without starting another.
 */
#include "app/info/weather/views/WeatherLayerButtons.h"

#include <QButtonGroup>
#include <QHBoxLayout>

#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

WeatherLayerButtons::WeatherLayerButtons(UserDefaults& defaults, QString precipitationTitle,
                                         const DesktopDashboardPalette& palette, double scale, QWidget* parent)
    : QWidget(parent), defaults_(defaults), group_(new QButtonGroup(this)), palette_(palette) {
  setObjectName(QStringLiteral("weatherLayerButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  row->setAlignment(Qt::AlignVCenter);
  struct Choice {
    WeatherMapLayer layer;
    QString text;
  };
  std::vector<Choice> choices{{WeatherMapLayer::precipitation, precipitationTitle},
                              {WeatherMapLayer::wind, QStringLiteral("WIND")}};
  if (precipitationTitle == u"RAIN") choices.push_back({WeatherMapLayer::hybrid, QStringLiteral("HYBRID")});
  const QFont font = withTracking(fixedFont(8 * scale, QFont::Bold), 0.5);
  for (const auto& [layer, text] : choices) {
    auto* button = new HoverButton(weatherText(text.toUtf8().constData()), this);
    button->setObjectName(QString::fromLatin1(rawValue(layer).data(), static_cast<qsizetype>(rawValue(layer).size())));
    button->setCheckable(true);
    button->setFont(font);
    button->setLightInk(palette_.isForDarkWallpaper);
    button->setContentPadding(7, 0);
    button->setCentersContent(true);
    button->setFixedHeight(18);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(weatherText("Show %1 weather layer").arg(text));
    // This also fires for the button the group unchecks, so one change repaints both the old and
    // the new choice.
    connect(button, &QAbstractButton::toggled, this, [this, button] { applyLook(button); });
    // The layer's value serves as the id: a press casts it back, and refresh() finds the button by
    // it.
    group_->addButton(button, static_cast<int>(layer));
    row->addWidget(button);
    // Nothing has toggled yet, so the unchecked look is set here.
    applyLook(button);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    const auto layer = static_cast<WeatherMapLayer>(id);
    // Stored before anyone is told, so a listener that runs refresh() reads the new layer.
    storeWeatherMapLayer(defaults_, layer);
    if (onChange) onChange(layer);
    emit WeatherMapLayerNotifier::shared().layerChanged(layer);
  });
  refresh();
}

void WeatherLayerButtons::applyLook(HoverButton* button) const {
  // The chosen layer: white on the accent; the others: the ink on a faint
  // ground of itself. Both on a capsule.
  const bool chosen = button->isChecked();
  button->setTitleColor(chosen ? withAlpha(Qt::white, 0.94) : withAlpha(palette_.ink, 0.48));
  button->setGround(chosen ? withAlpha(systemBlue(), 0.82) : withAlpha(palette_.ink, 0.06));
}

WeatherMapLayerNotifier& WeatherMapLayerNotifier::shared() {
  static WeatherMapLayerNotifier notifier;
  return notifier;
}

// With HYBRID stored but no such button in this row, the lookup gives null and the checks stay as
// they were: none after construction, the earlier choice later on.
void WeatherLayerButtons::refresh() {
  if (auto* button = group_->button(static_cast<int>(storedWeatherMapLayer(defaults_)))) button->setChecked(true);
}

}  // namespace Orvanta
