#include "app/games/arena-views/DivaderaArenaView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaCanvas.h"
#include "app/games/arena-views/DivaderaPresentation.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {
namespace {

using Arena::DivaderaFighter;
using Arena::DivaderaItemKind;

// The heads-up layer's bands: the caption and clock along the top, the
// fighters' badges along the bottom.
constexpr int hudPadding = 14, hudTopBand = 44, hudBadgeHeight = 64;
constexpr double arenaCornerRadius = 22;

// The system font at `points` layout points (as the kit counts them).
QFont heavyFont(double points, QFont::Weight weight = QFont::Black, double tracking = 0,
                FontDesign design = FontDesign::rounded) {
  return withTracking(fixedFont(points, weight, design, true), tracking);
}

// A number's text changing as the numeric-text transition draws it: the
// characters that differ (counted from the end) roll up, the old one out
// at the top and fading, the new one in from below; the others stay.
class NumericTransitions {
 public:
  static constexpr qint64 durationMs = 350;

  // The text to draw under `key` now; a new one starts its change.
  void follow(int key, const QString& text, qint64 now) {
    auto [entry, made] = shown_.try_emplace(key, Change{text, text, now - durationMs});
    if (made || entry->second.to == text) return;
    entry->second = Change{entry->second.to, text, now};
  }
  // The next text under `key` shows without a change.
  void forget(int key) { shown_.erase(key); }
  bool moving(qint64 now) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const auto& entry) { return now - entry.second.start < durationMs; });
  }
  // Draws key's text right-, left- or centre-aligned in `box` (one line).
  void draw(QPainter& p, const QRect& box, Qt::Alignment alignment, int key, qint64 now) const {
    const auto found = shown_.find(key);
    if (found == shown_.end()) return;
    const Change& change = found->second;
    const double t = std::clamp(double(now - change.start) / durationMs, 0.0, 1.0);
    if (t >= 1 || change.from == change.to) {
      p.drawText(box, alignment | Qt::AlignVCenter, change.to);
      return;
    }
    const double eased = 1 - (1 - t) * (1 - t);
    const QFontMetricsF metrics(p.font());
    const double rise = metrics.height() * 0.6;
    const auto layout = [&](const QString& text) {
      const double width = metrics.horizontalAdvance(text);
      double x = alignment & Qt::AlignRight ? box.right() + 1 - width
                 : alignment & Qt::AlignHCenter ? box.left() + (box.width() - width) / 2
                                                : box.left();
      std::vector<double> at;
      for (const QChar c : text) {
        at.push_back(x);
        x += metrics.horizontalAdvance(c);
      }
      return at;
    };
    const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    const auto from = layout(change.from), to = layout(change.to);
    const qsizetype n = std::max(change.from.size(), change.to.size());
    const double opacity = p.opacity();
    for (qsizetype k = 1; k <= n; ++k) {
      const qsizetype i = change.from.size() - k, j = change.to.size() - k;
      const bool same = i >= 0 && j >= 0 && change.from.at(i) == change.to.at(j);
      if (same) {
        p.drawText(QPointF(to[std::size_t(j)], baseline), QString(change.to.at(j)));
        continue;
      }
      if (i >= 0) {
        p.setOpacity(opacity * (1 - eased));
        p.drawText(QPointF(from[std::size_t(i)], baseline - rise * eased), QString(change.from.at(i)));
      }
      if (j >= 0) {
        p.setOpacity(opacity * eased);
        p.drawText(QPointF(to[std::size_t(j)], baseline + rise * (1 - eased)), QString(change.to.at(j)));
      }
      p.setOpacity(opacity);
    }
  }

 private:
  struct Change {
    QString from, to;
    qint64 start = 0;
  };
  std::map<int, Change> shown_;
};

// A soft shadow: three box blurs of the alpha of `image` (premultiplied),
// about a Gaussian of the given radius.
void blurAlpha(QImage& image, int radius) {
  const int w = image.width(), h = image.height();
  std::vector<int> line(std::size_t(std::max(w, h)));
  const auto pass = [&](bool across) {
    const int length = across ? w : h, lines = across ? h : w;
    const int box = std::max(1, radius / 2);
    for (int l = 0; l < lines; ++l) {
      const auto pixel = [&](int k) -> QRgb& {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(across ? l : k));
        return row[across ? k : l];
      };
      for (int k = 0; k < length; ++k) line[std::size_t(k)] = qAlpha(pixel(k));
      int sum = 0;
      for (int k = -box; k <= box; ++k) sum += line[std::size_t(std::clamp(k, 0, length - 1))];
      for (int k = 0; k < length; ++k) {
        pixel(k) = qRgba(0, 0, 0, sum / (2 * box + 1));
        sum += line[std::size_t(std::clamp(k + box + 1, 0, length - 1))] -
               line[std::size_t(std::clamp(k - box, 0, length - 1))];
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

// The stage caption, clock, badges and countdown, painted from the session
// at each new revision; clicks pass through to the canvas.
class DivaderaHud final : public QWidget {
 public:
  explicit DivaderaHud(DivaderaSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("divaderaHud"));
    clock_.start();
    // Frames of a number's change, also while the match stands still.
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
      if (!numbers_.moving(clock_.elapsed())) frames_.stop();
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& engine = session_.engine();
    // The arena's frame: everything inside its rounded shape, a faint white line along it.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), arenaCornerRadius, arenaCornerRadius);
    p.setClipPath(frame);
    // Top bar on a fading shade.
    QLinearGradient shade(0, 0, 0, 56);
    shade.setColorAt(0, QColor(0, 0, 0, 102));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), 56), shade);
    p.setPen(Qt::white);
    p.setFont(heavyFont(11, QFont::Bold, 1));
    const QRect top(hudPadding, hudPadding, width() - 2 * hudPadding, 24);
    p.drawPixmap(top.left(), top.top() + 4, symbolIcon(QStringLiteral("sparkle"), Qt::white, 16).pixmap(14, 14));
    p.drawText(top.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, stageCaption(session_.stage()));
    p.setFont(heavyFont(18, QFont::Bold, 0, FontDesign::monospaced));
    p.drawText(top, Qt::AlignRight | Qt::AlignVCenter, matchClockText(engine.remaining));

    // One badge per fighter along the bottom.
    const int count = static_cast<int>(engine.fighters.size());
    if (count > 0) {
      const int spacing = 10, padding = hudPadding;
      const int badgeWidth = std::min(260, (width() - 2 * padding - spacing * (count - 1)) / count);
      const int badgeHeight = hudBadgeHeight;
      const int totalWidth = badgeWidth * count + spacing * (count - 1);
      int x = (width() - totalWidth) / 2;
      const int y = height() - padding - badgeHeight;
      for (int i = 0; i < count; ++i, x += badgeWidth + spacing) badge(p, QRect(x, y, badgeWidth, badgeHeight), engine.fighters[std::size_t(i)], i);
    }

    if (session_.running() && engine.countdown > 0) {
      numbers_.follow(countdownKey, QString::number(countdownNumber(engine.countdown)), clock_.elapsed());
      p.setOpacity(1);
      countdown(p);
    } else {
      // The next countdown starts at its own number.
      numbers_.forget(countdownKey);
    }
    if (numbers_.moving(clock_.elapsed()) && !frames_.isActive()) frames_.start();
    p.setClipping(false);
    QPainterPath line;
    line.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), arenaCornerRadius - 0.5, arenaCornerRadius - 0.5);
    p.setPen(QPen(QColor(255, 255, 255, 31), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
  }

 private:
  void badge(QPainter& p, const QRect& box, const DivaderaFighter& f, int index) {
    const QColor slot = slotColor(index);
    p.setOpacity(f.stocks < 1 ? 0.45 : 1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, QColor::fromRgbF(0.04f, 0.07f, 0.13f, 0.86f));
    const QRect inner = box.adjusted(12, 12, -12, -12);
    p.drawPixmap(inner.left(), inner.top() + 6, symbolIcon(heroSymbol(f.hero), slot, 28).pixmap(24, 24));
    const int textLeft = inner.left() + 34;
    const QString damage = damageText(f);
    numbers_.follow(index, damage, clock_.elapsed());
    const QFont damageFont = heavyFont(28);
    const int damageWidth = QFontMetrics(damageFont).horizontalAdvance(damage);
    // The name and role tag end before the damage figure (and its item), eliding.
    const int wordsRight = inner.right() - damageWidth - (f.item ? 26 : 8);
    p.setPen(Qt::white);
    p.setFont(heavyFont(10, QFont::Black, 1));
    const QString name = QFontMetrics(p.font()).elidedText(heroName(f.hero).toUpper(), Qt::ElideRight,
                                                           std::max(0, wordsRight - textLeft));
    p.drawText(QPoint(textLeft, inner.top() + 14), name);
    const int tagLeft = textLeft + QFontMetrics(p.font()).horizontalAdvance(name) + 5;
    p.setPen(slot);
    p.setFont(heavyFont(8, QFont::Bold));
    const QString tag = QFontMetrics(p.font()).elidedText(roleTag(session_.mode(), session_.localFighterIndex(), index),
                                                          Qt::ElideRight, std::max(0, wordsRight - tagLeft));
    p.drawText(QPoint(tagLeft, inner.top() + 14), tag);
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < 3; ++dot) {
      QColor fill = slot;
      if (dot >= f.stocks) fill.setAlphaF(0.15f);
      p.setBrush(fill);
      p.drawEllipse(QRectF(textLeft + dot * 9, inner.top() + 22, 5, 5));
    }
    p.setPen(damageColor(f));
    p.setFont(damageFont);
    numbers_.draw(p, inner, Qt::AlignRight, index, clock_.elapsed());
    if (f.item) {
      const QString symbol = *f.item == DivaderaItemKind::hammer ? QStringLiteral("hammer.fill") : QStringLiteral("star.fill");
      p.drawPixmap(inner.right() - damageWidth - 22, inner.center().y() - 7,
                   symbolIcon(symbol, divaderaAccent(), 16).pixmap(14, 14));
    }
    // The shield bar along the bottom edge.
    QColor bar = slot;
    bar.setAlphaF(0.7f);
    const double shield = f.shield > 0 ? std::min(f.shield, 100.0) : 0.0;
    const double stripWidth = box.width() - 20;
    const double length = stripWidth * shield / 100;
    p.setBrush(bar);
    p.drawRoundedRect(QRectF(box.left() + 10 + (stripWidth - length) / 2, box.bottom() - 2, length, 2), 1, 1);
    p.setOpacity(1);
  }

  // "GET READY" over the number, a stack of spacing 4 in the arena's middle,
  // on a shadow of black at 30 %, radius 12, no offset.
  void countdown(QPainter& p) {
    const QFont ready = heavyFont(10, QFont::Bold, 6, FontDesign::standard);
    const QFont number = heavyFont(100);
    const int readyHeight = QFontMetrics(ready).height(), numberHeight = QFontMetrics(number).height();
    const int top = (height() - (readyHeight + 4 + numberHeight)) / 2;
    const QRect readyBox(0, top, width(), readyHeight), numberBox(0, top + readyHeight + 4, width(), numberHeight);
    const auto words = [&](QPainter& on, const QColor& accent, const QColor& white) {
      on.setPen(accent);
      on.setFont(ready);
      on.drawText(readyBox, Qt::AlignCenter, QStringLiteral("GET READY"));
      on.setPen(white);
      on.setFont(number);
      numbers_.draw(on, numberBox, Qt::AlignHCenter, countdownKey, clock_.elapsed());
    };
    constexpr int radius = 12;
    const QRect area = readyBox.united(numberBox).adjusted(0, -2 * radius, 0, 2 * radius);
    QImage shadow(area.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
      QPainter on(&shadow);
      on.setRenderHint(QPainter::Antialiasing);
      on.translate(-area.topLeft());
      words(on, Qt::black, Qt::black);
    }
    blurAlpha(shadow, radius);
    const double opacity = p.opacity();
    p.setOpacity(opacity * 0.3);
    p.drawImage(area.topLeft(), shadow);
    p.setOpacity(opacity);
    words(p, divaderaAccent(), Qt::white);
  }

  static constexpr int countdownKey = -1;
  DivaderaSession& session_;
  NumericTransitions numbers_;
  QElapsedTimer clock_;
  QTimer frames_;
};

const QString breatherSubtitle = QStringLiteral("Launch rivals beyond the arena. Keep your last stock.");

}  // namespace

DivaderaMatchPanel::DivaderaMatchPanel(DivaderaSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("divaderaMatchPanel"));
  setAttribute(Qt::WA_TranslucentBackground);
  icon_ = new QLabel(this);
  // The panel's symbol, beside the title that says it.
  hideFromAccessibility(*icon_);
  title_ = new QLabel(this);
  subtitle_ = new QLabel(this);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("divaderaPrimaryButton"));
  // The panel's prominent button is drawn in its own colours.
  markFaceOfItsOwn(*button_);
  for (auto* label : {icon_, title_, subtitle_}) label->setTextFormat(Qt::PlainText);
  // The icon stands 4 points further from the title than the column's spacing.
  icon_->setContentsMargins(0, 0, 0, 4);
  // The plate's words follow the window's text size; their white stays on
  // the plate in either appearance.
  title_->setFont(heavyFont(22, QFont::Black, 1));
  setScaledTextSize(*title_, 22);
  subtitle_->setFont(fixedFont(divaderaCalloutPoints, QFont::Normal));
  setScaledTextSize(*subtitle_, divaderaCalloutPoints);
  setInkColour(*title_, Qt::white);
  setInkColour(*subtitle_, QColor(255, 255, 255, 204));
  // Its own style sheet keeps the plate's font from reaching it: the body
  // text of the window instead.
  setRelativeTextSize(*button_, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(30, 30, 30, 30);
  column->setSpacing(10);
  for (auto* label : {icon_, title_, subtitle_}) {
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
  }
  column->addWidget(button_, 0, Qt::AlignHCenter);
  // The plate floats over the stage: black at 30 %, 22 points of blur, 12 down.
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 77));
  shadow->setBlurRadius(22);
  shadow->setOffset(0, 12);
  setGraphicsEffect(shadow);
  connect(button_, &QPushButton::clicked, this, &DivaderaMatchPanel::press);
  button_->installEventFilter(this);
  refresh();
}

QString DivaderaMatchPanel::titleText() const {
  const auto& engine = session_.engine();
  if (engine.finished) return session_.notice();
  return engine.elapsed > 0 ? QStringLiteral("TAKE A BREATHER") : QStringLiteral("THE SKY IS YOUR ARENA");
}

QString DivaderaMatchPanel::buttonText() const {
  const auto& engine = session_.engine();
  if (session_.isGuest()) return session_.ready() ? QStringLiteral("Ready · waiting for host") : QStringLiteral("Ready");
  if (engine.finished) return QStringLiteral("Rematch");
  return engine.elapsed > 0 ? QStringLiteral("Resume battle") : QStringLiteral("Start battle");
}

bool DivaderaMatchPanel::buttonEnabled() const {
  return session_.isGuest() ? session_.team().isConnected() : session_.canPlay();
}

void DivaderaMatchPanel::press() {
  if (session_.isGuest()) {
    session_.toggleReady();
  } else {
    if (session_.engine().finished) session_.newMatch();
    session_.start();
  }
  refresh();
}

void DivaderaMatchPanel::refresh() {
  const auto& engine = session_.engine();
  const QString symbol = engine.finished      ? QStringLiteral("crown.fill")
                         : engine.elapsed > 0 ? QStringLiteral("pause.circle")
                                              : QStringLiteral("sparkle");
  // The 30-point light symbol, sized with the title beside it.
  const int side = scaledSymbolSide(30, appFontScale(*this));
  icon_->setPixmap(symbolIcon(symbol, divaderaAccent(), side, QFont::Light).pixmap(side, side));
  title_->setText(titleText());
  subtitle_->setText(engine.finished ? QStringLiteral("One more round? Pick a stage and rematch.") : breatherSubtitle);
  button_->setText(buttonText());
  button_->setEnabled(buttonEnabled());
  styleButton();
  adjustSize();
}

void DivaderaMatchPanel::styleButton() {
  if (session_.isGuest()) {
    capsuleRadius_ = -1;
    button_->setStyleSheet({});
    tintProminent(button_, std::nullopt);
    return;
  }
  // A capsule at whatever height the text size gives the button.
  const int radius = button_->height() / 2;
  if (radius == capsuleRadius_) return;
  capsuleRadius_ = radius;
  button_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,201,133); color: black; border-radius: %1px;"
                                        " padding: 9px 18px; }"
                                        "QPushButton:disabled { background: rgba(255,201,133,90); color: rgba(0,0,0,120); }")
                             .arg(radius));
}

bool DivaderaMatchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == button_ && event->type() == QEvent::Resize) styleButton();
  return QWidget::eventFilter(watched, event);
}

void DivaderaMatchPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The symbol takes the new text size with the words.
  if (event->type() == QEvent::FontChange) refresh();
}

void DivaderaMatchPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  QLinearGradient fill(rect().topLeft(), rect().bottomRight());
  fill.setColorAt(0, QColor::fromRgbF(0.07f, 0.10f, 0.19f, 0.95f));
  fill.setColorAt(1, QColor::fromRgbF(0.035f, 0.055f, 0.10f, 0.96f));
  p.fillPath(shape, fill);
  QColor border = divaderaAccent();
  border.setAlphaF(0.25f);
  p.setPen(QPen(border, 1));
  p.drawPath(shape);
}

DivaderaArenaView::DivaderaArenaView(DivaderaSession& session, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("divaderaArena"));
  setMinimumHeight(minimumArenaHeight);
  canvas_ = new DivaderaCanvas(session, std::move(clock), std::move(environment), true, this);
  hud_ = new DivaderaHud(session, this);
  panel_ = new DivaderaMatchPanel(session, this);
  // A new text size re-lays the plate's words: it stays centred at its new size.
  panel_->installEventFilter(this);
  for (auto signal : {&DivaderaSession::revisionChanged, &DivaderaSession::runningChanged,
                      &DivaderaSession::noticeChanged, &DivaderaSession::readyChanged,
                      &DivaderaSession::peerReadyChanged, &DivaderaSession::stageChanged,
                      &DivaderaSession::modeChanged, &DivaderaSession::teamChanged})
    connect(&session, signal, this, &DivaderaArenaView::follow);
  follow();
}

DivaderaArenaView::~DivaderaArenaView() {
  // The canvas stops a running match as it goes, after this view's own part is gone.
  disconnect(&session_, nullptr, this, nullptr);
}

void DivaderaArenaView::follow() {
  hud_->update();
  panel_->setVisible(!session_.running());
  if (panel_->isVisible()) {
    panel_->refresh();
    layoutLayers();
  }
}

QSize DivaderaArenaView::minimumSizeHint() const {
  const QSize menu = panel_->minimumSizeHint().expandedTo(QSize(360, 0));
  return {menu.width() + 2 * hudPadding,
          std::max(minimumArenaHeight, hudTopBand + menu.height() + hudBadgeHeight + hudPadding)};
}

QRect DivaderaArenaView::menuArea() const {
  return rect().adjusted(hudPadding, hudTopBand, -hudPadding, -(hudBadgeHeight + hudPadding));
}

void DivaderaArenaView::layoutLayers() {
  // The stage lies under the whole arena, the badges over it: a click on a
  // badge reaches the canvas and gives it the keys.
  canvas_->setGeometry(rect());
  canvas_->setCornerRadius(arenaCornerRadius, 0);
  hud_->setGeometry(rect());
  const QRect area = menuArea();
  const QSize size = panel_->sizeHint().expandedTo(QSize(360, 0));
  panel_->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2 + 1, area.center().y() - size.height() / 2 + 1), size));
  hud_->raise();
  panel_->raise();
}

bool DivaderaArenaView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::LayoutRequest) layoutLayers();
  return QWidget::eventFilter(watched, event);
}

void DivaderaArenaView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

}  // namespace Orvanta
