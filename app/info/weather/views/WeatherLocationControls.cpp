/*
 * Builds the weather location form and keeps it in step with the model. Input goes one way:
 * Return, Set and Use Current Location call the model, whose returned tasks are not awaited here.
 * Results come back the other way, through three change signals that all run refresh(), which
 * reads the whole state anew instead of tracking what changed. Palette and font changes take a
 * separate path through changeEvent(), because the symbol and the caption fonts are set explicitly
 * and have to be renewed by hand.
 */
#include "app/info/weather/views/WeatherLocationControls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {


WeatherLocationControls::WeatherLocationControls(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("weatherLocationControls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  auto* currentRow = new QHBoxLayout;
  currentRow->addWidget(new QLabel(weatherText("Current location"), this), 0, Qt::AlignTop);
  current_ = new QLabel(this);
  current_->setObjectName(QStringLiteral("weatherLocationName"));
  // Plain text, so a place name containing markup is shown letter for letter rather than being
  // interpreted by the label.
  current_->setTextFormat(Qt::PlainText);
  // A long place name takes more lines rather than running past the edge.
  current_->setWordWrap(true);
  current_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  currentRow->addWidget(current_, 1);
  column->addLayout(currentRow);

  auto* searchRow = new QHBoxLayout;
  query_ = new QLineEdit(this);
  query_->setObjectName(QStringLiteral("weatherLocationQuery"));
  query_->setPlaceholderText(weatherText("City or place"));
  query_->setAccessibleName(weatherText("City or place"));
  searchRow->addWidget(query_, 1);
  set_ = new QPushButton(weatherText("Set"), this);
  set_->setObjectName(QStringLiteral("setWeatherLocation"));
  searchRow->addWidget(set_);
  column->addLayout(searchRow);

  useCurrent_ = new QPushButton(weatherText("Use Current Location"), this);
  showSymbol();
  useCurrent_->setObjectName(QStringLiteral("useCurrentWeatherLocation"));
  column->addWidget(useCurrent_, 0, Qt::AlignLeft);

  // One widget holds the spinner and its words, so refresh() shows or hides both with a single
  // call.
  progress_ = new QWidget(this);
  auto* progressRow = new QHBoxLayout(progress_);
  progressRow->setContentsMargins(0, 0, 0, 0);
  progressRow->setSpacing(7);
  auto* spinner = new QProgressBar(progress_);
  // An empty range makes the bar a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(60);
  spinner->setTextVisible(false);
  // The words beside it say what runs.
  hideFromAccessibility(*spinner);
  progressRow->addWidget(spinner);
  auto* updating = weatherSecondaryText(weatherText("Updating weather location…"), progress_);
  updating->setObjectName(QStringLiteral("weatherLocationProgress"));
  progressRow->addWidget(updating, 1);
  column->addWidget(progress_);
  feedback_ = weatherSecondaryText({}, this);
  feedback_->setObjectName(QStringLiteral("weatherLocationFeedback"));
  column->addWidget(feedback_);
  // sizeCaptions() walks this list, so it has to be filled before the first call.
  captions_ = {updating, feedback_};
  sizeCaptions();

  // Return reaches setPlace() even while Set is disabled for text that does not validate; the
  // model then gives the answer.
  connect(query_, &QLineEdit::returnPressed, this, &WeatherLocationControls::setPlace);
  connect(set_, &QPushButton::clicked, this, &WeatherLocationControls::setPlace);
  connect(query_, &QLineEdit::textChanged, this, &WeatherLocationControls::refresh);
  connect(useCurrent_, &QPushButton::clicked, this, [this] {
    // Runs on without the controls; the model reports the outcome.
    if (!model_) return;
    [[maybe_unused]] auto locating = model_->useCurrentWeatherLocation();
  });
  connect(&model, &AppModel::weatherLocationNameChanged, this, &WeatherLocationControls::refresh);
  connect(&model, &AppModel::isUpdatingWeatherLocationChanged, this, &WeatherLocationControls::refresh);
  connect(&model, &AppModel::weatherLocationFeedbackChanged, this, &WeatherLocationControls::refresh);
  // The signals only report later changes, so the first state is read here.
  refresh();
}

void WeatherLocationControls::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) showSymbol();
  if (event->type() == QEvent::FontChange) sizeCaptions();
}

// The controls' colours: they reach the button only after this change. With
// the hover look the button's label has a colour of its own.
void WeatherLocationControls::showSymbol() {
  const QPalette& colours = hoverLook_ ? useCurrent_->palette() : palette();
  // The icon is made in one fixed colour and does not follow the palette, so each colour change
  // needs a new one.
  useCurrent_->setIcon(symbolIcon(QStringLiteral("location.fill"), colours.color(QPalette::ButtonText)));
}

// The flag is set first, so that whenever the callback runs, showSymbol() already reads the
// button's own palette. Set has no symbol and needs no callback.
void WeatherLocationControls::giveButtonsHoverLook(bool lightInk) {
  hoverLook_ = true;
  giveHoverLook(*set_, lightInk);
  giveHoverLook(*useCurrent_, lightInk, [this] { showSymbol(); });
}

// The caption style against the text around the controls: the settings
// window's, which follows its text size, or the popover's.
void WeatherLocationControls::sizeCaptions() {
  const QFont caption = weatherCaptionFont(font());
  for (QLabel* label : captions_) label->setFont(caption);
}

void WeatherLocationControls::setPlace() {
  if (!model_ || model_->isUpdatingWeatherLocation()) return;
  // The model trims and checks the text and reports a refusal.
  [[maybe_unused]] auto searching = model_->searchWeatherLocation(query_->text());
}

// Also runs on each keystroke, to recheck Set. It never writes to the query field, so it cannot
// set itself off again. Once the model is gone, the last state stays on show.
void WeatherLocationControls::refresh() {
  if (!model_) return;
  const bool updating = model_->isUpdatingWeatherLocation();
  current_->setText(model_->weatherLocationName());
  query_->setEnabled(!updating);
  set_->setEnabled(!updating && validatedWeatherLocationQuery(query_->text()).has_value());
  useCurrent_->setEnabled(!updating);
  progress_->setVisible(updating);
  const auto& feedback = model_->weatherLocationFeedback();
  // An earlier outcome is hidden while an update runs, so it never stands beside the progress
  // line.
  feedback_->setVisible(!updating && feedback.has_value());
  feedback_->setText(feedback.value_or(QString()));
}

}  // namespace Orvanta
