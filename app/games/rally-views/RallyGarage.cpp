// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include "app/games/rally-views/RallyGarage.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyAssembly.h"
#include "app/games/rally-views/RallyChassis.h"
#include "app/games/rally-views/RallyGarageControls.h"
#include "app/games/rally-views/RallyGaragePreview.h"
#include "app/games/rally-views/RallyPartsLocker.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// Picks out the fields whose change sends a setup through fitWheelbase(). Edits to other fields
// leave the wheelbase as it was written.
bool sameFit(const Rally::RallySetup& a, const Rally::RallySetup& b) {
  return a.axles == b.axles && a.wheelRadius == b.wheelRadius && a.wheelbase == b.wheelbase;
}

}  // namespace

// Leaves 100 pixels of the screen's usable height free, within limits: 1080 gives 800, 768 gives
// 668, and 600 gives 520 because 500 is below the minimum. With no screen to ask, it uses the
// maximum.
int RallyGarage::heightFor(std::optional<int> visibleHeight) {
  if (!visibleHeight) return 800;
  return std::clamp(*visibleHeight - 100, 520, 800);
}

RallyGarage::RallyGarage(RallySession& session, QWidget* parent) : QDialog(parent), session_(&session) {
  setObjectName(QStringLiteral("rallyGarage"));
  setWindowTitle(QStringLiteral("The Garage"));
  setWindowModality(Qt::WindowModal);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The extra 48 is the 24 pixel margin on both sides, which leaves 640 for the contents. The
  // height is chosen once, when the sheet is built.
  setFixedSize(640 + 48, heightFor(screen ? std::optional(screen->availableGeometry().height()) : std::nullopt));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(14);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // A bar that is always there keeps the column's width the same when a switch of section makes
  // the contents taller or shorter.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(14);
  scroll->setWidget(content);
  makeSeeThrough(*scroll);
  outer->addWidget(scroll, 1);

  auto* header = new QHBoxLayout;
  auto* wrench = new RallySymbol(QStringLiteral("wrench.and.screwdriver"), 20, content);
  wrench->setObjectName(QStringLiteral("rallyGarageSymbol"));
  wrench->setTint(Rally::RallyArt::paintColors()[0]);
  header->addWidget(wrench);
  auto* title = new QLabel(QStringLiteral("THE GARAGE"), content);
  title->setObjectName(QStringLiteral("rallyGarageTitle"));
  title->setFont(withTracking(fixedFont(22, QFont::Black, FontDesign::rounded), 3));
  setScaledTextSize(*title, 22);
  header->addWidget(title);
  header->addStretch(1);
  vehicle_ = new QComboBox(content);
  vehicle_->setObjectName(QStringLiteral("rallyVehicle"));
  vehicle_->setAccessibleName(QStringLiteral("Vehicle"));
  vehicle_->addItems({QStringLiteral("Player 1"), QStringLiteral("Player 2")});
  vehicle_->setFixedWidth(180);
  keepWheelForScrolling(vehicle_);
  header->addWidget(vehicle_);
  column->addLayout(header);
  connect(vehicle_, &QComboBox::activated, this, [this](int index) {
    if (!session_ || index == player_) return;
    // Has to be read before player_ changes, since setup() picks the vehicle by player_. If the
    // two vehicles differ in axles, wheel radius or wheelbase, the one now shown is fitted and
    // stored again.
    const Rally::RallySetup before = setup();
    player_ = index;
    if (!sameFit(before, setup())) {
      Rally::RallySetup fitted = setup();
      RallyGarageGeometry::fitWheelbase(fitted);
      session_->setSetup(fitted, player_ != 0);
    }
    topView_->setPlayer(player_);
    locker_->setSecond(player_ == 1);
    // Called directly, because switching between vehicles that need no fitting writes nothing to
    // the session and so can't count on its changed signal.
    refresh();
  });

  auto* profileRow = new QHBoxLayout;
  name_ = new QLineEdit(content);
  name_->setObjectName(QStringLiteral("rallyUsername"));
  name_->setPlaceholderText(QStringLiteral("Username"));
  name_->setAccessibleName(QStringLiteral("Username"));
  name_->setMaximumWidth(220);
  profileRow->addWidget(name_);
  // textEdited fires for the user's typing only, so the setText() in refresh() doesn't come back
  // here as a new name.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!session_) return;
    session_->setProfileName(text);
    // A cleaning that leaves the stored name as it was changes nothing in
    // the session, so the field is put back here.
    if (name_->text() != session_->profile().name) refresh();
  });
  auto* upload = new QPushButton(QStringLiteral("Upload 32 × 32 thumbnail"), content);
  upload->setObjectName(QStringLiteral("rallyUploadThumbnail"));
  // In a dialog, a push button with auto default on takes over the Enter key while it has focus.
  // Turning it off leaves Enter with the save button.
  upload->setAutoDefault(false);
  profileRow->addWidget(upload);
  connect(upload, &QPushButton::clicked, this, [this] {
    if (session_) session_->chooseThumbnail();
  });
  thumbnail_ = new QLabel(content);
  thumbnail_->setObjectName(QStringLiteral("rallyThumbnail"));
  thumbnail_->setFixedSize(32, 32);
  profileRow->addWidget(thumbnail_);
  removeThumbnail_ = new QPushButton(QStringLiteral("Remove"), content);
  removeThumbnail_->setObjectName(QStringLiteral("rallyRemoveThumbnail"));
  removeThumbnail_->setAutoDefault(false);
  profileRow->addWidget(removeThumbnail_);
  profileRow->addStretch(1);
  column->addLayout(profileRow);
  connect(removeThumbnail_, &QPushButton::clicked, this, [this] {
    if (session_) session_->removeThumbnail();
  });

  // The positions matter: the picked index selects from sections_, and refresh() rewrites label 2
  // with the current number of parts.
  section_ = new RallySegments(QStringLiteral("Garage section"),
                               {QStringLiteral("Chassis"), QStringLiteral("Assembly"), QStringLiteral("Parts · 0")}, content);
  section_->setObjectName(QStringLiteral("rallyGarageSection"));
  column->addWidget(section_);

  // The binding looks up the vehicle at each call, so the editors built on it follow a switch of
  // player without being told. Their writes go through writeSetup() and get the same wheelbase
  // fitting.
  const RallySetupBinding binding{[this] { return setup(); }, [this](const Rally::RallySetup& s) { writeSetup(s); }};
  auto* chassis = new QWidget(content);
  auto* chassisColumn = new QVBoxLayout(chassis);
  chassisColumn->setContentsMargins(0, 0, 0, 0);
  chassisColumn->setSpacing(14);
  notice_ = rallyCaption(chassis);
  notice_->setObjectName(QStringLiteral("rallyGarageNotice"));
  chassisColumn->addWidget(notice_);
  auto* shape = rallyCallout(chassis, QStringLiteral("Drag a rectangle to shape your chassis. Tune its height and running gear below."));
  chassisColumn->addWidget(shape);
  view_ = new RallySegments(QStringLiteral("Garage view"),
                            {QStringLiteral("Shape chassis"), QStringLiteral("Inspect vehicle · drag to orbit")}, chassis);
  view_->setObjectName(QStringLiteral("rallyGarageView"));
  chassisColumn->addWidget(view_);
  picture_ = new QStackedWidget(chassis);
  picture_->setFixedHeight(200);
  topView_ = new RallyTopView(binding, picture_);
  picture_->addWidget(topView_);
  chassisColumn->addWidget(picture_);
  connect(view_, &RallySegments::picked, this, [this](int index) {
    // The preview is built the first time it is asked for and kept afterwards. It has to become
    // page 1 of the stack, as the picked index is used as the page number.
    if (index == 1 && !preview_) preview_ = RallyGaragePreview::addTo(picture_);
    picture_->setCurrentIndex(index);
    refresh();
  });
  gear_ = new RallyRunningGear(binding, chassis);
  chassisColumn->addWidget(gear_);
  bay_ = new RallyAssemblyBay(binding, [this] { return session_ ? session_->profile() : Rally::RallyProfile{}; }, content);
  locker_ = new RallyPartsLocker(session, content);
  // Only the shown section takes room, so each keeps its own height.
  sections_ = {chassis, bay_, locker_};
  for (auto* section : sections_) column->addWidget(section);
  bay_->hide();
  locker_->hide();
  column->addStretch(1);
  connect(section_, &RallySegments::picked, this, [this](int index) {
    // A hidden section isn't refreshed, so the one that appears may be out of date until the
    // refresh() that follows.
    for (std::size_t i = 0; i < sections_.size(); ++i) sections_[i]->setVisible(int(i) == index);
    refresh();
  });

  auto* buttons = new QHBoxLayout;
  auto* restore = new QPushButton(QStringLiteral("Restore default setup"), this);
  restore->setObjectName(QStringLiteral("rallyRestoreSetup"));
  restore->setAutoDefault(false);
  buttons->addWidget(restore);
  buttons->addStretch(1);
  // The doubled ampersand shows as a single one; one alone would be taken as a keyboard shortcut
  // marker.
  save_ = new QPushButton(QStringLiteral("Save && return to grid"), this);
  save_->setObjectName(QStringLiteral("rallySaveGarage"));
  save_->setDefault(true);
  buttons->addWidget(save_);
  outer->addLayout(buttons);
  connect(restore, &QPushButton::clicked, this, &RallyGarage::restoreDefaultSetup);
  connect(save_, &QPushButton::clicked, this, &RallyGarage::saveAndReturn);

  // This closes the loop: a control writes to the session, the session reports a change, and
  // refresh() brings the controls in line with what was stored.
  connect(&session, &RallySession::changed, this, &RallyGarage::refresh);
  if (parent) parent->installEventFilter(this);
  followHost();
  refresh();
}

// The sheet takes the text size and the look of the view it covers, now and
// at each change there.
void RallyGarage::followHost() {
  // Without a parent there is no look to follow, and the sheet keeps its own.
  if (const QWidget* host = parentWidget()) takeRallyHostLook(*this, *host);
}

bool RallyGarage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange))
    followHost();
  // The host's event is only observed; it is passed on so that the host still handles it.
  return QDialog::eventFilter(watched, event);
}

// No cancel: Escape and the window's close leave the sheet open.
void RallyGarage::reject() {}

const Rally::RallySetup& RallyGarage::setup() const {
  // The result is a reference, so with no session it needs an object that outlives the call.
  static const Rally::RallySetup none;
  if (!session_) return none;
  return player_ != 0 ? session_->secondSetup() : session_->setup();
}

void RallyGarage::writeSetup(const Rally::RallySetup& value) {
  if (!session_) return;
  Rally::RallySetup fitted = value;
  // The new value is compared with the stored one. Going from two axles to three fits the
  // wheelbase, while dragging the body or choosing other tires doesn't touch it.
  if (!sameFit(fitted, setup())) RallyGarageGeometry::fitWheelbase(fitted);
  session_->setSetup(fitted, player_ != 0);
}

void RallyGarage::restoreDefaultSetup() {
  Rally::RallySetup defaults;
  // The restored vehicle carries no parts, whatever a new setup starts with. Only the vehicle now
  // shown is reset.
  defaults.parts.clear();
  writeSetup(defaults);
}

void RallyGarage::saveAndReturn() {
  // If the setup can't be shared, the sheet stays open with the edits still in the session.
  if (session_ && session_->shareSetup()) accept();
}

void RallyGarage::refresh() {
  // Filling the controls or calling a section can lead back here; the flag makes such a nested
  // call return at once.
  if (!session_ || refreshing_) return;
  refreshing_ = true;
  const RallySession& s = *session_;
  setRallyShown(vehicle_, s.mode() == RallyMode::local);
  if (vehicle_->currentIndex() != player_) vehicle_->setCurrentIndex(player_);
  // Setting the text moves the cursor to the end, which would disturb typing, so it is done only
  // when the name differs. The cursor is then put back, limited to the new length: position 9 in a
  // name now 6 long becomes 6.
  if (name_->text() != s.profile().name) {
    const int cursor = name_->cursorPosition();
    name_->setText(s.profile().name);
    name_->setCursorPosition(std::min<int>(cursor, int(s.profile().name.size())));
  }
  QImage image;
  // The bytes are decoded only after the profile's own check accepts them, and the decoded picture
  // must still measure 32 by 32. Otherwise the picture and its Remove button are hidden.
  if (s.profile().thumbnail && Rally::RallyProfile::isThumbnailImage(*s.profile().thumbnail))
    image = QImage::fromData(*s.profile().thumbnail);
  const bool shown = !image.isNull() && image.size() == QSize(32, 32);
  // The hash of the bytes stands for the picture on the label, so the pixmap is rebuilt only when
  // it changes. Zero means no picture, and an unset property also reads as zero, so a new label
  // without a thumbnail is left alone.
  const qint64 key = shown ? qint64(qHash(*s.profile().thumbnail)) : 0;
  if (thumbnail_->property("thumbnailKey").toLongLong() != key) {
    thumbnail_->setProperty("thumbnailKey", key);
    // Pixels as sharp squares: the label shows the picture unscaled.
    thumbnail_->setPixmap(shown ? QPixmap::fromImage(image) : QPixmap());
  }
  setRallyShown(thumbnail_, shown);
  setRallyShown(removeThumbnail_, shown);
  section_->setLabel(2, QStringLiteral("Parts · %1").arg(s.inventory().size()));
  save_->setEnabled(s.profile().isValid());
  switch (section_->current()) {
    case 1: bay_->refresh(); break;
    case 2: break;  // the locker follows the session itself
    default:
      setRallyText(notice_, s.notice());
      // Only the visible picture is brought up to date; the other one catches up when the view is
      // switched, since that calls refresh() too.
      if (picture_->currentIndex() == 1 && preview_) preview_->show(setup(), s.profile());
      else topView_->refresh();
      gear_->refresh();
      break;
  }
  // A return added anywhere above has to clear this flag as well, or later calls would all stop at
  // the check at the top.
  refreshing_ = false;
}

}  // namespace Orvanta
