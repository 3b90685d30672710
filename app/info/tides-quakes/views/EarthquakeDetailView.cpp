/*
 * Shows the model's selected earthquake as a header above an offline map, or a placeholder where
 * there is no selection or no coordinates. Each change of the selection runs selectionChanged,
 * which deletes the old content and builds it anew, carrying the map's camera over when the quake
 * is the same. A change of the text size goes to styleHeader alone, which finds the header's
 * labels by object name, so those names must agree with the ones header sets.
 */
#include "app/info/tides-quakes/views/EarthquakeDetailView.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>

#include "app/info/tides-quakes/views/DesktopEarthquakeModule.h"
#include "app/info/tides-quakes/views/EarthquakeViewText.h"
#include "app/info/tides-quakes/views/OfflineMapView.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/model/AppModel.h"
#include "app/platform/text/LocalDateText.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// Plain text, because QLabel otherwise guesses the format and would interpret markup in a place
// name instead of showing it.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The abbreviated date ("Jan 2, 2027") and the short time of the user's
// locale and zone.
QString occurrenceText(KestrelwoodCore::Date at) {
  // Rounded down to whole milliseconds, before 1970 as well: 1.2345 s gives 1234, and -0.0005 s
  // gives -1.
  const auto milliseconds = static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(at) * 1000));
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::systemTimeZone());
  return formatDateTemplate(local, QTimeZone::systemTimeZone(), QStringLiteral("yMMMd")) + u' ' + shortTimeText(local);
}

}  // namespace

EarthquakeDetailView::EarthquakeDetailView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("earthquakeDetailView"));
  setMinimumSize(480, 380);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  connect(&model_, &AppModel::selectedEarthquakeEventChanged, this, &EarthquakeDetailView::selectionChanged);
  connect(&model_, &AppModel::appFontSizeChanged, this, &EarthquakeDetailView::styleHeader);
  // A selection may have been made before this view existed and sends no signal now, so the first
  // content is built directly.
  selectionChanged();
}

// The badge's and the caption's fixed sizes at the text size, now and at
// each change of it while the window is open.
void EarthquakeDetailView::styleHeader() {
  const double textScale = scale(model_.appFontSize());
  // Null while a placeholder stands in for the header, hence the test. The search covers all
  // descendants and takes a match by name, so an old header must be gone before a new one is
  // styled.
  if (auto* badge = findChild<QLabel*>(QStringLiteral("magnitudeBadge"))) {
    badge->setFont(fixedFont(22 * textScale, QFont::Bold));
  }
  // The caption style.
  if (auto* caption = findChild<QLabel*>(QStringLiteral("caption"))) {
    caption->setFont(fixedFont(10 * textScale, QFont::Normal));
  }
}

// Red from 6.0, orange from 5.0, blue below, by the unrounded value. The card's scale differs:
// orange there begins at 6.0.
QColor EarthquakeDetailView::magnitudeColor(double magnitude) {
  if (magnitude >= 6.0) return QColor(255, 59, 48);
  if (magnitude >= 5.0) return QColor(255, 149, 0);
  return QColor(0, 122, 255);
}

// Serves both empty cases, no selection and no coordinates. The stretches above and below keep the
// three parts in the middle of whatever height it is given.
QWidget* EarthquakeDetailView::placeholder(const QString& title, const QString& symbol, const QString& description) {
  // Parented to the view at first; adding it to the content's column moves it under content_, and
  // it is deleted with that.
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("placeholder"));
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  auto* icon = new QLabel(box);
  icon->setObjectName(QStringLiteral("placeholderSymbol"));
  showPaletteSymbol(*icon, symbol, {QPalette::PlaceholderText}, 32);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* heading = plainLabel(title, box);
  heading->setObjectName(QStringLiteral("placeholderTitle"));
  // The empty state's title style, a step above the window's body text.
  QFont font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  heading->setFont(font);
  column->addWidget(heading, 0, Qt::AlignHCenter);
  auto* text = plainLabel(description, box);
  text->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}

// Builds the header without the final fonts of badge and caption; styleHeader sets them once the
// header is in the view.
QWidget* EarthquakeDetailView::header(const EarthquakeEvent& event) {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("earthquakeHeader"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(14);
  auto* badge = plainLabel(magnitudeText(event.magnitude), box);
  badge->setObjectName(QStringLiteral("magnitudeBadge"));
  QPalette badgeColours = badge->palette();
  badgeColours.setColor(QPalette::WindowText, magnitudeColor(event.magnitude));
  badge->setPalette(badgeColours);
  row->addWidget(badge, 0, Qt::AlignTop);
  auto* details = new QVBoxLayout;
  details->setSpacing(4);
  // The headline style, the window's text semibold, on as many lines as a
  // long epicentre needs.
  auto* place = plainLabel(event.place, box);
  place->setObjectName(QStringLiteral("place"));
  place->setWordWrap(true);
  QFont headline;
  // The application's font with a heavier weight. Unlike the badge and the caption, it is not
  // touched by styleHeader.
  headline.setWeight(QFont::DemiBold);
  place->setFont(headline);
  details->addWidget(place);
  QStringList caption{occurrenceText(event.occurredAt)};
  // Depth and intensity join the caption only where the event has them. The intensity goes through
  // the card's own conversion, so both views write it alike.
  if (event.depthKilometers) caption << depthText(*event.depthKilometers);
  if (event.maximumIntensity) {
    caption << intensityText(DesktopEarthquakeModule::displayIntensity(*event.maximumIntensity));
  }
  auto* captionLabel = plainLabel(caption.join(QStringLiteral("    ")), box);
  captionLabel->setObjectName(QStringLiteral("caption"));
  captionLabel->setForegroundRole(QPalette::PlaceholderText);
  captionLabel->setWordWrap(true);
  details->addWidget(captionLabel);
  row->addLayout(details, 1);
  // Without an address there is no button at all, rather than a disabled one.
  if (event.detailURL) {
    auto* link = new QPushButton(earthquakeText("Official details"), box);
    showPaletteSymbol(*link, QStringLiteral("arrow.up.right.square"), {QPalette::ButtonText});
    link->setObjectName(QStringLiteral("officialDetails"));
    // A copy for the click handler, which runs long after the reference to the event has ended.
    const QUrl url = *event.detailURL;
    connect(link, &QPushButton::clicked, link, [url] { QDesktopServices::openUrl(url); });
    row->addWidget(link, 0, Qt::AlignTop);
  }
  return box;
}

void EarthquakeDetailView::selectionChanged() {
  const auto& event = model_.selectedEarthquakeEvent;
  // The same quake keeps the user's camera.
  struct Camera {
    MapRect rect;
    double heading;
    double pitch;
  };
  std::optional<Camera> camera;
  // Read before the content is deleted, because the map goes with it. It needs the same id and an
  // existing map: another quake, or one that had no coordinates before, starts with the default
  // view.
  if (event && shownID_ == event->id && map_) camera = Camera{map_->camera(), map_->heading(), map_->pitch()};
  // Deleted at once and not later: until it is gone, findChild in styleHeader could meet the old
  // badge and caption first and leave the new ones unstyled.
  delete content_;
  // The map was a child of the deleted content, so the pointer is cleared; it stays null unless a
  // new map is made below.
  map_ = nullptr;
  // Remembered for the next call's comparison. With no selection it is empty and matches no id, so
  // choosing the same quake again later starts with a fresh camera.
  shownID_ = event ? std::optional(event->id) : std::nullopt;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!event) {
    column->addWidget(placeholder(earthquakeText("No earthquake selected"), QStringLiteral("waveform.path.ecg"),
                                  earthquakeText("Select an earthquake from the desktop module.")));
  } else {
    column->addWidget(header(*event));
    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    // Both coordinates must be present. The test is for presence, not for value, so an epicentre
    // at latitude 0 still gets its map.
    if (event->latitude && event->longitude) {
      const MapCoordinate epicentre{*event->latitude, *event->longitude};
      OfflineMapMarker marker{epicentre, magnitudeText(event->magnitude), magnitudeColor(event->magnitude),
                              earthquakeText("Magnitude %1").arg(QLocale().toString(event->magnitude, 'f', 1))};
      // Starts on the region around the epicentre; a camera kept from the same quake then replaces
      // that view.
      map_ = new OfflineMapView(MapCoordinateRegion{epicentre, {3.0, 3.0}}, marker, content_);
      if (camera) {
        map_->setCamera(camera->rect);
        map_->setHeadingAndPitch(camera->heading, camera->pitch);
      }
      column->addWidget(map_, 1);
    } else {
      column->addWidget(placeholder(earthquakeText("Epicenter unavailable"), QStringLiteral("map"),
                                    earthquakeText("The source did not provide coordinates for this event.")),
                        1);
    }
  }
  layout_->addWidget(content_);
  // Last, because only now are the new badge and caption in the view for it to find; they receive
  // their sizes nowhere else.
  styleHeader();
}

}  // namespace Orvanta
