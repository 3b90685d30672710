/*
 * Builds the calculator card: a right-aligned expression line over a number line, and a keypad
 * made from one table of key descriptions. A mouse click and a keyboard key take the same path,
 * because keyPressEvent turns the key into a label, finds the button with that text and clicks it.
 * The button's handler passes its operation to the model, and calculatorChanged then brings the
 * new state back through refresh. Colours, fonts and heights take a second path through
 * applyAppearance, which ends in refresh as well. The labels in the table and those in
 * keyPressEvent must therefore stay identical.
 */
#include "app/system/DesktopCalculatorModule.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/model/AppModel.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

// The card lays its title row over the top of the view.
constexpr int cardTitleInset = 28;
constexpr int sideMargin = 14;

// Decides only a key's colours, font size and weight. The decimal point counts as a digit here for
// that reason, though its action differs.
enum class KeyKind { digit, function, operation, equals };

// One key of the table: what it shows, what it is called for accessibility, what it does to the
// state and where it sits, with rows and columns counted from 0.
struct KeySpec {
  QString label;
  KeyKind kind;
  QString accessibilityLabel;
  std::function<void(CalculatorState&)> action;
  int row;
  int column;
  // Only "0" spans two columns, 0 and 1, which is why the decimal point starts at column 2.
  int columnSpan = 1;
};

// Writes a colour in style sheet form with the alpha as a fraction, so opaque white becomes
// "rgba(255,255,255,1)".
QString rgba(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

}  // namespace

// Returns the unrounded height. At a scale of 1.18 this is 297.36, which applyAppearance rounds up
// to 298.
double calculatorModuleHeight(double fontScale) { return 252 * fontScale; }

// The labels and keys must exist before applyAppearance runs at the end, since it styles them all
// and fills in the first text.
DesktopCalculatorModule::DesktopCalculatorModule(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moduleView.calculator"));
  setAccessibleName(tr("Calculator"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(sideMargin, cardTitleInset, sideMargin, 2);
  layout->setSpacing(7);

  displayBlock_ = new QWidget(this);
  displayBlock_->setAccessibleName(tr("Calculator display"));
  auto* block = new QVBoxLayout(displayBlock_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(1);
  expression_ = new QLabel(displayBlock_);
  expression_->setTextFormat(Qt::PlainText);
  expression_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  expression_->setObjectName(QStringLiteral("calculatorExpression"));
  display_ = new FittingLabel(displayBlock_);
  display_->setObjectName(QStringLiteral("calculatorDisplay"));
  display_->setMinimumScale(0.48);
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  block->addWidget(expression_);
  block->addWidget(display_);
  // The block reads as one element, its value the number line.
  hideFromAccessibility(*expression_);
  hideFromAccessibility(*display_);
  layout->addWidget(displayBlock_);

  using Op = CalculatorOperation;
  // Both helpers return closures that hold their argument by value, because the buttons use them
  // long after the constructor has returned.
  const auto digit = [](int d) { return [d](CalculatorState& s) { s.inputDigit(d); }; };
  const auto operation = [](Op op) { return [op](CalculatorState& s) { s.applyOperation(op); }; };
  std::vector<KeySpec> specs{
      {QStringLiteral("AC"), KeyKind::function, tr("AC"), [](CalculatorState& s) { s.clearAll(); }, 0, 0},
      {QStringLiteral("\u00B1"), KeyKind::function, tr("Change sign"), [](CalculatorState& s) { s.toggleSign(); }, 0, 1},
      {QStringLiteral("%"), KeyKind::function, tr("%"), [](CalculatorState& s) { s.applyPercent(); }, 0, 2},
      {symbol(Op::divide), KeyKind::operation, title(Op::divide), operation(Op::divide), 0, 3},
      {QStringLiteral("7"), KeyKind::digit, QStringLiteral("7"), digit(7), 1, 0},
      {QStringLiteral("8"), KeyKind::digit, QStringLiteral("8"), digit(8), 1, 1},
      {QStringLiteral("9"), KeyKind::digit, QStringLiteral("9"), digit(9), 1, 2},
      {symbol(Op::multiply), KeyKind::operation, title(Op::multiply), operation(Op::multiply), 1, 3},
      {QStringLiteral("4"), KeyKind::digit, QStringLiteral("4"), digit(4), 2, 0},
      {QStringLiteral("5"), KeyKind::digit, QStringLiteral("5"), digit(5), 2, 1},
      {QStringLiteral("6"), KeyKind::digit, QStringLiteral("6"), digit(6), 2, 2},
      {symbol(Op::subtract), KeyKind::operation, title(Op::subtract), operation(Op::subtract), 2, 3},
      {QStringLiteral("1"), KeyKind::digit, QStringLiteral("1"), digit(1), 3, 0},
      {QStringLiteral("2"), KeyKind::digit, QStringLiteral("2"), digit(2), 3, 1},
      {QStringLiteral("3"), KeyKind::digit, QStringLiteral("3"), digit(3), 3, 2},
      {symbol(Op::add), KeyKind::operation, title(Op::add), operation(Op::add), 3, 3},
      {QStringLiteral("0"), KeyKind::digit, QStringLiteral("0"), digit(0), 4, 0, 2},
      {QStringLiteral("."), KeyKind::digit, tr("Decimal point"), [](CalculatorState& s) { s.inputDecimalPoint(); }, 4, 2},
      {QStringLiteral("="), KeyKind::equals, tr("Equals"), [](CalculatorState& s) { s.evaluate(); }, 4, 3},
  };
  auto* keypad = new QGridLayout;
  keypad->setSpacing(6);
  for (int column = 0; column < 4; ++column) keypad->setColumnStretch(column, 1);
  for (auto& spec : specs) {
    auto* button = new QPushButton(spec.label, this);
    button->setObjectName(QStringLiteral("calculatorKey"));
    button->setAccessibleName(spec.accessibilityLabel);
    // The buttons refuse focus so that it stays on the module, where keyPressEvent receives the
    // typing.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The table is gone once the constructor ends, so the kind is kept on the button for
    // applyAppearance to read back.
    button->setProperty("keyKind", static_cast<int>(spec.kind));
    // The action is copied into the handler; a reference to the local table entry would dangle
    // after the constructor.
    connect(button, &QPushButton::clicked, this, [this, action = spec.action] {
      setFocus(Qt::MouseFocusReason);
      model_.modifyCalculator(action);
    });
    keypad->addWidget(button, spec.row, spec.column, 1, spec.columnSpan);
    keys_.push_back(button);
  }
  layout->addLayout(keypad);
  // Spare height in a taller card collects below the keypad instead of spreading the rows apart.
  layout->addStretch(1);

  connect(&model, &AppModel::calculatorChanged, this, &DesktopCalculatorModule::refresh);
  // One loop can connect all three because the signals share a single member pointer type.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged,
                      &AppModel::tessarineThemeColorChanged}) {
    connect(&model, signal, this, &DesktopCalculatorModule::applyAppearance);
  }
  applyAppearance();
}

// Compares the whole text, case included, so "ac" finds nothing. The null result makes
// keyPressEvent hand the key on.
QPushButton* DesktopCalculatorModule::key(const QString& label) const {
  for (auto* button : keys_) {
    if (button->text() == label) return button;
  }
  return nullptr;
}

void DesktopCalculatorModule::keyPressEvent(QKeyEvent* event) {
  // Shift is left out of this test because "+", "*" and "%" need it on many keyboard layouts.
  // Shortcuts with Ctrl, Alt or Meta go on to the base class.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  QString label;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal: label = QStringLiteral("="); break;
    case Qt::Key_Escape:
    case Qt::Key_Clear: label = QStringLiteral("AC"); break;
    case Qt::Key_Backspace:
      // Backspace has no button on the keypad, so it changes the model directly instead of going
      // through a label.
      model_.modifyCalculator([](CalculatorState& state) { state.deleteLastCharacter(); });
      event->accept();
      return;
    case Qt::Key_Plus: label = symbol(CalculatorOperation::add); break;
    case Qt::Key_Minus: label = symbol(CalculatorOperation::subtract); break;
    case Qt::Key_Asterisk: label = symbol(CalculatorOperation::multiply); break;
    case Qt::Key_Slash: label = symbol(CalculatorOperation::divide); break;
    case Qt::Key_Percent: label = QStringLiteral("%"); break;
    case Qt::Key_Period:
    // A comma also enters the decimal point, for keyboards whose decimal key types one.
    case Qt::Key_Comma: label = QStringLiteral("."); break;
    default:
      // Qt's codes for the digit keys equal their character codes, so Key_7 turns directly into
      // "7".
      if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) label = QString(QChar(event->key()));
      break;
  }
  // An empty label means the key has no meaning here; it falls through to the base class, which
  // leaves the event to the parent.
  if (auto* button = label.isEmpty() ? nullptr : key(label)) {
    button->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DesktopCalculatorModule::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

// The layout decides the width, while the height is the scaled one that applyAppearance last
// stored.
QSize DesktopCalculatorModule::sizeHint() const { return {QWidget::sizeHint().width(), moduleHeight_}; }

QString DesktopCalculatorModule::shownExpression() const { return expression_->text(); }
QString DesktopCalculatorModule::shownDisplay() const { return display_->text(); }

// Runs once at construction and again whenever the dark appearance, text size or theme colour
// changes.
void DesktopCalculatorModule::applyAppearance() {
  const AppFontSize fontSize = model_.appFontSize();
  const double fontScale = scale(fontSize);
  moduleHeight_ = static_cast<int>(std::ceil(calculatorModuleHeight(fontScale)));
  setMinimumHeight(moduleHeight_);
  // The size hint has just changed, and the parent layout would go on using the old one without
  // this call.
  updateGeometry();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  const auto& theme = model_.tessarineThemeColor();
  const QColor themeColor = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                             static_cast<float>(theme.blue));

  expression_->setFont(appScaledFont(8, QFont::Medium, fontSize));
  QPalette colours = expression_->palette();
  colours.setColor(QPalette::WindowText, withOpacity(ink, 0.42));
  expression_->setPalette(colours);

  QFont number;
  // Rounded to nearest while the label's height below is rounded up: at 1.18 the font is 35 pixels
  // and the label 36, so the line is never lower than the font size.
  number.setPixelSize(static_cast<int>(std::lround(30 * fontScale)));
  number.setWeight(QFont::Light);
  display_->setTextFont(number);
  display_->setColor(withOpacity(ink, 0.9));
  display_->setFixedHeight(static_cast<int>(std::ceil(30 * fontScale)));

  // At scale 1 the five rows take 150 pixels and the four gaps between them 24, which is 174 of
  // the module's 252.
  const int keyHeight = static_cast<int>(std::lround(30 * fontScale));
  for (auto* button : keys_) {
    const auto kind = static_cast<KeyKind>(button->property("keyKind").toInt());
    QColor text;
    QColor fill;
    switch (kind) {
      case KeyKind::digit: text = withOpacity(ink, 0.82); fill = withOpacity(ink, 0.045); break;
      case KeyKind::function: text = withOpacity(ink, 0.62); fill = withOpacity(ink, 0.075); break;
      case KeyKind::operation: text = themeColor; fill = withOpacity(themeColor, 0.09); break;
      case KeyKind::equals: text = themeColor; fill = withOpacity(themeColor, 0.16); break;
    }
    const bool functionKey = kind == KeyKind::function;
    button->setFont(appScaledFont(functionKey ? 10 : 12, kind == KeyKind::digit ? QFont::Medium : QFont::DemiBold,
                                  fontSize));
    button->setFixedHeight(keyHeight);
    // The colours are written into the sheet as text, so it has to be built anew for each key on
    // every change of appearance.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(rgba(text), rgba(fill), rgba(withOpacity(fill, 2.0))));
  }
  refresh();
}

// Copies the state into the labels and changes nothing in the model, so it can run at any time and
// any number of times.
void DesktopCalculatorModule::refresh() {
  const CalculatorState& state = model_.calculator();
  // A blank line keeps its height.
  expression_->setText(state.expression.isEmpty() ? QStringLiteral(" ") : state.expression);
  display_->setText(state.display);
  setAccessibleValue(*displayBlock_, state.display);
}

}  // namespace Orvanta
