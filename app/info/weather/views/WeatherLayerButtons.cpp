#include "app/info/weather/views/WeatherLayerButtons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/info/weather/views/WeatherViewText.h"

namespace Orvanta {

WeatherLayerButtons::WeatherLayerButtons(UserDefaults& defaults, QString precipitationTitle, QWidget* parent)
    : QWidget(parent), defaults_(defaults), group_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("weatherLayerButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  struct Choice {
    WeatherMapLayer layer;
    QString text;
  };
  std::vector<Choice> choices{{WeatherMapLayer::precipitation, precipitationTitle},
                              {WeatherMapLayer::wind, QStringLiteral("WIND")}};
  if (precipitationTitle == u"RAIN") choices.push_back({WeatherMapLayer::hybrid, QStringLiteral("HYBRID")});
  QFont font = this->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 0.7);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  for (const auto& [layer, text] : choices) {
    auto* button = new QPushButton(weatherText(text.toUtf8().constData()), this);
    button->setObjectName(QString::fromLatin1(rawValue(layer).data(), static_cast<qsizetype>(rawValue(layer).size())));
    button->setCheckable(true);
    button->setFlat(true);
    button->setFont(font);
    button->setFixedHeight(18);
    button->setAccessibleName(weatherText("Show %1 weather layer").arg(text));
    group_->addButton(button, static_cast<int>(layer));
    row->addWidget(button);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    const auto layer = static_cast<WeatherMapLayer>(id);
    storeWeatherMapLayer(defaults_, layer);
    if (onChange) onChange(layer);
    emit WeatherMapLayerNotifier::shared().layerChanged(layer);
  });
  refresh();
}

WeatherMapLayerNotifier& WeatherMapLayerNotifier::shared() {
  static WeatherMapLayerNotifier notifier;
  return notifier;
}

void WeatherLayerButtons::refresh() {
  if (auto* button = group_->button(static_cast<int>(storedWeatherMapLayer(defaults_)))) button->setChecked(true);
}

}  // namespace Orvanta
