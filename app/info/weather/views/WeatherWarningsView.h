#pragma once
// The dashboard's warnings block: checking, unavailable, none in force, or
// the list (a header, one link row per warning, the issue and check times).
// It asks when shown and when the place changes, then every 300 s on the
// continuous clock; a new place shows "Checking weather warnings…" at once,
// never the old place's list.
//
// Owner: the parent (the dashboard). Thread: main thread. Failures show as
// the unavailable state, without their text; a warning's link opens only
// over https.
#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/info/weather/WeatherWarningClient.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"

class QVBoxLayout;

namespace Orvanta {

// The warnings client's report for a coordinate (the client in the
// program, a script in tests).
using WeatherWarningFetch = std::function<QCoro::Task<WeatherWarningResult>(double latitude, double longitude)>;

class WeatherWarningsView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double refreshSeconds = 300;

  enum class State { checking, unavailable, noWarnings, warnings };

  WeatherWarningsView(WeatherWarningFetch fetch, std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

  void setPlace(double latitude, double longitude);
  // The text size's factor for the block's 10-point text; applied in place.
  void setTextScale(double scale);
  double textScale() const { return textScale_; }
  State state() const;
  // The shown lines, top to bottom, for tests and accessibility.
  QStringList lines() const;
  // An issue time as its line writes it: the abbreviated date and the short
  // time of the user's locale.
  static QString issuedText(const QDateTime& issuedAt);

 protected:
  // Nothing is asked while hidden; the next setPlace asks again.
  void hideEvent(QHideEvent* event) override;
  // A new ink (the desktop's appearance) draws the lines again in it.
  void changeEvent(QEvent* event) override;

 private:
  void show(std::optional<WeatherWarningReport> report, bool failed);
  void applyTextScale();

  WeatherWarningFetch fetch_;
  std::optional<std::pair<double, double>> place_;
  std::optional<WeatherWarningReport> report_;
  bool failed_ = false;
  double textScale_ = 1;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  std::unique_ptr<KeyedRefreshLoop<WeatherWarningResult>> refresh_;
};

}  // namespace Orvanta
