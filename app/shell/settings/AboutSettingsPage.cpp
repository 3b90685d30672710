/*
 * Builds the pages behind the About and documentation settings: the brand card, a modal-sized
 * dialog listing each feature's data source, a grid of documentation cards, and the reading view
 * for one module's document. Small widgets at the top supply scaled labels, hover colours and
 * two-line summaries, and the pages below are put together from them. Pictures are pixmaps, which
 * keep the colour and size they were drawn with, so they are drawn again when the font, palette or
 * hover state changes. Control leaves through callbacks: a documentation card passes its module to
 * the function given to the list, and the data-sources button sets a flag in the shared settings
 * state.
 */
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/shell/settings/AboutSettingsPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/RoundedGround.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/hover/LinkButton.h"
#include "app/kit/symbols/BrandSymbol.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/shell/settings/GeneralSettingsPages.h"
#include "app/shell/settings/ModuleDocumentation.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"

namespace Orvanta {

namespace {

// Copies the current font and changes its weight, so the family and other traits carry over. The
// size goes to setRelativeTextSize() as a factor of the body text instead of a point size, which
// lets it be worked out again when the app's text size changes.
void scaleFont(QWidget& widget, double scale, QFont::Weight weight) {
  QFont font = widget.font();
  font.setWeight(weight);
  widget.setFont(font);
  setRelativeTextSize(widget, scale);
}

QLabel* scaledLabel(const QString& text, double scale, QFont::Weight weight, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  scaleFont(*label, scale, weight);
  return label;
}

// The About texts' sizes against the body text, and the secondary colour
// (fainter still for the tertiary style).
constexpr double calloutScale = 0.92;
constexpr double captionScale = 0.85;
constexpr double title3Scale = 1.15;
constexpr double title2Scale = 1.3;

// A document card's summary in the caption style: at most two lines from
// the top, the second ending in "…" when the summary needs more; text()
// keeps all of it. It asks for the height of the lines it draws.
class DocumentCardSummary final : public QLabel {
 public:
  // QLabel still holds the whole summary and supplies the width hint, while the drawing is done
  // below. Plain text keeps a "<" in a summary from being read as markup, and word wrap turns on
  // height-for-width, without which a layout would not ask heightForWidth().
  DocumentCardSummary(const QString& summary, QWidget* parent) : QLabel(summary, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setRelativeTextSize(*this, captionScale);
  }

  // Takes the margins off before breaking the text, as paintEvent() does through contentsRect(),
  // so both see the same lines. With no margins and a line spacing of 16, a summary needing one
  // line gives 16 and one needing five gives 32. An empty list of lines still counts as one, so
  // the label does not collapse.
  int heightForWidth(int width) const override {
    const QMargins margins = contentsMargins();
    const int lines = static_cast<int>(shownLines(width - margins.left() - margins.right()).size());
    return std::max(lines, 1) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
  }
  // The width is QLabel's own, but the height is worked out again for that width, since the base
  // class would count every wrapped line and leave empty space under the second.
  QSize sizeHint() const override { return {QLabel::sizeHint().width(), heightForWidth(QLabel::sizeHint().width())}; }

 protected:
  // Replaces QLabel's painting altogether, so text alignment set on this label has no effect:
  // lines start at the left and top. drawText() with a point takes the baseline, hence the ascent
  // added to the first line; each later one moves down by the line spacing that heightForWidth()
  // counted.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    // The secondary ink its card gives it.
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    int baseline = area.top() + metrics.ascent();
    for (const QString& line : shownLines(area.width())) {
      painter.drawText(area.left(), baseline, line);
      baseline += metrics.lineSpacing();
    }
  }

 private:
  static constexpr int lineLimit = 2;
  // Measuring and painting both come through here, so the height asked for and the lines drawn
  // cannot drift apart. A layout may try a width smaller than the margins, which would reach this
  // as zero or less; it is raised to 1.
  QStringList shownLines(int width) const { return lineLimitedText(text(), font(), std::max(width, 1), lineLimit); }
};

// The secondary style is a palette role, which Qt looks up at each paint, so it follows a change
// of appearance without further work. The tertiary style has no role of its own: its colour is
// computed and stored in the label's palette, and so has to be computed again when the palette
// changes.
QLabel* secondaryLabel(const QString& text, double scale, QFont::Weight weight, QWidget* parent,
                       bool tertiary = false) {
  auto* label = scaledLabel(text, scale, weight, parent);
  if (!tertiary) {
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
  }
  // Fainter than the secondary colour, taken again in the other appearance.
  followPalette(*label, [label] {
    QPalette colours = label->palette();
    QColor ink = colours.color(QPalette::PlaceholderText);
    // The ink is read from PlaceholderText and stored under WindowText, so a later run starts from
    // the unfaded colour and the factor does not pile up. An alpha of 0.5 becomes 0.3 on the first
    // run and on the tenth.
    ink.setAlphaF(ink.alphaF() * 0.6f);
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
  });
  return label;
}

// A documentation card reacts to the pointer as the desktop's plain buttons
// do: its title takes the control ink (brightest while hovered) and its
// glyphs go through the hover colour rule, so the neutral arrow brightens and
// the accent symbol keeps its colour.
class DocumentCard final : public QPushButton {
 public:
  DocumentCard(const ModuleDocumentation& document, QWidget* parent)
      : QPushButton(parent), symbolName_(document.symbol) {
    setAttribute(Qt::WA_Hover);
    auto* label = new QHBoxLayout(this);
    label->setContentsMargins(10, 10, 10, 10);
    label->setSpacing(10);
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("documentCardSymbol"));
    symbol_->setFixedWidth(24);
    label->addWidget(symbol_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = scaledLabel(document.title, calloutScale, QFont::DemiBold, this);
    title_->setObjectName(QStringLiteral("documentCardTitle"));
    texts->addWidget(title_);
    summary_ = new DocumentCardSummary(document.summary, this);
    summary_->setObjectName(QStringLiteral("documentCardSummary"));
    texts->addWidget(summary_);
    label->addLayout(texts, 1);
    arrow_ = new QLabel(this);
    arrow_->setObjectName(QStringLiteral("documentCardArrow"));
    label->addWidget(arrow_);
    // The card reads as its title; its pictures add nothing to it.
    hideFromAccessibility(*symbol_);
    hideFromAccessibility(*arrow_);
    // Runs after the three columns have been filled, as it reaches just the labels that exist by
    // now. With the labels transparent to the mouse, a press or a tooltip request over the text
    // belongs to the button beneath.
    for (auto* child : findChildren<QLabel*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ink follows the window's colours, which reach the card's parent
    // but not, under its style sheet, the card itself.
    if (parent != nullptr) parent->installEventFilter(this);
    // The symbols follow the text size with the texts beside them.
    title_->installEventFilter(this);
    summary_->installEventFilter(this);
    // This first pass draws both pictures: the remembered colours start out invalid and the
    // remembered sides at 0, so they differ from the ones worked out. It needs all four labels in
    // place.
    restyle();
  }

  // The watched widgets are told apart by address, and the base class's answer is returned, so the
  // event still goes on to the parent or label it was sent to. Qt drops the filters by itself when
  // the card is destroyed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::PaletteChange) restyle();
    if ((watched == title_ || watched == summary_) && event->type() == QEvent::FontChange) restyle();
    return QPushButton::eventFilter(watched, event);
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    QPushButton::enterEvent(event);
    setHovered(true);
  }
  void leaveEvent(QEvent* event) override {
    QPushButton::leaveEvent(event);
    setHovered(false);
  }
  // A card can be hidden with the pointer still over it, for instance when its page is switched.
  // Clearing the hover here means it does not come back with the bright ink.
  void hideEvent(QHideEvent* event) override {
    QPushButton::hideEvent(event);
    setHovered(false);
  }
  void changeEvent(QEvent* event) override {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) restyle();
  }

 private:
  // Enter, leave and hide all end here. An unchanged state returns early, so a leave followed by a
  // hide restyles the card once.
  void setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    restyle();
  }

  // Light ink on a dark window, dark ink on a light one: the window's own
  // colours, as the card's style sheet lays its ground over them.
  const QPalette& ground() const { return (parentWidget() != nullptr ? parentWidget() : this)->palette(); }
  // Half lightness is the dividing line: a window of grey 32 has a lightness of about 0.13 and
  // gets light ink, one of grey 240 has about 0.94 and gets dark ink.
  bool lightInk() const { return ground().color(QPalette::Window).lightnessF() < 0.5; }

  // Works out every colour and size from the current window palette, hover and enabled state, so
  // callers need not say what changed. The text palettes are written on each pass, while a picture
  // is rendered again just when its colour or side differs from the last one drawn.
  void restyle() {
    // Setting palettes and pixmaps on the labels sends further events; one that leads back here
    // during a pass is dropped, which keeps the method from calling itself.
    if (restyling_) return;
    restyling_ = true;
    const bool light = lightInk();
    const bool enabled = isEnabled();
    // The window's colours: the card's style sheet keeps its own palette as it was made.
    const QColor tertiary = ground().color(QPalette::PlaceholderText);
    QPalette colours = title_->palette();
    // WindowText is the role a QLabel draws its text with. The copied palette keeps the label's
    // other roles, so this changes the title's ink and nothing else.
    colours.setColor(QPalette::WindowText, controlForegroundColor(light, hovered_, enabled));
    title_->setPalette(colours);
    QPalette secondary = summary_->palette();
    secondary.setColor(QPalette::WindowText, ground().color(QPalette::PlaceholderText));
    summary_->setPalette(secondary);
    const QColor symbol = hoverForegroundColor(ground().color(QPalette::Highlight), true, hovered_, enabled, light);
    // The title-3 style over the body text the title's callout is taken
    // from (the card's own font keeps its style sheet's), and the summary's
    // caption.
    QFont titleThree = title_->font();
    // The title's font already carries the callout factor, so that is divided out first to get
    // back to the body size. With a body text of 10 points the title has 9.2; 9.2 / 0.92 is 10,
    // and 10 × 1.15 gives 11.5 points for the symbol. Changing the title's scale in the
    // constructor without changing this divisor would give the symbol the wrong size.
    titleThree.setPointSizeF(titleThree.pointSizeF() / calloutScale * title3Scale);
    const int symbolSide = settingsSymbolSide(titleThree);
    if (symbol != symbolColor_ || symbolSide != symbolSide_) {
      symbolColor_ = symbol;
      symbolSide_ = symbolSide;
      symbol_->setPixmap(symbolIcon(symbolName_, symbolColor_, symbolSide).pixmap(symbolSide, symbolSide));
      // The 24-pixel minimum lines the titles of different cards up while symbols are small; a
      // larger symbol widens its column instead of being cut. A side of 20 gives 24, a side of 30
      // gives 30.
      symbol_->setFixedWidth(std::max(24, symbolSide));
      symbol_->setProperty("tint", symbolColor_);
    }
    // The glyphs keep their tint beside the pixmap it drew.
    // The tertiary style is not a plain colour: it turns to the ink's
    // extreme under the pointer whatever its shade.
    const QColor arrow = hovered_ && enabled ? QColor(light ? Qt::white : Qt::black) : tertiary;
    // Measured from the summary's font, so the arrow has the caption's size while the symbol on
    // the left has the larger title size.
    const int arrowSide = settingsSymbolSide(summary_->font());
    if (arrow != arrowColor_ || arrowSide != arrowSide_) {
      arrowColor_ = arrow;
      arrowSide_ = arrowSide;
      arrow_->setPixmap(
          symbolIcon(QStringLiteral("arrow.up.forward.app"), arrowColor_, arrowSide).pixmap(arrowSide, arrowSide));
      arrow_->setProperty("tint", arrowColor_);
    }
    restyling_ = false;
  }

  QString symbolName_;
  QLabel* symbol_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* arrow_ = nullptr;
  // The colours and sides the two pictures were last drawn with. restyle() compares against them
  // before rendering, and each must be updated together with its pixmap, or a later change would
  // be taken for one already drawn.
  QColor symbolColor_;
  QColor arrowColor_;
  int symbolSide_ = 0;
  int arrowSide_ = 0;
  bool hovered_ = false;
  bool restyling_ = false;
};

// The card's links: a symbol and a title in the secondary colour of either
// appearance, turning to the hover ink while the pointer is over them.
class SecondaryLinkButton final : public HoverButton {
 public:
  SecondaryLinkButton(const QString& title, const QString& symbol, QWidget* parent) : HoverButton(title, parent) {
    setLeadingSymbol(symbol);
    setCursor(Qt::PointingHandCursor);
    restyle();
  }

 protected:
  void changeEvent(QEvent* event) override {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
  }
  void hoverChanged() override { restyle(); }

 private:
  // Called at construction, on a palette change and on a hover change, and sets the full state
  // each time. A disabled link keeps the secondary colour under the pointer, because the hover ink
  // needs both conditions.
  void restyle() {
    setLightInk(palette().color(QPalette::Window).lightnessF() < 0.5);
    // Under the pointer the label's own colour is the hover ink.
    if (isHovered() && isEnabled()) {
      setTitleColor(std::nullopt);
    } else {
      setTitleColor(palette().color(QPalette::PlaceholderText));
    }
  }
};

// Keeps a row's provider on the first baseline of its title at every text
// size: the smaller caption starts lower by the difference of their ascents.
class FirstBaseline final : public QObject {
 public:
  // Being a child of the provider label, the object is deleted with it, which is why the dialog
  // can create one and keep no pointer. The labels are held by reference and belong to the same
  // row. align() runs once here, so the row is right before any font change arrives.
  FirstBaseline(QLabel& title, QLabel& provider) : QObject(&provider), title_(title), provider_(provider) {
    title.installEventFilter(this);
    provider.installEventFilter(this);
    align();
  }
  // Looks on without taking the event: returning false lets the label handle its own font change
  // as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FontChange && (watched == &title_ || watched == &provider_)) align();
    return false;
  }

 private:
  void align() {
    // Both labels are aligned to the top of their row, so the gap between baselines is the
    // difference of the ascents. A title ascent of 15 and a provider ascent of 12 push the
    // provider down by 3. If the provider's is the larger, the drop is 0, as a negative margin
    // would move its text out of the label.
    const int drop = std::max(0, title_.fontMetrics().ascent() - provider_.fontMetrics().ascent());
    // The margin is written just when it differs, which spares the row a new layout pass for font
    // changes that leave the ascents alone.
    if (provider_.contentsMargins().top() != drop) provider_.setContentsMargins(0, drop, 0, 0);
  }
  QLabel& title_;
  QLabel& provider_;
};

// Puts one space between the pieces, so "A." and "B." become "A. B." and the pieces themselves
// must not end in a space. Long details are split this way to pass through settingsText() sentence
// by sentence or in small groups.
QString joined(std::initializer_list<QString> parts) {
  QStringList list(parts);
  return list.join(u' ');
}

// Read at each call from the application object, so the domain has to be set before the About card
// is built. With no domain set this is empty and aboutCard() leaves the link out.
QString productHost() { return QCoreApplication::organizationDomain(); }

}  // namespace

// Each entry gives the symbol, title, provider and detail, in that order. The details have already
// been through settingsText(), whereas title and provider are raw and pass through it in the
// dialog. The dialog shows the list in this order and looks nothing up by symbol, so two rows may
// share one. Intervals and limits in the texts are plain words, not read from the modules: a
// changed refresh time there has to be changed here as well.
QList<APIUsageRow> apiUsageRows() {
  return {
      {"cloud.sun", "Weather Forecast", "JMA in Japan · Apple Weather elsewhere",
       settingsText("Uses JMA-issued daily and official three-hourly forecasts inside Japan, and Apple Weather "
                    "(WeatherKit) hourly and daily forecasts elsewhere, requested directly from Apple’s WeatherKit "
                    "REST service with the WeatherKit key you add in Settings → Weather; without one, forecasts "
                    "outside Japan are unavailable. Forecasts refresh at most every three hours while Weather is "
                    "visible. The configured forecast-area code or coordinate and normal connection metadata are "
                    "sent to the selected provider.")},
      {"map", "Precipitation Radar", "JMA",
       settingsText("In Japan, Orvanta checks JMA nowcast metadata and tiles every five minutes. Elsewhere, hourly "
                    "precipitation is shown as a forecast timeline rather than radar imagery.")},
      {"wind", "Animated Wind Map", "NOAA/NCEP GFS",
       settingsText("When Wind is selected, Orvanta downloads only the regional 10-meter eastward and northward wind "
                    "components from NOAA’s public Global Forecast System, decodes them locally, and animates "
                    "particles above a grayscale map. Forecast fields are cached for three hours. No API key, paid "
                    "service, or Orvanta server is used. Wind is model forecast data, not an observation or "
                    "warning.")},
      {"waveform.path.ecg", "Recent Earthquakes", "JMA in Japan · USGS elsewhere",
       settingsText("Disabled by default. In Japan, Orvanta reads JMA’s official recent earthquake-information list "
                    "every five minutes. Elsewhere, it checks the worldwide USGS magnitude 2.5+ weekly feed and keeps "
                    "events whose place description matches the configured country. Records without a "
                    "country-identifying place label may be omitted. No API key or Orvanta server is used. "
                    "Information may be preliminary or revised; Orvanta is not an emergency-warning service.")},
      {"airplane", "Flight Tracker", "aviationstack · Optional",
       settingsText("Disabled by default. If enabled, Orvanta sends the configured IATA flight number directly to "
                    "aviationstack’s HTTPS real-time flights endpoint using the user’s API key. The key is stored in "
                    "the desktop keyring. Successful results are cached locally, and Manual refresh is the default "
                    "because each request consumes provider quota. Flight status and live position can be delayed, "
                    "missing, or revised; do not use this module for operational aviation decisions.")},
      {"xmark", "X Feed", "X API · Optional",
       settingsText("Disabled by default. If enabled, Orvanta sends the configured hashtag, username mention, or both "
                    "in one request directly to X’s official seven-day recent-search endpoint using your bearer "
                    "token. The token is stored in the desktop keyring. Successful results are cached locally, and "
                    "Manual refresh is the default. X API read charges, developer terms, and display requirements "
                    "apply.")},
      {"dot.radiowaves.left.and.right", "Podcast Catcher", "iTunes Search API · Publisher RSS and audio",
       settingsText("Disabled by default. Searches send the entered terms and current storefront country directly to "
                    "Apple’s public iTunes Search API. Added RSS URLs and subscriptions are stored locally. Feed "
                    "metadata, episode artwork, and episode audio are requested directly from each podcast publisher; "
                    "Orvanta does not proxy, download, or upload the audio.")},
      {"waveform", "System Audio Visualizer", "PulseAudio · Local only",
       settingsText("Disabled by default. Start listens to the sound server’s monitor of the system output and "
                    "converts transient samples into spectrum levels entirely on this computer. It never records a "
                    "file, enables the microphone, retains audio samples, or sends audio over the network.")},
      {"waveform.badge.mic", "Audio Recorder", "PulseAudio · Local only",
       settingsText("Disabled by default. When you press Record, Orvanta can save system output and a selected input "
                    "simultaneously as separate local WAV tracks. The selected input persists by its stable device "
                    "name. Files are checkpointed about once per second, and interrupted WAV headers are repaired at "
                    "the next launch. No recorded audio is uploaded or analyzed by an online service.")},
      {"magnifyingglass", "Place Search", "GeoNames · Local only",
       settingsText("Used only after you enter a place and choose Set. The search text is looked up in the GeoNames "
                    "cities table on this computer and never sent over the network. The resulting coordinates are "
                    "stored locally.")},
      {"location", "Current Location", "GeoClue",
       settingsText("Requested only when you choose Use Current Location. Orvanta asks the desktop’s location "
                    "service (GeoClue) once for a kilometer-level position and stores the coordinate locally.")},
      {"calendar", "Calendar Sync", "Evolution Data Server · Optional",
       settingsText("Disabled by default. If enabled, Orvanta reads event titles and times from the desktop’s "
                    "calendars and creates or updates its all-day entries in the selected calendar through Evolution "
                    "Data Server. Orvanta has no calendar server; online accounts, if configured, synchronize through "
                    "the desktop.")},
      {"water.waves", "Tide Predictions", "JMA in Japan · NOAA CO-OPS where available",
       settingsText("Disabled by default. When enabled, Orvanta selects a nearby official station and downloads "
                    "astronomical predictions directly from JMA or NOAA at most every six hours. No paid API, API key, "
                    "or Orvanta server is used. Unsupported regions are clearly marked unavailable.")},
      {"umbrella", "Umbrella Indicator", "Calculated by Orvanta",
       settingsText("Uses the selected provider’s maximum precipitation probability for the next 12 hours. The "
                    "indicator changes at 40%; a detailed JMA rain or thunderstorm mention for today also triggers "
                    "it. It is an Orvanta recommendation and does not call another service.")},
      {"sparkles", "AI Chat", "Orvanta AI · Optional",
       joined({settingsText(
                   "Disabled by default. When enabled, Orvanta sends the current chat, compacted summary, only the "
                   "enabled structured memories and explicitly saved User Memory.md entries relevant to the request, "
                   "the todo snapshot, requested cached app-data results, and relevant local workspace tool results "
                   "through Orvanta’s managed AI service to its AI service providers. Every request includes the "
                   "current local time. Cached weather, moon, tides, temperature, system, calendar, note, and other "
                   "module data is sent only when the model requests the relevant scope; this never refreshes an "
                   "API."),
               settingsText("Conversations are compacted automatically. Local learning can be reviewed, edited, "
                            "disabled, or fully reset in Settings. Conversation history, structured memory, User "
                            "Memory.md, and AI project files are stored locally in Orvanta’s data folder."),
               settingsText("You can explicitly configure personal keys for chat and document review."),
               settingsText("Keys are stored in the desktop keyring, and those requests go directly to the selected "
                            "provider with its billing and privacy terms."),
               settingsText("The retention, privacy and usage terms of Orvanta and its AI service providers apply to "
                            "submitted requests.")})},
      {"character.book.closed", "Vocabulary Study", "Orvanta AI · Optional",
       joined({settingsText("Disabled by default. Orvanta uses managed AI to generate one persistent card per local "
                            "calendar day and prepares the next unique card in memory."),
               settingsText("Generated-word IDs are retained locally; the full history is not sent to the provider, "
                            "and duplicate responses are rejected and retried automatically."),
               settingsText("Pronunciation uses the system’s speech synthesis on this computer.")})},
      {"waveform.circle", "Realtime Voice", "Orvanta AI or your provider · Optional",
       settingsText("Used only while you run Voice Mode. Microphone audio and the assistant’s replies stream to the "
                    "hosted voice service, or directly to OpenAI or xAI with your personal key. Audio is not saved.")},
      {"chart.bar", "Usage Reports", "Orvanta · Optional",
       settingsText("Off until you agree. When on, Orvanta sends daily counts of launches, module use and error "
                    "categories with the app version and kernel major version to Orvanta’s service. No content, file "
                    "names or identifiers of yours are included; you can preview and discard what is pending.")},
      {"square.grid.2x2", "Module Store", "Orvanta",
       settingsText("Used only when you open the Module Store. Browsing and installing modules sends your requests "
                    "to Orvanta’s service; installed modules run locally.")},
      {"link", "Connect an Assistant", "Orvanta tunnel · Optional",
       settingsText("Disabled by default. When you connect an outside assistant through the tunnel, its requests "
                    "and Orvanta’s answers pass through Orvanta’s relay; local control stays on this computer.")},
      {"gamecontroller", "Multiplayer Games", "Orvanta relay · Optional",
       settingsText("Used only while you play a multiplayer game. Moves and your chosen player name pass through "
                    "Orvanta’s relay to the other players.")},
      {"waveform", "System Audio & Now Playing", "PulseAudio · MPRIS",
       settingsText("Disabled by default. The visualizer analyzes system-output audio locally and never records, "
                    "saves, or transmits it. When available, Orvanta reads the current title, artist, artwork and "
                    "playback state through the players’ MPRIS interface on the session bus. No metadata leaves this "
                    "computer.")},
      {"map", "Map and Place Data", "World Data Bank II · GeoNames",
       settingsText("The grey maps are drawn on this computer from the World Data Bank II coastlines and lakes "
                    "(public domain); place names come from the GeoNames cities table (CC BY 4.0) on this "
                    "computer. Neither is fetched over the network.")},
      {"internaldrive", "Local-only Features", "No external API",
       settingsText("Battery temperature and history, hwmon readings, CPU, memory, disk, clock, calendar, notes, "
                    "moon calculations, session settings, and the bundled JMA forecast-area map remain on this "
                    "computer.")},
  };
}

// Fills one centred column from top to bottom. The parent owns the returned card, and the state is
// kept by reference in a click handler, so it must outlive the card.
QWidget* aboutCard(SettingsViewState& state, QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("aboutCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(16);
  column->setAlignment(Qt::AlignHCenter);
  auto* icon = new QLabel(card);
  icon->setObjectName(QStringLiteral("brandSymbol"));
  icon->setFixedSize(52, 52);
  // The name under it says it.
  hideFromAccessibility(*icon);
  // The menu's brand symbol in the secondary colour of either appearance.
  followPalette(*icon, [icon] {
    // The colour and the device pixel ratio are read when the function runs, not when it is set
    // up, so each redraw uses the current values. The side of 52 matches the label's fixed size,
    // and the ratio lets the pixmap be rendered sharply on a high-density screen.
    icon->setPixmap(brandSymbolPixmap(52, icon->palette().color(QPalette::PlaceholderText), icon->devicePixelRatioF()));
  });
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* name = secondaryLabel(QStringLiteral("ORVANTA"), 1.6, QFont::Bold, card);
  name->setAlignment(Qt::AlignCenter);
  column->addWidget(name);
  auto* tagline = secondaryLabel(settingsText("Free desktop system and thermal monitor"), 1.0, QFont::Normal, card);
  tagline->setAlignment(Qt::AlignCenter);
  tagline->setWordWrap(false);
  column->addWidget(tagline);
  auto* note = secondaryLabel(settingsText("Closed-lid mode holds the system’s lid-switch handling through logind and "
                                           "requires adequate ventilation. Never place a running laptop where its "
                                           "vents are obstructed or inside a closed bag."),
                              calloutScale, QFont::Normal, card);
  note->setAlignment(Qt::AlignCenter);
  // A wrapped label in a centred column takes its narrowest width otherwise.
  note->setFixedWidth(380);
  column->addWidget(note, 0, Qt::AlignHCenter);
  if (!productHost().isEmpty()) {
    auto* link = new SecondaryLinkButton(productHost(), QStringLiteral("globe"), card);
    scaleFont(*link, calloutScale, QFont::Medium);
    // The organization domain is a bare host name, so the scheme is added here; without it QUrl
    // would read the host as a relative path. The card is the connection's context object, which
    // ends the connection when the card goes.
    QObject::connect(link, &QAbstractButton::clicked, card,
                     [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + productHost())); });
    column->addWidget(link, 0, Qt::AlignHCenter);
  }
  auto* sources = new SecondaryLinkButton(settingsText("Data Sources & API Usage…"), QStringLiteral("network"), card);
  sources->setObjectName(QStringLiteral("dataSourcesButton"));
  // Nothing is opened here: the press just records in the shared state that the sheet is wanted.
  QObject::connect(sources, &QAbstractButton::clicked, card, [&state] { state.setShowingAPIUsage(true); });
  column->addWidget(sources, 0, Qt::AlignHCenter);
  auto* version = secondaryLabel(currentVersionText(), captionScale, QFont::Normal, card, true);
  version->setAlignment(Qt::AlignCenter);
  column->addWidget(version);
  // Without the icon font no symbol is drawn; the page says why.
  if (const QString problem = symbolFontProblem(); !problem.isEmpty()) {
    auto* missing = secondaryLabel(problem, captionScale, QFont::Normal, card, true);
    missing->setObjectName(QStringLiteral("symbolFontProblem"));
    missing->setWordWrap(true);
    missing->setAlignment(Qt::AlignCenter);
    missing->setFixedWidth(380);
    column->addWidget(missing, 0, Qt::AlignHCenter);
  }
  // Takes up the spare height below the last line, so a tall page keeps the card's contents
  // together at the top instead of spreading them out.
  column->addStretch(1);
  return card;
}

// Stacks a header, a scrolling middle and a footer. The sheet has a fixed size, so the middle
// absorbs whatever the rows and a larger text size add, while the heading and the Done button stay
// in view.
APIUsageDisclosureView::APIUsageDisclosureView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("apiUsageDisclosure"));
  setWindowTitle(settingsText("Data Sources & Network Use"));
  setFixedSize(570, 590);
  // The body text of the window it opens over, at its text size: the
  // sheet is a window of its own, which takes no font from its parent.
  setRelativeTextSize(*this, 1.0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(22, 22, 22, 22);
  headerRow->setSpacing(12);
  // The heading's title-2 size and the accent, both followed while open.
  auto* icon = new QLabel(header);
  icon->setObjectName(QStringLiteral("apiUsageSymbol"));
  setRelativeTextSize(*icon, title2Scale);
  showTextSizedSymbol(*icon, QStringLiteral("network"), {QPalette::Highlight});
  hideFromAccessibility(*icon);
  headerRow->addWidget(icon, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(scaledLabel(settingsText("Data Sources & Network Use"), title2Scale, QFont::Bold, header));
  titles->addWidget(captionLabel(settingsText("Orvanta has no advertising or cloud storage. Network access is limited "
                                              "to the enabled features below."),
                                 header));
  headerRow->addLayout(titles, 1);
  column->addWidget(header);
  column->addWidget(settingsDivider(this));

  // Made without a parent, since its place is inside the scroll area that scrollingPage() provides
  // once the rows are complete.
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(22, 22, 22, 22);
  rows->setSpacing(14);
  for (const auto& row : apiUsageRows()) {
    // A mid grey at an alpha of 28 out of 255, about 11 percent, darkens a light window slightly
    // and lightens a dark one, so one colour serves both appearances and needs no palette.
    auto* box = new RoundedGround(10, [](const QWidget&) { return QColor(128, 128, 128, 28); }, list);
    box->setObjectName(QStringLiteral("apiUsageRow"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(13);
    // 16 points at the text size of the window it opens over, in the
    // accent, drawn again when either changes while open.
    auto* symbol = new QLabel(box);
    symbol->setObjectName(QStringLiteral("apiUsageRowSymbol"));
    setScaledTextSize(*symbol, 16);
    showTextSizedSymbol(*symbol, QString::fromLatin1(row.symbol), {QPalette::Highlight});
    // The minimum and the fixed policy work together: the label takes the size of its pixmap,
    // which can grow with the text, but no less than 24 by 24, and the row does not stretch it. At
    // ordinary text sizes the texts of all rows therefore start at the same place.
    symbol->setMinimumSize(24, 24);
    symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    symbol->setAlignment(Qt::AlignCenter);
    hideFromAccessibility(*symbol);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    // The title keeps one line and its width; the provider takes what is
    // left, wrapping at the trailing edge where that is too little.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* title = scaledLabel(settingsText(row.title), 1.0, QFont::DemiBold, box);
    title->setObjectName(QStringLiteral("apiUsageRowTitle"));
    title->setWordWrap(false);
    title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    heading->addWidget(title, 0, Qt::AlignTop);
    // All the rest of the line, its text at the trailing edge: it wraps
    // only where one line has no room.
    auto* provider = secondaryLabel(settingsText(row.provider), captionScale, QFont::Medium, box);
    provider->setObjectName(QStringLiteral("apiUsageRowProvider"));
    provider->setWordWrap(true);
    provider->setAlignment(Qt::AlignRight | Qt::AlignTop);
    provider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new FirstBaseline(*title, *provider);
    heading->addWidget(provider, 1, Qt::AlignTop);
    text->addLayout(heading);
    text->addWidget(secondaryLabel(row.detail, calloutScale, QFont::Normal, box));
    line->addLayout(text, 1);
    rows->addWidget(box);
  }
  rows->addWidget(captionLabel(settingsText("Orvanta embeds no developer API keys. AI and Vocabulary Study use "
                                            "Orvanta’s managed service. X Feed uses a user-supplied X credential. "
                                            "Podcast search uses Apple’s public directory without an API key. "
                                            "Apple Weather uses your own WeatherKit key and your Apple developer "
                                            "account’s quota; regional coverage and provider terms still apply."),
                               list));
  // Two links a line: from the Large text size up, four in one row are
  // wider than the sheet.
  auto* links = new QGridLayout;
  links->setHorizontalSpacing(18);
  links->setVerticalSpacing(4);
  int placed = 0;
  for (const auto& [label, address] :
       std::initializer_list<std::pair<const char*, const char*>>{
           {"View JMA terms", "https://www.jma.go.jp/jma/en/copyright.html"},
           {"View Apple Weather sources", "https://weatherkit.apple.com/legal-attribution.html"},
           {"View NOAA services", "https://tidesandcurrents.noaa.gov/web_services_info.html"},
           {"View X developer terms", "https://developer.x.com/en/developer-terms"}}) {
    auto* link = linkButton(settingsText(label), list);
    link->setObjectName(QStringLiteral("providerLink"));
    scaleFont(*link, captionScale, QFont::Medium);
    // The lambda holds its own QString, as the loop variable is gone by the time somebody clicks.
    // The dialog is the context object, so the connection ends with it.
    connect(link, &QAbstractButton::clicked, this, [address = QString::fromLatin1(address)] {
      QDesktopServices::openUrl(QUrl(address));
    });
    // Counts through the grid in reading order: 0 and 1 go to the first line, 2 and 3 to the
    // second.
    links->addWidget(link, placed / 2, placed % 2, Qt::AlignLeft);
    ++placed;
  }
  // Column 2 holds no link. Its stretch swallows the spare width, which keeps the two link columns
  // next to each other at the left.
  links->setColumnStretch(2, 1);
  rows->addLayout(links);
  // The stretch factor gives this part the height left between header and footer; the others keep
  // their natural height.
  column->addWidget(scrollingPage(list, this), 1);
  column->addWidget(settingsDivider(this));
  auto* footer = new QDialogButtonBox(this);
  footer->setContentsMargins(16, 16, 16, 16);
  auto* done = footer->addButton(settingsText("Done"), QDialogButtonBox::AcceptRole);
  // Return closes the sheet from the keyboard. The sheet has nothing to save, so accepting it does
  // no more than close it.
  done->setDefault(true);
  connect(footer, &QDialogButtonBox::accepted, this, &QDialog::accept);
  column->addWidget(footer);
}

// Lists the documents by category, each category under its own heading with two cards a line. A
// click hands the card's module to `open`, which decides how the document is shown.
ModuleDocumentationSettingsView::ModuleDocumentationSettingsView(std::function<void(DesktopModule)> open,
                                                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("moduleDocumentationList"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(18);
  auto* header = new QVBoxLayout;
  header->setSpacing(5);
  header->addWidget(scaledLabel(settingsText("Module Documentation"), 1.4, QFont::Bold, content));
  auto* subtitle = plainLabel(
      settingsText("Technical details for every Orvanta desktop module. Each document opens in its own window."), content);
  // The secondary colour of the window's colours, in either appearance.
  subtitle->setForegroundRole(QPalette::PlaceholderText);
  setRelativeTextSize(*subtitle, calloutScale);
  header->addWidget(subtitle);
  column->addLayout(header);
  // The categories come in the order they are declared, which makes the enumeration's order the
  // page's order. A block is added for each one, whether or not any document falls into it.
  for (const auto category : declaredCases<ModuleDocumentationCategory>()) {
    auto* block = new QWidget(content);
    block->setObjectName(QStringLiteral("category.") + rawValueString(category));
    auto* blockRows = new QVBoxLayout(block);
    blockRows->setContentsMargins(0, 0, 0, 0);
    blockRows->setSpacing(9);
    // The headline style: the body text at semibold.
    blockRows->addWidget(scaledLabel(rawValueString(category), 1.0, QFont::DemiBold, block));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    int index = 0;
    // The whole list is gone through once per category, so cards within a category keep the list's
    // order.
    for (const auto& document : ModuleDocumentation::all()) {
      if (document.category != category) continue;
      auto* card = new DocumentCard(document, block);
      card->setObjectName(QStringLiteral("documentCard.") + rawValueString(document.module));
      card->setFlat(true);
      // A lower bound, not a fixed height: cards with a short summary look alike, and one with
      // larger text can still grow.
      card->setMinimumHeight(66);
      // Taller than a button where its lines need it.
      card->setSizePolicy(card->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
      card->setToolTip(settingsText("Open %1 documentation").arg(document.title));
      // Setting a background replaces the native button frame. Qt reads the alpha as 0 to 255
      // here, so grey 128 at 28 with a radius of 10 matches the rows of the data-sources sheet;
      // changing one ground means changing the other.
      card->setStyleSheet(QStringLiteral("QPushButton { background: rgba(128,128,128,28); border-radius: 10px; "
                                         "text-align: left; padding: 10px; }"));
      // Each card keeps its own copy of the callback and of the module, so neither the
      // constructor's argument nor the loop's reference has to live on. With an empty callback a
      // click does nothing, where calling it would throw.
      connect(card, &QPushButton::clicked, this, [open, module = document.module] {
        if (open) open(module);
      });
      // The index counts the cards placed in this category, not positions in the full list, so
      // skipped documents leave no holes. The third card has index 2 and goes to row 1, column 0.
      grid->addWidget(card, index / 2, index % 2);
      ++index;
    }
    // Equal stretch keeps both columns the same width across categories. A category with a single
    // card shows it at half the width, since the empty column still takes its share.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    blockRows->addLayout(grid);
    column->addWidget(block);
  }
  column->addStretch(1);
  outer->addWidget(scrollingPage(content, this));
}

// Shared by the constructor and showEvent(), so both give the same title. It takes the module as
// an argument and hides QWidget::windowTitle() by name; inside this class a call without an
// argument needs the base class spelled out.
QString ModuleDocumentationView::windowTitle(DesktopModule module) {
  return settingsText("%1 Documentation").arg(ModuleDocumentation::documentation(module).title);
}

// The constructor could title just the view itself, as its window may not exist yet. By the time
// of a show, window() gives the top-level window around it, and repeating this at each show puts
// the title back if the window was renamed in between.
void ModuleDocumentationView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The scene names its windows by the group; a document's names its module.
  window()->setWindowTitle(windowTitle(module_));
}

// Lays out the header and then each section with its bullets, leaving the tile and the dots empty.
// Their pictures depend on font and palette and come from drawSymbols(), which also serves later
// changes.
ModuleDocumentationView::ModuleDocumentationView(DesktopModule module, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("moduleDocumentation.") + rawValueString(module));
  setMinimumSize(560, 480);
  setWindowTitle(windowTitle(module));
  const auto document = ModuleDocumentation::documentation(module);
  const QColor accent = palette().color(QPalette::Highlight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  // The 56 is the two side margins of 28, so the text itself gets at most 780 pixels. Changing the
  // margins below means changing this sum, or the line length shifts.
  content->setMaximumWidth(780 + 56);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(24);
  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  symbol_ = document.symbol;
  accent_ = accent;
  auto* tile = tile_ = new QLabel(content);
  tile->setObjectName(QStringLiteral("documentSymbol"));
  tile->setFixedSize(54, 54);
  tile->setAlignment(Qt::AlignCenter);

  header->addWidget(tile, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(5);
  titles->addWidget(scaledLabel(document.title, 1.8, QFont::Bold, content));
  auto* summary = scaledLabel(document.summary, 1.15, QFont::Normal, content);
  summary->setForegroundRole(QPalette::PlaceholderText);
  titles->addWidget(summary);
  header->addLayout(titles, 1);
  column->addLayout(header);
  column->addWidget(settingsDivider(content));
  for (const auto& section : document.sections) {
    auto* block = new QVBoxLayout;
    block->setSpacing(9);
    block->addWidget(scaledLabel(section.title, 1.15, QFont::Bold, content));
    auto* body = plainLabel(section.body, content);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    block->addWidget(body);
    for (const auto& bullet : section.bullets) {
      // A small accent dot on the first line, then the bullet's words.
      auto* row = new QHBoxLayout;
      row->setSpacing(9);
      auto* words = plainLabel(bullet, content);
      auto* dot = new QLabel(content);
      dot->setObjectName(QStringLiteral("bulletDot"));
      dot->setAlignment(Qt::AlignCenter);
      // The dot is kept with its words because its height is taken from their font. Both labels
      // belong to the content widget; the list holds plain pointers and owns nothing.
      bulletDots_.emplace_back(dot, words);
      row->addWidget(dot, 0, Qt::AlignTop);
      row->addWidget(words, 1);
      block->addLayout(row);
    }
    column->addLayout(block);
  }
  column->addStretch(1);
  // The cast is unchecked, so scrollingPage() must return a QScrollArea for the next call to be
  // valid. The content stops growing at 836 pixels, and the alignment keeps it at the top left of
  // a wider window.
  auto* scroll = static_cast<QScrollArea*>(scrollingPage(content, this));
  scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  outer->addWidget(scroll);
  // Comes last because it needs the tile and the complete list of dots; a bullet added after this
  // call would have no dot until the next font or palette change.
  drawSymbols();
}

void ModuleDocumentationView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The window's text size came with its font, the appearance with its palette.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) drawSymbols();
}

// Draws everything anew without comparing, as it runs once at construction and then just on a font
// or palette change. It alters the child labels and not the view's own font or palette, so it does
// not set off changeEvent() again.
void ModuleDocumentationView::drawSymbols() {
  accent_ = palette().color(QPalette::Highlight);
  // The tile's ground is the accent at an alpha of 26 out of 255, about 10 percent. The numbers
  // are written into the style sheet, which does not follow the palette, so it is built again with
  // each new accent.
  tile_->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,26); border-radius: 13px;")
                           .arg(accent_.red())
                           .arg(accent_.green())
                           .arg(accent_.blue()));
  const double scale = appFontScale(*this);
  // The tile keeps its 54 pixels while the symbol grows inside it: a scale of 1 gives 32, a scale
  // of 1.25 gives 40.
  const int tileSide = static_cast<int>(std::lround(32 * scale));
  tile_->setPixmap(symbolIcon(symbol_, accent_, tileSide).pixmap(tileSide, tileSide));
  // At a scale of 1.25 the side is 6.25, rounded to 6. The lower bound matters for a scale below
  // 0.1, which would round to 0 and ask for an empty picture.
  const int dotSide = std::max(1, static_cast<int>(std::lround(5 * scale)));
  for (const auto& [dot, words] : bulletDots_) {
    dot->setPixmap(symbolIcon(QStringLiteral("circle.fill"), accent_, dotSide).pixmap(dotSide, dotSide));
    // The dot's label is as tall as one line of its words and centres the picture. Since the row
    // aligns it to the top, the dot sits at the middle of the first line even when the words wrap
    // onto several.
    dot->setFixedSize(dotSide, words->fontMetrics().height());
  }
}

}  // namespace Orvanta
