#include "app/info/weather/views/WeatherSettings.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/info/weather/WeatherForecastInterval.h"
#include "app/info/weather/WeatherKitClient.h"
#include "app/info/weather/WeatherKitCredentials.h"
#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherLocationControls.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Each segment as wide as its title, or all of them sharing the row's
// width evenly (a segmented control in a frame of its own).
enum class SegmentWidths { fitted, evenInTheRow };

// A row of exclusive checkable buttons, one per choice, identified by `ids`;
// drawn in `look` where one is given.
QWidget* segments(const QString& name, const std::vector<std::pair<int, QString>>& choices, int selected,
                  std::function<void(int)> choose, QWidget* parent, QButtonGroup*& group,
                  const PaintedBoxLook* look = nullptr, SegmentWidths widths = SegmentWidths::fitted) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  group = new QButtonGroup(row);
  group->setExclusive(true);
  for (const auto& [id, title] : choices) {
    QToolButton* button = nullptr;
    if (look) {
      auto* painted = new DesktopPaintedButton(row);
      painted->setLook(*look);
      // Its palette says the ink it paints, for whoever reads the colour.
      QPalette colours = painted->palette();
      colours.setColor(QPalette::ButtonText, look->text);
      painted->setPalette(colours);
      button = painted;
    } else {
      button = new QToolButton(row);
    }
    button->setText(title);
    button->setCheckable(true);
    button->setChecked(id == selected);
    group->addButton(button, id);
    if (widths == SegmentWidths::evenInTheRow) {
      button->setSizePolicy(QSizePolicy::Ignored, button->sizePolicy().verticalPolicy());
      layout->addWidget(button, 1);
    } else {
      layout->addWidget(button);
    }
  }
  if (widths == SegmentWidths::fitted) layout->addStretch(1);
  QObject::connect(group, &QButtonGroup::idClicked, row, std::move(choose));
  return row;
}

// A caption of the settings window, whose text size it follows in place.
QLabel* settingsCaption(const QString& text, QWidget* parent) {
  auto* label = weatherSecondaryText(text, parent);
  setRelativeTextSize(*label, weatherCaptionScale);
  return label;
}

QString keychainText(KeychainError error) { return localizedWeatherText(message(error)); }

// The WeatherKit group's widgets and store, held by the running keyring
// calls; `group` tells whether the widgets are still there.
struct WeatherKitKeyFields {
  WeatherKitCredentialStore store;
  QPointer<QGroupBox> group;
  QLineEdit* team;
  QLineEdit* service;
  QLineEdit* key;
  QPlainTextEdit* privateKey;
  QPushButton* save;
  QPushButton* remove;
  QLabel* status;

  void setBusy(bool busy) const {
    save->setEnabled(!busy);
    remove->setEnabled(!busy);
  }
  // The private key is never shown back, only whether one is stored.
  void showStored(const std::optional<WeatherKitCredentials>& stored) const {
    privateKey->clear();
    if (stored) {
      team->setText(stored->teamID);
      service->setText(stored->serviceID);
      key->setText(stored->keyID);
      privateKey->setPlaceholderText(weatherText("A private key is saved. Paste another to replace it."));
      status->setText(weatherText("Your WeatherKit key is saved."));
    } else {
      team->clear();
      service->clear();
      key->clear();
      privateKey->setPlaceholderText(QStringLiteral("-----BEGIN PRIVATE KEY-----"));
      status->setText(weatherText("No WeatherKit key is saved."));
    }
  }
};

QCoro::Task<void> loadWeatherKitKey(std::shared_ptr<WeatherKitKeyFields> fields) {
  auto loading = fields->store.load();
  const auto stored = co_await loading;
  if (!fields->group) co_return;
  if (!stored) {
    fields->status->setText(keychainText(stored.error()));
    co_return;
  }
  fields->showStored(*stored);
}

QCoro::Task<void> saveWeatherKitKey(std::shared_ptr<WeatherKitKeyFields> fields) {
  WeatherKitCredentials typed{fields->team->text(), fields->service->text(), fields->key->text(),
                              fields->privateKey->toPlainText()};
  fields->setBusy(true);
  if (typed.privateKeyPEM.trimmed().isEmpty()) {
    // Only the identifiers changed: the stored key stays.
    auto loading = fields->store.load();
    const auto stored = co_await loading;
    if (!fields->group) co_return;
    if (stored && *stored) typed.privateKeyPEM = (*stored)->privateKeyPEM;
  }
  const auto valid = validatedWeatherKitCredentials(typed);
  if (!valid) {
    fields->setBusy(false);
    fields->status->setText(localizedWeatherText(message(valid.error())));
    co_return;
  }
  // A key OpenSSL cannot read (pasted without its line breaks) would fail
  // every forecast later: one test token now, and the key's message if not.
  if (!weatherKitToken(*valid, QDateTime::currentSecsSinceEpoch())) {
    fields->setBusy(false);
    fields->status->setText(localizedWeatherText(message(WeatherKitError::unusableKey)));
    co_return;
  }
  auto saving = fields->store.save(*valid);
  const auto saved = co_await saving;
  if (!fields->group) co_return;
  fields->setBusy(false);
  if (!saved) {
    fields->status->setText(keychainText(saved.error()));
    co_return;
  }
  fields->showStored(*valid);
}

QCoro::Task<void> removeWeatherKitKey(std::shared_ptr<WeatherKitKeyFields> fields) {
  fields->setBusy(true);
  auto removing = fields->store.remove();
  const auto removed = co_await removing;
  if (!fields->group) co_return;
  fields->setBusy(false);
  if (!removed) {
    fields->status->setText(keychainText(removed.error()));
    co_return;
  }
  fields->showStored(std::nullopt);
}

}  // namespace

WeatherForecastIntervalChoice& WeatherForecastIntervalChoice::shared() {
  static WeatherForecastIntervalChoice choice;
  return choice;
}

QWidget* weatherForecastIntervalPicker(UserDefaults& defaults, QWidget* parent, const PaintedBoxLook* look) {
  std::vector<std::pair<int, QString>> choices;
  for (const auto interval : allWeatherForecastIntervals) choices.emplace_back(static_cast<int>(interval), localizedLabel(interval));
  QButtonGroup* group = nullptr;
  auto* picker = segments(
      QStringLiteral("weatherForecastInterval"), choices, static_cast<int>(storedWeatherForecastInterval(defaults)),
      [&defaults](int id) {
        const auto interval = weatherForecastInterval(id);
        if (!interval) return;
        storeWeatherForecastInterval(defaults, *interval);
        emit WeatherForecastIntervalChoice::shared().chosen();
      },
      parent, group, look, SegmentWidths::evenInTheRow);
  // The mini control size: 9 of the regular controls' 13 points, grown and
  // shrunk with the text size as the small size is.
  for (QAbstractButton* button : group->buttons()) setScaledTextSize(*button, 9);
  picker->setFixedWidth(120);
  QObject::connect(&WeatherForecastIntervalChoice::shared(), &WeatherForecastIntervalChoice::chosen, group,
                   [group, &defaults] {
                     if (auto* button = group->button(static_cast<int>(storedWeatherForecastInterval(defaults))))
                       button->setChecked(true);
                   });
  picker->setToolTip(weatherText("Forecast interval"));
  picker->setAccessibleName(weatherText("Forecast interval"));
  return picker;
}

QWidget* weatherKitKeySettings(AppModel& model, QWidget* parent) {
  auto* group = new QGroupBox(weatherText("Apple Weather (WeatherKit)"), parent);
  group->setObjectName(QStringLiteral("weatherKitKeySettings"));
  auto* column = new QVBoxLayout(group);
  column->addWidget(settingsCaption(
      weatherText("Outside Japan, forecasts come from WeatherKit with your own key from the Apple Developer site: "
                  "the team ID, a service ID, and a WeatherKit key with its .p8 file. The key stays in the keyring."),
      group));
  auto* form = new QFormLayout;
  auto field = [group](const char* name) {
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  auto* team = field("weatherKitTeamID");
  auto* service = field("weatherKitServiceID");
  auto* key = field("weatherKitKeyID");
  auto* privateKey = new QPlainTextEdit(group);
  privateKey->setObjectName(QStringLiteral("weatherKitPrivateKey"));
  privateKey->setPlaceholderText(QStringLiteral("-----BEGIN PRIVATE KEY-----"));
  privateKey->setFixedHeight(72);
  form->addRow(weatherText("Team ID"), team);
  form->addRow(weatherText("Service ID"), service);
  form->addRow(weatherText("Key ID"), key);
  form->addRow(weatherText("Private key (.p8)"), privateKey);
  column->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(weatherText("Save"), group);
  save->setObjectName(QStringLiteral("saveWeatherKitKey"));
  auto* remove = new QPushButton(weatherText("Remove"), group);
  remove->setObjectName(QStringLiteral("removeWeatherKitKey"));
  buttons->addWidget(save);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  column->addLayout(buttons);
  auto* status = settingsCaption({}, group);
  status->setObjectName(QStringLiteral("weatherKitKeyStatus"));
  column->addWidget(status);

  auto fields = std::make_shared<WeatherKitKeyFields>(
      WeatherKitKeyFields{WeatherKitCredentialStore(model.keychain()), group, team, service, key, privateKey, save,
                          remove, status});
  [[maybe_unused]] auto initialLoad = loadWeatherKitKey(fields);
  QObject::connect(save, &QPushButton::clicked, group, [fields] { [[maybe_unused]] auto saving = saveWeatherKitKey(fields); });
  QObject::connect(remove, &QPushButton::clicked, group,
                   [fields] { [[maybe_unused]] auto removing = removeWeatherKitKey(fields); });
  return group;
}

QWidget* weatherSettings(AppModel& model, QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("weatherSettings"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);

  std::vector<std::pair<int, QString>> lengths;
  for (int days = 2; days <= 5; ++days) {
    lengths.emplace_back(days, weatherText("%1 days").arg(QLocale().toString(days)));
  }
  QButtonGroup* lengthGroup = nullptr;
  auto* length = segments(
      QStringLiteral("weatherForecastDays"), lengths, model.weatherForecastDays(),
      [&model](int days) { model.setWeatherForecastDays(days); }, body, lengthGroup);
  QObject::connect(&model, &AppModel::weatherForecastDaysChanged, length, [&model, lengthGroup] {
    if (auto* button = lengthGroup->button(model.weatherForecastDays())) button->setChecked(true);
  });
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(new QLabel(weatherText("Forecast length"), body));
  lengthRow->addWidget(length, 1);
  rows->addLayout(lengthRow);

  rows->addWidget(new WeatherLocationControls(model, body));
  rows->addWidget(settingsCaption(
      weatherText("WeatherKit supplies worldwide forecasts. In Japan, Orvanta uses JMA-issued forecasts and JMA radar "
                  "instead. The optional Wind view uses a regional NOAA GFS forecast worldwide. Current Location makes "
                  "a one-time Linux request; Orvanta does not continuously track you."),
      body));
  rows->addWidget(weatherKitKeySettings(model, body));
  return body;
}

}  // namespace Orvanta
