#include "app/info/weather/views/WeatherWarningsView.h"
#include "app/platform/text/LocalDateText.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

QLabel* warningLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The symbol at the block's 10-point text, so that it grows with the words.
QWidget* symbolLine(const QString& symbol, const QString& text, const QColor& colour, bool semibold, double textScale,
                    QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* icon = new QLabel(line);
  icon->setObjectName(QStringLiteral("weatherWarningSymbol"));
  const int side = scaledSymbolSide(10, textScale);
  icon->setPixmap(symbolIcon(symbol, colour, side).pixmap(side, side));
  hideFromAccessibility(*icon);
  auto* label = warningLabel(text, line);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  if (semibold) {
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
  }
  // Both at the top: a wrapped label laid out taller than its one line
  // (the wide expanded panel) would centre its text below the symbol.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(label, 1);
  return line;
}

// A whole-width link to its warning's page, pressed by pointer or keyboard
// and read as one element.
class WarningRow final : public QAbstractButton {
 public:
  WarningRow(const IssuedWeatherWarning& warning, QWidget* parent) : QAbstractButton(parent), url_(warning.url) {
    setObjectName(QStringLiteral("weatherWarningRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // As tall as its wrapped texts at the width it is given.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const QString detailText = warning.area + QStringLiteral(" · ") + warning.source;
    setAccessibleName(warning.title + QStringLiteral(", ") + detailText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = warningLabel(warning.title, this);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto* detail = warningLabel(detailText, this);
    detail->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* part : {title, detail}) {
      // The whole rectangle is the link; its texts say nothing beyond its name.
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
      hideFromAccessibility(*part);
      column->addWidget(part);
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
      // The address comes from the service's answer: only https leaves here.
      if (url_.isValid() && url_.scheme() == u"https") QDesktopServices::openUrl(url_);
    });
  }

  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  QUrl url_;
};

}  // namespace

WeatherWarningsView::WeatherWarningsView(WeatherWarningFetch fetch, std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), fetch_(std::move(fetch)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("weatherWarnings"));
  column_->setContentsMargins(0, 0, 0, 0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refresh_ = std::make_unique<KeyedRefreshLoop<WeatherWarningResult>>(
      std::move(clock), KeyedRefreshTiming{0, refreshSeconds},
      [this](QString, std::stop_token) -> QCoro::Task<WeatherWarningResult> {
        // Read before the wait: the view may go while the fetch runs.
        const auto fetch = fetch_;
        const auto [latitude, longitude] = *place_;
        auto fetching = fetch(latitude, longitude);
        co_return co_await fetching;
      },
      [this](const QString&, WeatherWarningResult result) {
        if (result) {
          show(std::move(*result), false);
        } else {
          show(report_, true);
        }
      });
  show(std::nullopt, false);
}

QString WeatherWarningsView::issuedText(const QDateTime& issuedAt) {
  return abbreviatedDateShortTimeText(issuedAt);
}

void WeatherWarningsView::setPlace(double latitude, double longitude) {
  const QString key = weatherCoordinateKey(latitude, longitude);
  if (refresh_->key() == key) return;
  place_ = {latitude, longitude};
  show(std::nullopt, false);
  refresh_->setKey(key);
}

void WeatherWarningsView::hideEvent(QHideEvent*) { refresh_->stop(); }

void WeatherWarningsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && content_) show(report_, failed_);
}

WeatherWarningsView::State WeatherWarningsView::state() const {
  if (failed_) return State::unavailable;
  if (!report_) return State::checking;
  return report_->warnings.empty() ? State::noWarnings : State::warnings;
}

QStringList WeatherWarningsView::lines() const {
  QStringList found;
  if (!content_) return found;
  for (auto* label : content_->findChildren<QLabel*>()) {
    const QString text =
        label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    if (!text.isEmpty()) found.append(text);
  }
  return found;
}

void WeatherWarningsView::show(std::optional<WeatherWarningReport> report, bool failed) {
  report_ = std::move(report);
  failed_ = failed;
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  content_->setFont(fixedFont(10 * textScale_, QFont::Normal));
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column_->addWidget(content_);
  const QColor ink = palette().color(QPalette::WindowText);
  switch (state()) {
    case State::unavailable:
      column->addWidget(symbolLine(QStringLiteral("exclamationmark.triangle"), weatherText("Warnings unavailable · retrying"),
                                   ink, false, textScale_, content_));
      break;
    case State::checking:
      column->addWidget(warningLabel(weatherText("Checking weather warnings…"), content_));
      break;
    case State::noWarnings: {
      // One paragraph in two colours, wrapping as one line of text.
      auto* line = new QLabel(content_);
      line->setObjectName(QStringLiteral("weatherNoWarnings"));
      line->setTextFormat(Qt::RichText);
      line->setWordWrap(true);
      const QString checked =
          QStringLiteral(" | ") + weatherText("Checked") + u' ' + shortTimeText(report_->checkedAt);
      line->setText(QStringLiteral("%1<span style=\"color:%2\">%3</span>")
                        .arg(weatherText("No active weather warnings or advisories").toHtmlEscaped(),
                             palette().color(QPalette::PlaceholderText).name(QColor::HexArgb),
                             checked.toHtmlEscaped()));
      line->setAccessibleName(weatherText("No active weather warnings or advisories") + checked);
      column->addWidget(line);
      break;
    }
    case State::warnings: {
      column->addWidget(symbolLine(QStringLiteral("exclamationmark.triangle.fill"), weatherText("Warnings & advisories"),
                                   QColor(255, 149, 0), true, textScale_, content_));
      for (const auto& warning : report_->warnings) column->addWidget(new WarningRow(warning, content_));
      if (report_->issuedAt) {
        column->addWidget(warningLabel(weatherText("Issued") + u' ' + issuedText(*report_->issuedAt), content_));
      }
      auto* checked = warningLabel(
          weatherText("Checked") + u' ' + shortTimeText(report_->checkedAt),
          content_);
      checked->setForegroundRole(QPalette::PlaceholderText);
      column->addWidget(checked);
      break;
    }
  }
  applyTextScale();
}

void WeatherWarningsView::setTextScale(double scale) {
  if (scale == textScale_) return;
  textScale_ = scale;
  // Built again: the symbols are pictures drawn at the text size.
  if (content_) show(report_, failed_);
}

void WeatherWarningsView::applyTextScale() {
  if (!content_) return;
  // The block's 10-point text at the text size, each label keeping its weight.
  const QFont base = fixedFont(10 * textScale_, QFont::Normal);
  content_->setFont(base);
  for (auto* label : content_->findChildren<QLabel*>()) {
    QFont font = base;
    font.setWeight(label->font().weight());
    label->setFont(font);
  }
  updateGeometry();
}

}  // namespace Orvanta
