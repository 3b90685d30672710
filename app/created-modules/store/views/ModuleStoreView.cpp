/*
 * Draws the module store page and its account, creator tools and publishing sheets from the store
 * model, the creator library and a few fields of the view. When a model signals a change, the
 * affected rows and sheets are torn down and built again from current state, so typed text has to
 * live in members or in the store and not in the widgets. Clicks start coroutines on the models,
 * and their outcome comes back through the same signals. Where a step must follow a coroutine, the
 * view is held by a QPointer and tested after the wait. The library may be null, so code that uses
 * it tests it first or is reached only from code that has.
 */
#include "app/created-modules/store/views/ModuleStoreView.h"
#include "app/kit/dialogs/SheetOpening.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/store/ModuleStoreSignIn.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/hover/LinkButton.h"

namespace Orvanta {

namespace {

// Outside text never goes through Qt's rich-text guess.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  if (role) label->setObjectName(QString::fromLatin1(role));
  return label;
}

// Explanations and states in the secondary role, which follows the appearance.
QLabel* secondary(QLabel* label) {
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// The window's smaller texts: the caption and callout sizes, as factors of
// the window's body text (platform text styles, not sizes of the design).
enum class TextSize { caption, callout };
// For a body text of 13 the caption comes out at 11.05 and the callout at 11.96.
constexpr double captionFactor = 0.85;
constexpr double calloutFactor = 0.92;
QLabel* styled(QLabel* label, TextSize size, bool secondaryColour) {
  // A factor, not a size of points: the text follows the window's text size.
  setRelativeTextSize(*label, size == TextSize::caption ? captionFactor : calloutFactor);
  return secondaryColour ? secondary(label) : label;
}

// Undoes the wrapping that plainLabel turns on.
QLabel* oneLine(QLabel* label) {
  label->setWordWrap(false);
  return label;
}

// Titles in the primary colour at 0.85 opacity.
// The ink is the parent's: the label's own is the faded copy, which an
// appearance switch leaves as it is.
QLabel* primaryFaded(QLabel* label) {
  followPalette(*label, [label] {
    QPalette colours = label->palette();
    QColor ink = label->parentWidget()->palette().color(QPalette::WindowText);
    ink.setAlphaF(0.85f);
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
  });
  return label;
}

QLabel* headline(QLabel* label) {
  // Only the weight is its own; the size stays the window's.
  QFont font;
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// A stack that opens with a headline and its note in the secondary callout.
QVBoxLayout* headedStack(int spacing, const QString& title, const QString& note, QWidget* parent) {
  auto* stack = new QVBoxLayout;
  stack->setSpacing(spacing);
  stack->addWidget(headline(plainLabel(title, parent)));
  stack->addWidget(styled(plainLabel(note, parent), TextSize::callout, true));
  return stack;
}

// Failures under a control: a caption in red.
QLabel* redCaption(QLabel* label) {
  styled(label, TextSize::caption, false)->setStyleSheet(QStringLiteral("color: red;"));
  return label;
}

// A page's or sheet's title, in the larger title font.
QLabel* titleLabel(const QString& text, QWidget* parent, double factor = 1.4) {
  auto* title = new QLabel(text, parent);
  // A fresh QFont with only its weight set leaves family and size unset, so the label goes on
  // inheriting both from its parent.
  QFont font;
  font.setWeight(QFont::Medium);
  title->setFont(font);
  // The title style: a factor of the window's body text.
  setRelativeTextSize(*title, factor);
  return title;
}

// The page's prominent buttons in the hover style: a ground of the theme
// colour, the light ink resting grey and turning white under the pointer.
// Its symbol as large as its title, at every text size.
class ProminentButton final : public HoverButton {
 public:
  ProminentButton(const QString& title, QWidget* parent) : HoverButton(title, parent) {
    // The first size has to be set here: a font change during HoverButton's own construction would
    // not reach this class's changeEvent.
    setSymbolSize(textSymbolSide(font()));
  }

 protected:
  void changeEvent(QEvent* event) override {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) setSymbolSize(textSymbolSide(font()));
  }
};

HoverButton* prominent(const QString& title, AppModel& app, QWidget* parent) {
  auto* button = new ProminentButton(title, parent);
  button->setLightInk(true);
  button->setContentPadding(10, 4);
  const auto tint = [button, &app] {
    const auto theme = app.tessarineThemeColor();
    button->setGround(QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                       static_cast<float>(theme.blue), 1.0f),
                      6);
  };
  // The signal reports only later changes, so the first tint is applied by hand. With the button
  // as the context object, the connection ends when the button is deleted; fillInstalled makes new
  // prominent buttons on each rebuild, and the old ones must not be painted after that.
  tint();
  QObject::connect(&app, &AppModel::tessarineThemeColorChanged, button, tint);
  return button;
}

// A borderless menu button: only its symbol, with no frame at rest, under
// the pointer or while its menu is open, and no menu arrow.
class BorderlessMenuButton final : public QToolButton {
 public:
  explicit BorderlessMenuButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
  }

  // Two pixels of room on each side of the symbol: an icon of 16 by 16 asks for 20 by 20. The
  // minimum is the same, so a layout will not squeeze the symbol.
  QSize sizeHint() const override { return iconSize() + QSize(4, 4); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // QToolButton's own painting is not called, which is what keeps frame and arrow away. The
  // disabled look and the keyboard focus ring would go with it, so both are drawn here.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, rect(), Qt::AlignCenter, mode);
    if (hasFocus()) paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1),
                                           palette().color(QPalette::Highlight), 4);
  }
};

// A sheet of a fixed width whose height is always its content's: a text
// size switched while it is open, or a line added or gone, resizes it as if
// it had been opened so.
class FittingSheet final : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  // Qt sends LayoutRequest when something in the layout has changed its size needs. The base class
  // handles it first, and the sheet is measured afterwards at its present width. That width must
  // already be fixed by whoever made the sheet, since only the height is adjusted here.
  bool event(QEvent* event) override {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && layout()) {
      const int height = layout()->totalHeightForWidth(width());
      // A layout with no child whose height depends on its width reports -1 for the first measure,
      // and then the plain size hint decides. The resize is skipped when the height already fits.
      const int fitting = height > 0 ? height : layout()->totalSizeHint().height();
      if (fitting != this->height()) resize(width(), fitting);
    }
    return handled;
  }
};

QFrame* storeDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 115);"));
  return line;
}

// Empties a layout completely, spacers included. Widgets in a nested layout are children of the
// sheet and not of that layout, so the nested one has to be walked as well. Widgets are deleted
// later and not at once because a rebuild can be started by a signal of one of them, as when a
// disclosure is toggled. An item that is itself a layout is freed by the final delete.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

// A sheet is rebuilt whenever the store changes; the field being typed in
// keeps its focus and cursor across it. Old widgets linger until deleted,
// so the new one is the namesake that did not exist before.
class KeptFocus {
 public:
  explicit KeptFocus(QWidget* sheet) : sheet_(sheet) {
    // The sheet's own focus child: the one it gives focus to when active.
    QWidget* focused = sheet->focusWidget();
    // The object name is the only link between an old widget and its replacement, so focus on an
    // unnamed one, such as Done in the account sheet, is not carried over.
    if (!focused || focused == sheet || focused->objectName().isEmpty()) return;
    name_ = focused->objectName();
    // Since clearLayout merely schedules deletion, these widgets still occupy their addresses
    // during the rebuild. A new widget therefore cannot share an address with an old one, and
    // comparing pointers is enough to tell them apart.
    for (auto* namesake : sheet->findChildren<QWidget*>(name_)) before_.append(namesake);
    if (auto* field = qobject_cast<QLineEdit*>(focused)) cursor_ = field->cursorPosition();
    if (auto* notes = qobject_cast<QPlainTextEdit*>(focused)) cursor_ = notes->textCursor().position();
  }
  KeptFocus(const KeptFocus&) = delete;
  KeptFocus& operator=(const KeptFocus&) = delete;
  // The hand-over happens on leaving the scope, when the new widgets exist. A rebuild must
  // therefore create its KeptFocus as a named local before it clears the layout; a temporary would
  // be destroyed at once and find nothing new. Early returns from the rebuild are covered in the
  // same way.
  ~KeptFocus() {
    if (name_.isEmpty() || !sheet_) return;
    for (auto* widget : sheet_->findChildren<QWidget*>(name_)) {
      if (before_.contains(widget)) continue;
      // A new child is hidden until its layout shows it, and a hidden
      // widget's focus does not reach its window.
      widget->show();
      widget->setFocus(Qt::OtherFocusReason);
      if (auto* field = qobject_cast<QLineEdit*>(widget)) field->setCursorPosition(cursor_);
      if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor at = notes->textCursor();
        // A text document counts its closing paragraph mark as a character, so the last usable
        // position is one less than the count. For "abc" the count is 4 and the limit 3: a
        // remembered cursor of 9 lands at 3, behind the last letter.
        at.setPosition(std::min(cursor_, static_cast<int>(notes->document()->characterCount()) - 1));
        notes->setTextCursor(at);
      }
      return;
    }
  }

 private:
  QPointer<QWidget> sheet_;
  QString name_;
  QList<QWidget*> before_;  // compared, never dereferenced
  int cursor_ = 0;
};

// A row's name: a step above the body text (14 against 13), medium, kept
// at that step as the text size changes.
QLabel* withRowNameFont(QLabel* name) {
  QFont font;
  font.setWeight(QFont::Medium);
  name->setFont(font);
  setRelativeTextSize(*name, 14.0 / 13.0);
  return name;
}

// A symbol standing in a line of text: as large as the text, drawn again
// when the text size or the appearance changes.
class TextSizedSymbolLabel final : public QLabel {
 public:
  TextSizedSymbolLabel(QString systemName, QPalette::ColorRole role, QWidget* parent)
      : QLabel(parent), name_(std::move(systemName)), role_(role) {
    redraw();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) redraw();
  }

 private:
  void redraw() {
    const int side = textSymbolSide(font());
    const QColor ink = palette().color(role_);
    // Change events can arrive with neither size nor colour altered, and the pixmap is then kept.
    // The first call, from the constructor, gets through because ink_ starts as an invalid colour
    // and differs from the palette's.
    if (side == side_ && ink == ink_) return;
    side_ = side;
    ink_ = ink;
    setPixmap(symbolIcon(name_, ink, side).pixmap(side, side));
  }

  QString name_;
  QPalette::ColorRole role_;
  int side_ = 0;
  QColor ink_;
};

void askByMessageBox(QWidget* parent, const QString& title, const QString& message, const QString& action,
                     ModuleStoreView::ConfirmationKind kind, std::function<void(bool)> answered) {
  auto* box = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::Cancel, parent);
  setAlertTexts(*box, title, message);
  QPushButton* confirmButton = box->addButton(
      action, kind == ModuleStoreView::ConfirmationKind::destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
  // Each confirmation here loses local state: Return keeps it.
  box->setDefaultButton(QMessageBox::Cancel);
  // Only the confirming button counts as yes. Cancel, or dismissing the box, reaches the callback
  // as false, so callers must treat false as "leave everything alone".
  openSheet(box, parent, [box, confirmButton, answered = std::move(answered)](int) {
    answered(box->clickedButton() == confirmButton);
  });
}

// Return in a sheet's text field only edits: the sheet's dialog would
// otherwise press its first button, Done, and close the sheet.
class ReturnStaysInField final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// One filter serves every field. It holds no state, and installing a filter does not hand over
// ownership, so fields can come and go with each rebuild while this object lives until the program
// ends.
QObject* returnStaysInField() {
  static ReturnStaysInField filter;
  return &filter;
}

// Finds the installed module that came from this listing, matched by the listing's id; modules
// without a store origin are passed over. A non-null result therefore has storeOrigin set, and
// callers read its revision and modified flag without testing. The pointer looks into the
// library's document, so use it at once and do not keep it across a change of that document.
const CreatedModule* installedCopy(const ModuleCreatorModel* library, const ModuleStoreListing& listing) {
  if (!library) return nullptr;
  for (const auto& module : library->document().installed) {
    if (module.storeOrigin && module.storeOrigin->listingID == listing.id) return &module;
  }
  return nullptr;
}

}  // namespace

ModuleStoreView::ModuleStoreView(AppModel& app, ModuleCreatorModel* library, std::unique_ptr<ModuleStoreModel> store,
                                 QWidget* parent)
    : QWidget(parent), app_(app), library_(library), store_(std::move(store)) {
  // Questions go through this replaceable callable and not straight to the message box.
  // addOrUpdate and askToRemove both depend on it calling back with the user's answer.
  confirm = [this](const QString& title, const QString& message, const QString& action, ConfirmationKind kind,
                   std::function<void(bool)> answered) {
    askByMessageBox(this, title, message, action, kind, std::move(answered));
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(26, 26, 26, 26);
  column->setSpacing(22);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(5);
  titles->addWidget(primaryFaded(titleLabel(tr("Modules"), this)));
  // The page's own short texts keep one line: wrapped, a row's stretch
  // squeezes them into a narrow column.
  titles->addWidget(oneLine(styled(plainLabel(tr("Find something new for your desktop."), this), TextSize::callout, true)));
  header->addLayout(titles);
  header->addStretch();
  options_ = new BorderlessMenuButton(this);
  options_->setObjectName(QStringLiteral("storeOptions"));
  showPaletteSymbol(*options_, QStringLiteral("ellipsis.circle"), {QPalette::ButtonText});
  options_->setToolTip(tr("More options"));
  options_->setAccessibleName(tr("More options"));
  options_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(options_);
  options_->setMenu(menu);
  // The menu is filled anew each time it opens, so its second entry names the present sign-in
  // state. Both wordings lead to the same account sheet.
  QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    menu->addAction(tr("Creator tools"), this, [this] { setShowsTools(true); });
    menu->addAction(store_->isSignedIn() ? tr("Account") : tr("Sign in"), this, [this] { openAccount(); });
  });
  header->addWidget(options_);
  // A plain symbol button in the hover style: resting grey, the full ink
  // under the pointer.
  auto* refresh = new HoverButton(QString(), this);
  refresh->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
  refresh->setSymbolSize(16);
  refresh->setContentPadding(4, 4);
  // A window colour with a lightness of 0.2 counts as dark and gets the light ink; one of 0.5 or
  // more gets the dark ink.
  followPalette(*refresh, [refresh] { refresh->setLightInk(refresh->palette().color(QPalette::Window).lightnessF() < 0.5); });
  refresh_ = refresh;
  refresh_->setObjectName(QStringLiteral("storeRefresh"));
  refresh_->setToolTip(tr("Refresh the store's modules"));
  refresh_->setAccessibleName(tr("Refresh the store's modules"));
  // A QCoro task starts running at once and is not cancelled when its Task object goes away, so
  // the refresh outlives this handler. Its outcome reaches the page through the store's catalogue,
  // busy, error and notice signals. The other unused task variables in this class work the same
  // way.
  QObject::connect(refresh_, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto refreshing = store_->refresh(); });
  header->addWidget(refresh_);
  column->addLayout(header);

  auto* creation = new QHBoxLayout;
  auto* create = prominent(tr("Create a Module"), app_, this);
  create->setLeadingSymbol(QStringLiteral("plus"));
  create_ = create;
  create_->setObjectName(QStringLiteral("createModule"));
  QObject::connect(create_, &QAbstractButton::clicked, this, [this] { createModule(); });
  creation->addWidget(create_);
  creation->addWidget(oneLine(styled(plainLabel(tr("Describe your idea in AI Chat."), this), TextSize::callout, true)));
  creation->addStretch();
  column->addLayout(creation);

  // The segmented picker: one element titled "Browse" for assistive tools,
  // with no visible label, holding the two segments.
  auto* pickerRow = new QHBoxLayout;
  auto* browse = new QWidget(this);
  browse->setObjectName(QStringLiteral("storeBrowse"));
  browse->setAccessibleName(tr("Browse"));
  auto* picker = new QHBoxLayout(browse);
  picker->setContentsMargins(0, 0, 0, 0);
  picker->setSpacing(0);
  market_ = new QPushButton(tr("Market"), browse);
  installed_ = new QPushButton(tr("Installed"), browse);
  // These two words are the values selection_ takes. rebuildLists compares with "installed" and
  // shows the market for anything else, so the spelling has to agree there and in the other calls
  // to select.
  for (auto [button, value] : {std::pair{market_, "discover"}, std::pair{installed_, "installed"}}) {
    button->setCheckable(true);
    button->setMaximumWidth(180);
    QObject::connect(button, &QPushButton::clicked, this, [this, value] { select(QString::fromLatin1(value)); });
    picker->addWidget(button);
  }
  pickerRow->addWidget(browse);
  pickerRow->addStretch();
  column->addLayout(pickerRow);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Rows take the page's width and their texts wrap.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget(scroll);
  auto* listColumn = new QVBoxLayout(list_);
  // Flush with the rows above it.
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(18);
  scroll->setWidget(list_);
  // The list stands on the page's own ground.
  scroll->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  error_ = styled(plainLabel(QString(), this, "storeError"), TextSize::caption, false);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  error_->setStyleSheet(QStringLiteral("color: red;"));
  notice_ = styled(plainLabel(QString(), this, "storeNotice"), TextSize::caption, true);
  column->addWidget(error_);
  column->addWidget(notice_);

  // The sheets show catalogue rows, errors and busy states of their own, so both helpers rebuild
  // them along with their part of the page. A new signal should go through one of these, or an
  // open sheet will show old data.
  const auto lists = [this] {
    rebuildLists();
    rebuildSheets();
  };
  const auto status = [this] {
    rebuildStatus();
    rebuildSheets();
  };
  QObject::connect(store_.get(), &ModuleStoreModel::catalogChanged, this, lists);
  // The listings' icons wear the theme colour.
  QObject::connect(&app_, &AppModel::tessarineThemeColorChanged, this, [this] {
    applyThemeTint();
    rebuildLists();
  });
  applyThemeTint();
  // Being busy shows in all three places: the Add buttons and the loading spinner, the refresh
  // button, and the buttons in the sheets.
  QObject::connect(store_.get(), &ModuleStoreModel::busyChanged, this, [this] {
    rebuildLists();
    rebuildStatus();
    rebuildSheets();
  });
  QObject::connect(store_.get(), &ModuleStoreModel::errorChanged, this, status);
  QObject::connect(store_.get(), &ModuleStoreModel::noticeChanged, this, status);
  if (library_) {
    QObject::connect(library_, &ModuleCreatorModel::documentChanged, this, lists);
    QObject::connect(library_, &ModuleCreatorModel::isBusyChanged, this, [this] {
      rebuildLists();
      rebuildStatus();
      rebuildSheets();
    });
    // Test progress and test reports appear in the sheets alone, so the page's lists are left
    // standing.
    QObject::connect(library_, &ModuleCreatorModel::isTestingChanged, this, [this] { rebuildSheets(); });
    QObject::connect(library_, &ModuleCreatorModel::localTestChanged, this, [this] { rebuildSheets(); });
    QObject::connect(library_, &ModuleCreatorModel::isSafeModeChanged, this, lists);
    QObject::connect(library_, &ModuleCreatorModel::loadedChanged, this, lists);
    // The library's error is drawn by fillInstalled at the end of the Installed list, and not in
    // the status line, which carries the store's error. That is why this signal rebuilds the
    // lists.
    QObject::connect(library_, &ModuleCreatorModel::errorChanged, this, lists);
  }
  rebuildLists();
  rebuildStatus();
}

ModuleStoreView::~ModuleStoreView() = default;

// The page's controls take the theme colour as their highlight, opaque.
void ModuleStoreView::applyThemeTint() {
  const auto theme = app_.tessarineThemeColor();
  const QColor tint = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                       static_cast<float>(theme.blue), 1.0f);
  // Only the highlight is replaced in a copy of the page's palette. Child widgets inherit it, and
  // BorderlessMenuButton draws its focus ring with it.
  QPalette colours = palette();
  colours.setColor(QPalette::Highlight, tint);
  setPalette(colours);
}

void ModuleStoreView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it becomes visible again. The flag limits loading and
  // refreshing to the first one; later refreshes come from the button.
  if (appeared_) return;
  appeared_ = true;
  QPointer<ModuleStoreView> self(this);
  // The lambda captures nothing and takes the view as a parameter on purpose. Parameters are
  // copied into the coroutine's frame, while captures would belong to the lambda object, which is
  // gone at the end of this statement although the coroutine is still waiting. The other coroutine
  // lambdas in this class follow the same rule.
  [[maybe_unused]] auto appearing = [](QPointer<ModuleStoreView> view) -> QCoro::Task<void> {
    // The library is loaded before the catalogue is fetched, because the rows compare each listing
    // with the installed modules to choose between Add, Update and Installed.
    if (view->library_) {
      auto loading = view->library_->loadLibraryIfNeeded(true);
      co_await std::move(loading);
    }
    // The page may have been deleted during the wait. Before the first wait no such test is
    // needed, as the coroutine runs straight on from the call.
    if (!view) co_return;
    auto refreshing = view->store_->refresh();
    co_await std::move(refreshing);
  }(self);
}

void ModuleStoreView::select(const QString& selection) {
  if (selection_ == selection) return;
  selection_ = selection;
  rebuildLists();
}

void ModuleStoreView::rebuildStatus() {
  // An absent error or notice hides its label and also empties it, so no old text stays behind in
  // a hidden label.
  error_->setVisible(store_->error().has_value());
  error_->setText(store_->error().value_or(QString()));
  notice_->setVisible(store_->notice().has_value());
  notice_->setText(store_->notice().value_or(QString()));
  refresh_->setEnabled(!store_->busy());
  create_->setEnabled(library_ && !library_->isBusy());
}

void ModuleStoreView::rebuildLists() {
  market_->setChecked(selection_ != QStringLiteral("installed"));
  installed_->setChecked(selection_ == QStringLiteral("installed"));
  auto* column = static_cast<QVBoxLayout*>(list_->layout());
  clearLayout(column);
  if (selection_ == QStringLiteral("installed")) {
    fillInstalled(column);
  } else if (!store_->catalog()) {
    // The spinner is for the time before there is a catalogue. While one is held, its rows stay on
    // screen even if the store is busy, and only their buttons are switched off.
    if (store_->busy()) {
      auto* loading = smallBusySpinner(list_);
      loading->setObjectName(QStringLiteral("catalogLoading"));
      column->addWidget(loading);
    } else {
      column->addWidget(secondary(plainLabel(tr("Refresh to browse the module store."), list_, "marketState")));
    }
  } else if (store_->catalog()->listings.isEmpty()) {
    column->addWidget(secondary(plainLabel(tr("New modules will appear here."), list_, "marketState")));
  } else {
    for (const auto& listing : store_->catalog()->listings) {
      column->addWidget(listingRow(listing, list_));
      column->addWidget(storeDivider(list_));
    }
  }
  // The stretch takes the spare height, so short lists stay at the top. It is a layout item like
  // the rows and is removed by the next clearLayout, so stretches do not pile up.
  column->addStretch();
}

// Builds one listing for two places: the market list and, for listings the user can publish, the
// creator tools sheet. The parent decides who owns the row. On the right stands exactly one state
// or button, chosen in the order withdrawn, installed and up to date, safe mode, then Add or
// Update.
QWidget* ModuleStoreView::listingRow(const ModuleStoreListing& listing, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("listing-") + listing.id.toString(QUuid::WithoutBraces));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  line->setAlignment(Qt::AlignTop);
  const auto theme = app_.tessarineThemeColor();
  const QColor tint = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                       static_cast<float>(theme.blue), 0.8f);
  auto* icon = new QLabel(row);
  icon->setObjectName(QStringLiteral("listingIcon"));
  icon->setFixedSize(40, 42);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(symbolIcon(listing.official ? QStringLiteral("moon.haze") : QStringLiteral("square.stack.3d.up"),
                             tint, 24, QFont::Light)
                      .pixmap(24, 24));
  line->addWidget(icon, 0, Qt::AlignTop);
  auto* details = new QVBoxLayout;
  details->setSpacing(7);
  auto* name = withRowNameFont(plainLabel(listing.name, row, "listingName"));
  details->addWidget(primaryFaded(name));
  auto* byline = new QHBoxLayout;
  byline->setSpacing(5);
  byline->addWidget(styled(plainLabel(listing.creator, row, "listingByline"), TextSize::caption, true));
  if (listing.official) {
    auto* seal = new TextSizedSymbolLabel(QStringLiteral("checkmark.seal.fill"), QPalette::PlaceholderText, row);
    seal->setObjectName(QStringLiteral("officialSeal"));
    seal->setAccessibleName(tr("Official Orvanta module"));
    seal->setToolTip(seal->accessibleName());
    // The byline's caption size, so the seal grows with the creator's name.
    setRelativeTextSize(*seal, captionFactor);
    byline->addWidget(seal);
  }
  byline->addWidget(styled(plainLabel(tr("· v%1").arg(listing.revision), row, "listingRevision"), TextSize::caption, true));
  byline->addStretch();
  details->addLayout(byline);
  details->addWidget(styled(plainLabel(listing.summary, row, "listingSummary"), TextSize::callout, true));
  if (listing.canPublish && showsTools_) {
    auto* actions = new QHBoxLayout;
    auto* edit = linkButton(tr("Edit in AI Chat"), row);
    edit->setObjectName(QStringLiteral("editInAIChat"));
    // The handlers keep their own copy of the listing, because the catalogue the row was built
    // from can be replaced while the row is still on screen.
    QObject::connect(edit, &QAbstractButton::clicked, this, [this, listing] { editInAIChat(listing); });
    auto* publish = linkButton(tr("Publish update…"), row);
    publish->setObjectName(QStringLiteral("publishUpdate"));
    // The caption size of the labels around them, kept as the text size changes.
    for (auto* action : {edit, publish}) setRelativeTextSize(*action, captionFactor);
    // Publishing sends the library's current draft, so there must be one. A draft that appears or
    // goes away changes the document, and that signal builds the rows again with the right state.
    publish->setEnabled(library_ && library_->document().draft.has_value());
    QObject::connect(publish, &QAbstractButton::clicked, this, [this, listing] { beginPublishingUpdate(listing); });
    actions->addWidget(edit);
    actions->addWidget(publish);
    actions->addStretch();
    details->addLayout(actions);
  }
  line->addLayout(details, 1);
  line->addSpacing(8);

  const CreatedModule* installed = installedCopy(library_, listing);
  // With revision 3 installed, a listing at 5 offers an update, while one at 3 or lower counts as
  // installed. The && keeps storeOrigin from being read when there is no installed copy.
  const bool updateAvailable = installed && listing.revision > installed->storeOrigin->revision;
  // Withdrawal is tested before anything else, so a withdrawn listing offers neither Add nor
  // Update, even where an older copy is installed.
  if (listing.isWithdrawn()) {
    line->addWidget(styled(plainLabel(tr("Withdrawn"), row, "listingState"), TextSize::caption, true));
  } else if (installed && !updateAvailable) {
    // The tertiary style: fainter than the secondary texts.
    auto* state = styled(plainLabel(tr("Installed"), row, "listingState"), TextSize::caption, false);
    // The faint colour is worked out from PlaceholderText and written to WindowText. As the source
    // is never overwritten, running this again does not fade the text further: an alpha of 0.5
    // gives 0.3 each time.
    followPalette(*state, [state] {
      QPalette colours = state->palette();
      QColor faint = colours.color(QPalette::PlaceholderText);
      faint.setAlphaF(faint.alphaF() * 0.6f);
      colours.setColor(QPalette::WindowText, faint);
      state->setPalette(colours);
    });
    line->addWidget(state);
  } else if (library_ && library_->isSafeMode()) {
    // Safe mode offers no adding. The button leads to the Installed list instead, where
    // fillInstalled puts the choice to continue with modules off.
    auto* resume = new QPushButton(tr("Resume modules"), row);
    setSmallControlSize(*resume);
    QObject::connect(resume, &QPushButton::clicked, this, [this] { select(QStringLiteral("installed")); });
    line->addWidget(resume);
  } else {
    auto* add = new QPushButton(updateAvailable ? tr("Update") : tr("Add"), row);
    add->setObjectName(QStringLiteral("listingAction"));
    setSmallControlSize(*add);
    // The button stays enabled for someone who is signed out; addOrUpdate then opens the account
    // sheet instead of installing.
    add->setEnabled(!store_->busy() && library_ && library_->isAvailable());
    QObject::connect(add, &QPushButton::clicked, this, [this, listing] { addOrUpdate(listing); });
    line->addWidget(add);
  }
  return row;
}

void ModuleStoreView::fillInstalled(QVBoxLayout* column) {
  if (!library_) return;
  if (library_->isSafeMode()) {
    auto* welcome = headedStack(8, tr("Let’s get your modules ready."),
                                tr("A module may have had trouble opening. Continue with your saved modules turned "
                                   "off, then turn them on individually or add something new."),
                                list_);
    auto* resume = prominent(tr("Continue with modules off"), app_, list_);
    resume->setObjectName(QStringLiteral("continueWithModulesOff"));
    resume->setEnabled(!library_->isBusy());
    QObject::connect(resume, &QAbstractButton::clicked, this,
                     [this] { [[maybe_unused]] auto continuing = library_->continueWithModulesOff(); });
    welcome->addWidget(resume, 0, Qt::AlignLeft);
    column->addLayout(welcome);
  } else if (library_->document().installed.isEmpty()) {
    column->addWidget(headline(plainLabel(tr("Make your desktop yours."), list_)));
    column->addWidget(secondary(plainLabel(tr("Browse the market and add your first module."), list_)));
    auto* explore = prominent(tr("Explore the market"), app_, list_);
    explore->setObjectName(QStringLiteral("exploreMarket"));
    QObject::connect(explore, &QAbstractButton::clicked, this, [this] { select(QStringLiteral("discover")); });
    column->addWidget(explore, 0, Qt::AlignLeft);
  }
  // The rows follow in safe mode too, below the notice, so the user sees what is saved;
  // installedRow then leaves out their controls. With nothing installed the loop adds no row and
  // the invitation above stands alone.
  for (const auto& module : library_->document().installed) {
    column->addWidget(installedRow(module));
    column->addWidget(storeDivider(list_));
  }
  if (library_->error()) column->addWidget(redCaption(plainLabel(*library_->error(), list_, "libraryError")));
}

QWidget* ModuleStoreView::installedRow(const CreatedModule& module) {
  auto* row = new QWidget(list_);
  row->setObjectName(QStringLiteral("installed-") + module.id.toString(QUuid::WithoutBraces));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  texts->addWidget(withRowNameFont(plainLabel(module.recipe.name, row, "installedName")));
  const bool safe = library_->isSafeMode();
  // In safe mode a module reads as turned off even when its saved visible flag is true. The flag
  // itself is not touched here.
  texts->addWidget(styled(plainLabel(module.visible && !safe ? tr("On your desktop") : tr("Turned off"), row),
                          TextSize::caption, true));
  line->addLayout(texts, 1);
  if (!safe) {
    auto* shown = new QCheckBox(tr("Show on desktop"), row);
    shown->setChecked(module.visible);
    // The handlers remember the id and not the module reference, which points into the library's
    // document and may be stale by the time of a click.
    const QUuid id = module.id;
    // The clicked signal is sent for user actions but not for setChecked, so filling in the saved
    // state does not write back to the library.
    QObject::connect(shown, &QCheckBox::clicked, this, [this, id](bool visible) {
      [[maybe_unused]] auto changing = library_->setModuleVisible(visible, id);
    });
    line->addWidget(shown);
    auto* options = new BorderlessMenuButton(row);
    options->setObjectName(QStringLiteral("moduleOptions"));
    showPaletteSymbol(*options, QStringLiteral("ellipsis.circle"), {QPalette::ButtonText});
    options->setToolTip(tr("Module options"));
    options->setAccessibleName(tr("Module options"));
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    // Going back is offered only when the module still holds a previous version.
    if (module.previous) {
      menu->addAction(tr("Use previous version"), this,
                      [this, id] { [[maybe_unused]] auto restoring = library_->restorePrevious(id); });
    }
    auto* remove = menu->addAction(tr("Remove module"), this, [this, module] { askToRemove(module); });
    markDestructive(*menu, *remove);
    options->setMenu(menu);
    line->addWidget(options);
  }
  // Disabling the row disables everything in it, so the check box and the menu need no test of
  // their own for the library's availability.
  row->setEnabled(library_->isAvailable());
  return row;
}

// Asks for creator mode first and expands the chat last, after leaving the full desktop and
// collapsing what is open. editInAIChat and prepareRepair also end in the chat, but they pass
// false as the last argument and leave the full desktop and the menu-launched module as they are.
void ModuleStoreView::createModule() {
  if (!library_) return;
  library_->requestCreatorMode();
  app_.setShowsAIChatModule(true);
  app_.exitFullDesktop();
  app_.collapseModule(std::nullopt);
  app_.setMenuLaunchedModule(DesktopModule::aiChat);
  app_.expandModule(DesktopModule::aiChat, true);
}

void ModuleStoreView::openAccount() {
  // The sheet is made once and then reused; just its contents are rebuilt. rebuildAccount casts
  // the sheet's layout to a QVBoxLayout, so that layout has to be installed here before the first
  // rebuild. From then on the contents follow store changes even while the sheet is hidden.
  if (!account_) {
    account_ = new FittingSheet(this);
    // A sheet takes the page's text size and colours, now and as they change.
    account_->setAttribute(Qt::WA_WindowPropagation);
    account_->setWindowTitle(tr("Module store account"));
    account_->setFixedWidth(420);
    auto* column = new QVBoxLayout(account_);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);
  }
  rebuildAccount();
  account_->show();
}

// Installs a listing, or updates the copy already there, through the same store call. Someone
// signed out gets the account sheet instead, and the click is not remembered: after signing in,
// the button has to be pressed again.
void ModuleStoreView::addOrUpdate(const ModuleStoreListing& listing) {
  if (!library_) return;
  if (!store_->isSignedIn()) {
    openAccount();
    return;
  }
  const CreatedModule* installed = installedCopy(library_, listing);
  // The question is asked only when an installed copy has been edited locally. A first install and
  // an update of an untouched copy go ahead at once.
  if (!installed || !installed->storeOrigin->modified) {
    [[maybe_unused]] auto installing = store_->install(listing, *library_);
    return;
  }
  confirm(tr("Replace local edits with the creator’s update?"),
          tr("Your current version remains available through Roll back. Matching checklist and counter values are "
             "preserved."),
          tr("Install update"), ConfirmationKind::plain, [this, listing](bool confirmed) {
            // The answer comes after the event loop has run, so library_ is tested again here
            // before it is dereferenced.
            if (!confirmed || !library_) return;
            [[maybe_unused]] auto installing = store_->install(listing, *library_);
          });
}

void ModuleStoreView::askToRemove(const CreatedModule& module) {
  if (!library_) return;
  // Only the id is carried into the callback. The library looks the module up itself when the
  // answer arrives, so a document changed in the meantime does no harm to this code.
  confirm(tr("Remove this module and its local state?"), tr("Its local counter and checklist values will be removed."),
          tr("Remove"), ConfirmationKind::destructive, [this, id = module.id](bool confirmed) {
            if (!confirmed || !library_) return;
            [[maybe_unused]] auto removing = library_->removeModule(id);
          });
}

void ModuleStoreView::sendSignInCode() {
  if (!normalizedEmail(email_)) return;
  // signIn serves both steps: without a code it is the request behind the "Send code" button, and
  // submitSignInCode calls it again with the code. The address goes out as typed, since the
  // normalised form is used just for the test above.
  [[maybe_unused]] auto sending = store_->signIn(email_, std::nullopt);
}

void ModuleStoreView::submitSignInCode() {
  if (!isSignInCode(code_)) return;
  QPointer<ModuleStoreView> self(this);
  // Address and code are copied into the coroutine, so typing on in the fields while the request
  // runs does not alter what was submitted.
  [[maybe_unused]] auto signing = [](QPointer<ModuleStoreView> view, QString address, QString code) -> QCoro::Task<void> {
    auto signingIn = view->store_->signIn(address, code);
    co_await std::move(signingIn);
    if (!view || view->store_->error()) co_return;
    // The code is dropped only after a sign-in without error; after a failure it stays for
    // correction. Fields take their text from code_ when they are built, so the sheets are rebuilt
    // to show the cleared value.
    view->code_.clear();
    view->rebuildSheets();
  }(self, email_, code_);
}

void ModuleStoreView::signOutOfStore() { [[maybe_unused]] auto signingOut = store_->signOut(); }

// Adds the sign-in part to the account sheet and to the creator tools alike. Both use the same
// email_ and code_ members, so an address begun in one is there when the other is next built.
void ModuleStoreView::addSignInControls(QWidget* sheet, QVBoxLayout* column) {
  const bool busy = store_->busy();
  if (!store_->isSignedIn()) {
    column->addWidget(styled(plainLabel(tr("Sign in to add modules from the store."), sheet), TextSize::caption, true));
    // A field with its button, enabled while the field's text may be sent.
    const auto fieldRow = [this, account = sheet, busy, column](
                              const QString& placeholder, const char* fieldName, const char* buttonName,
                              const QString& title, QString* typed, bool (*sendable)(const QString&),
                              void (ModuleStoreView::*action)()) {
      auto* row = new QHBoxLayout;
      // The field starts from the member behind typed, which is how half-typed text survives a
      // rebuild.
      auto* field = new QLineEdit(*typed, account);
      field->setObjectName(QString::fromLatin1(fieldName));
      field->installEventFilter(returnStaysInField());
      field->setPlaceholderText(placeholder);
      auto* button = new QPushButton(title, account);
      button->setObjectName(QString::fromLatin1(buttonName));
      button->setEnabled(!busy && sendable(*typed));
      // The typed pointer refers to a member of this view, and the view is also the connection's
      // context, so the pointer is good for as long as the handler can run. Whether the store is
      // busy is asked anew at each keystroke, not taken from the value noted when the row was
      // built.
      QObject::connect(field, &QLineEdit::textEdited, this, [this, button, typed, sendable](const QString& text) {
        *typed = text;
        button->setEnabled(!store_->busy() && sendable(text));
      });
      QObject::connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
      row->addWidget(field);
      row->addWidget(button);
      column->addLayout(row);
    };
    // Typing "a@b" enables the button; "ab", which has no at sign, leaves it off.
    fieldRow(tr("Email"), "storeEmail", "sendCode", tr("Send code"), &email_,
             [](const QString& text) { return normalizedEmail(text).has_value(); }, &ModuleStoreView::sendSignInCode);
    fieldRow(tr("Email code"), "storeCode", "signIn", tr("Sign in"), &code_,
             [](const QString& text) { return isSignInCode(text); },
             &ModuleStoreView::submitSignInCode);
  } else {
    auto* signOut = linkButton(tr("Sign out of store"), sheet);
    signOut->setObjectName(QStringLiteral("signOut"));
    signOut->setEnabled(!busy);
    QObject::connect(signOut, &QAbstractButton::clicked, this, [this] { signOutOfStore(); });
    column->addWidget(signOut);
  }
}

void ModuleStoreView::rebuildAccount() {
  if (!account_) return;
  const KeptFocus kept(account_);
  auto* column = static_cast<QVBoxLayout*>(account_->layout());
  clearLayout(column);
  auto* header = new QHBoxLayout;
  header->addWidget(titleLabel(tr("Module store account"), account_));
  header->addStretch();
  auto* done = new QPushButton(tr("Done"), account_);
  QObject::connect(done, &QPushButton::clicked, account_, &QDialog::close);
  header->addWidget(done);
  column->addLayout(header);
  auto* signIn = new QVBoxLayout;
  signIn->setSpacing(12);
  addSignInControls(account_, signIn);
  column->addLayout(signIn);
  if (store_->error()) {
    column->addWidget(redCaption(plainLabel(*store_->error(), account_, "accountError")));
  }
  if (store_->notice()) {
    column->addWidget(styled(plainLabel(*store_->notice(), account_, "accountNotice"), TextSize::caption, true));
  }
}

// Can be called at any time, as each part returns at once if it has nothing to show: the account
// before its sheet exists, the tools while they are closed, and the publishing sheet while no
// listing is chosen.
void ModuleStoreView::rebuildSheets() {
  rebuildAccount();
  rebuildTools();
  rebuildPublishing();
}

// A sheet over `parent` whose closing, by Done or by the window, runs `closed`.
static QDialog* storeSheet(QWidget* parent, const QString& title, int width, std::function<void()> closed) {
  // A width above 0 makes a sheet that is fixed in width and follows its content in height. A
  // width of 0 makes an ordinary resizable dialog, which the creator tools use because their
  // content scrolls.
  QDialog* sheet = width > 0 ? new FittingSheet(parent) : new QDialog(parent);
  // A sheet takes the page's text size and colours, now and as they change.
  sheet->setAttribute(Qt::WA_WindowPropagation);
  sheet->setWindowTitle(title);
  if (width > 0) sheet->setFixedWidth(width);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(26, 26, 26, 26);
  column->setSpacing(18);
  // Qt sends finished when a dialog is closed or rejected, but not for a plain hide(). The
  // handlers passed in can therefore hide the sheet themselves without being called a second time.
  QObject::connect(sheet, &QDialog::finished, sheet, [closed = std::move(closed)](int) { closed(); });
  return sheet;
}

void ModuleStoreView::setShowsTools(bool shows) {
  // Done and the window's close button both end up here, and the second of two equal calls must do
  // nothing.
  if (showsTools_ == shows) return;
  // The flag is set before the rebuilds below because listingRow and rebuildTools both read it.
  showsTools_ = shows;
  // The sheet opens as new each time: its disclosures folded.
  if (shows) troubleshootingOpen_ = diagnosticOpen_ = false;
  if (shows && !tools_) {
    tools_ = storeSheet(this, tr("Creator tools"), 0, [this] { setShowsTools(false); });
    tools_->setMinimumSize(560, 560);
    tools_->resize(640, 640);
    // The header stays; only the content below it scrolls.
    auto* sheet = static_cast<QVBoxLayout*>(tools_->layout());
    auto* header = new QHBoxLayout;
    header->addWidget(titleLabel(tr("Creator tools"), tools_));
    header->addStretch();
    auto* done = new QPushButton(tr("Done"), tools_);
    done->setObjectName(QStringLiteral("toolsDone"));
    QObject::connect(done, &QPushButton::clicked, this, [this] { setShowsTools(false); });
    header->addWidget(done);
    sheet->addLayout(header);
    auto* scroll = new QScrollArea(tools_);
    scroll->setObjectName(QStringLiteral("toolsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);
    scroll->setWidget(content);
    sheet->addWidget(scroll, 1);
    toolsContent_ = content;
  }
  // Rows of publishable listings gain or lose their edit and publish links with the tools, so the
  // page behind the sheet is rebuilt as well. When closing, rebuildTools returns straight away and
  // the hidden sheet keeps its contents until it is opened again.
  rebuildLists();
  rebuildTools();
  if (!tools_) return;
  if (shows) {
    tools_->show();
  } else {
    tools_->hide();
  }
}

void ModuleStoreView::rebuildTools() {
  if (!tools_ || !showsTools_) return;
  // Focus is noted for the whole sheet although just the scrolled content is replaced. If the Done
  // button in the header has it, no new namesake turns up and the focus stays where it is.
  const KeptFocus kept(tools_);
  QWidget* const content = toolsContent_;
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  clearLayout(column);
  auto* profile = headedStack(
      16, tr("Your creator profile"),
      tr("Your public name appears with the modules you publish. Your email stays private."), content);
  auto* nameRow = new QHBoxLayout;
  auto* name = new QLineEdit(store_->publicName(), content);
  name->setObjectName(QStringLiteral("publicName"));
  name->installEventFilter(returnStaysInField());
  name->setPlaceholderText(tr("Public name"));
  name->setMaximumWidth(260);
  auto* save = new QPushButton(tr("Save"), content);
  save->setObjectName(QStringLiteral("savePublicName"));
  // The limits count characters as the reader sees them, not code units: an e with a combining
  // accent counts as one and is too short, while "Al" passes. The lambda reads the name from the
  // store each time, which lets the text handler below reuse it.
  const auto saveable = [this] {
    const qsizetype length = graphemeCount(store_->publicName());
    return !store_->busy() && store_->isSignedIn() && length >= 2 && length <= 40;
  };
  save->setEnabled(saveable());
  QObject::connect(name, &QLineEdit::textEdited, this, [this, save, saveable](const QString& text) {
    // The store must have the new name before saveable is asked, because saveable looks at the
    // store and not at the field.
    store_->setPublicName(text);
    save->setEnabled(saveable());
  });
  QObject::connect(save, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto saving = store_->savePublicName(); });
  nameRow->addWidget(name);
  nameRow->addWidget(save);
  nameRow->addStretch();
  profile->addLayout(nameRow);
  auto* signIn = new QVBoxLayout;
  signIn->setSpacing(12);
  addSignInControls(content, signIn);
  profile->addLayout(signIn);
  profile->addWidget(storeDivider(content));
  if (store_->catalog()) {
    for (const auto& listing : store_->catalog()->listings) {
      // showsTools_ is true whenever this runs, so these rows carry the edit and publish links.
      if (listing.canPublish) profile->addWidget(listingRow(listing, content));
    }
  }
  column->addLayout(profile);
  column->addWidget(disclosure(content, "advancedTroubleshooting", tr("Advanced troubleshooting"), &troubleshootingOpen_));
  if (troubleshootingOpen_) {
    auto* troubleshooting = new QVBoxLayout;
    troubleshooting->setSpacing(12);
    addDiagnostics(content, troubleshooting);
    column->addLayout(troubleshooting);
  }
  column->addStretch();
}

QToolButton* ModuleStoreView::disclosure(QWidget* sheet, const char* name, const QString& title, bool* open) {
  auto* toggle = new QToolButton(sheet);
  toggle->setObjectName(QString::fromLatin1(name));
  toggle->setText(title);
  toggle->setCheckable(true);
  // The state is set before the signal is connected. The other way round, building an open
  // disclosure would send toggled, which rebuilds the sheet, which builds the disclosure again
  // without end.
  toggle->setChecked(*open);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setArrowType(*open ? Qt::DownArrow : Qt::RightArrow);
  // The open flag is a member of the view and so outlasts this button, which the rebuild replaces
  // while its own signal is still being delivered. The new button has the same object name, so
  // KeptFocus passes the keyboard focus on to it.
  QObject::connect(toggle, &QToolButton::toggled, this, [this, open](bool opened) {
    *open = opened;
    rebuildTools();
  });
  return toggle;
}

void ModuleStoreView::addDiagnostics(QWidget* sheet, QVBoxLayout* column) {
  if (!library_) return;
  const bool busy = library_->isBusy();
  if (library_->isSafeMode()) {
    // The recovery notice is one stack of its own, 8 apart, inside the
    // troubleshooting column.
    auto* notice = new QWidget(sheet);
    notice->setObjectName(QStringLiteral("recoveryNotice"));
    auto* stack = new QVBoxLayout(notice);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    column->addWidget(notice);
    addRecoveryNotice(notice, stack, busy);
  }
  addModuleDiagnostic(sheet, column);
}

void ModuleStoreView::addRecoveryNotice(QWidget* sheet, QVBoxLayout* column, bool busy) {
  auto* paused = new QHBoxLayout;
  auto* shield = new TextSizedSymbolLabel(QStringLiteral("shield.lefthalf.filled"), QPalette::WindowText, sheet);
  shield->setObjectName(QStringLiteral("recoveryShield"));
  // The label's callout size, so the symbol grows with its words.
  setRelativeTextSize(*shield, calloutFactor);
  paused->addWidget(shield, 0, Qt::AlignTop);
  paused->addWidget(
      styled(plainLabel(tr("Optional modules are paused for recovery"), sheet, "recoveryLabel"), TextSize::callout,
             false),
      1);
  column->addLayout(paused);
  column->addWidget(styled(plainLabel(tr("Your library is preserved. Restore the last healthy checkpoint, or start "
                                         "with an empty module library."), sheet),
                           TextSize::caption, true));
  const ModuleCreatorDocument& document = library_->document();
  // With neither a draft nor an installed module there is nothing to keep, and the menu button is
  // left out.
  if (document.draft || !document.installed.isEmpty()) {
    auto* review = new QToolButton(sheet);
    review->setObjectName(QStringLiteral("keepForReview"));
    review->setText(tr("Keep a recipe for AI review"));
    review->setPopupMode(QToolButton::InstantPopup);
    review->setEnabled(!busy);
    auto* menu = new QMenu(review);
    // Each menu entry owns a copy of its recipe, so a document that changes while the menu is open
    // cannot leave an entry pointing at something gone.
    const auto keep = [this](ModuleRecipe recipe) {
      [[maybe_unused]] auto keeping = library_->preserveRecipeForReview(std::move(recipe));
    };
    if (document.draft) menu->addAction(tr("Current draft"), this, [keep, draft = *document.draft] { keep(draft); });
    for (const auto& module : document.installed) {
      // Recipe names are outside text: never read as a mnemonic.
      QString name = module.recipe.name;
      menu->addAction(literalMnemonicText(name), this, [keep, recipe = module.recipe] { keep(recipe); });
    }
    review->setMenu(menu);
    column->addWidget(review, 0, Qt::AlignLeft);
  }
  auto* buttons = new QHBoxLayout;
  // The flag beside each title is what restoreLibrary receives: false to bring back the working
  // modules, true to start with an empty library.
  for (auto [title, empty] : {std::pair{tr("Restore working modules"), false}, std::pair{tr("Start without modules"), true}}) {
    auto* button = new QPushButton(title, sheet);
    button->setEnabled(!busy);
    QObject::connect(button, &QPushButton::clicked, this,
                     [this, empty] { [[maybe_unused]] auto restoring = library_->restoreLibrary(empty); });
    buttons->addWidget(button);
  }
  buttons->addStretch();
  column->addLayout(buttons);
  if (library_->error()) {
    column->addWidget(redCaption(plainLabel(*library_->error(), sheet, "recoveryError")));
  }
}

void ModuleStoreView::addModuleDiagnostic(QWidget* sheet, QVBoxLayout* column) {
  const auto& report = library_->localTest();
  using Status = ModuleLocalTestReport::Status;
  // A missing report or any status other than failed or interrupted adds nothing at all, not even
  // the folded heading.
  if (!report || (report->status != Status::failed && report->status != Status::interrupted)) return;
  column->addWidget(disclosure(sheet, "moduleDiagnostic", tr("Module diagnostic"), &diagnosticOpen_));
  if (!diagnosticOpen_) return;
  auto* summary = styled(plainLabel(report->summary(), sheet, "diagnosticSummary"), TextSize::caption, false);
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(summary);
  column->addWidget(styled(plainLabel(library_->isSafeMode()
                                          ? tr("Restore working modules or start without modules before "
                                               "preparing a repair.")
                                          : tr("The recipe and this diagnostic are prepared in AI Chat, where you "
                                               "review them and send them."),
                                      sheet, "diagnosticCaption"),
                           TextSize::caption, true));
  auto* repair = new QPushButton(tr("Prepare repair in AI Chat"), sheet);
  repair->setObjectName(QStringLiteral("prepareRepair"));
  repair->setEnabled(library_->isAvailable());
  QObject::connect(repair, &QPushButton::clicked, this, [this] { prepareRepair(); });
  column->addWidget(repair);
}

void ModuleStoreView::prepareRepair() {
  if (!library_) return;
  QPointer<ModuleStoreView> self(this);
  [[maybe_unused]] auto preparing = [](QPointer<ModuleStoreView> view) -> QCoro::Task<void> {
    auto running = view->library_->prepareRepair();
    co_await std::move(running);
    // An error with empty text does not count as a failure here. After a real one the tools sheet
    // stays open and the chat is not brought up.
    if (!view || !view->library_ || (view->library_->error() && !view->library_->error()->isEmpty())) co_return;
    view->setShowsTools(false);
    view->app_.setShowsAIChatModule(true);
    view->app_.expandModule(DesktopModule::aiChat, false);
  }(self);
}

void ModuleStoreView::beginPublishingUpdate(const ModuleStoreListing& listing) {
  // Each opening starts with empty notes, and the listing is set before rebuildPublishing, which
  // does nothing without one. Later rebuilds of the open sheet keep the notes, since they do not
  // pass through here.
  releaseNotes_.clear();
  publishing_ = listing;
  if (!publishingSheet_) {
    // The sheet is made once, with the creator tools as its parent if they exist, so that it
    // stands above them; otherwise it belongs to the page.
    publishingSheet_ = storeSheet(tools_ ? static_cast<QWidget*>(tools_.data()) : this, tr("Publish an update"), 430,
                                  [this] { cancelPublishing(); });
  }
  rebuildPublishing();
  publishingSheet_->show();
}

void ModuleStoreView::cancelPublishing() {
  // Clearing the listing first stops later model signals from rebuilding the hidden sheet. Cancel,
  // closing the window and a successful publish all come through here.
  publishing_.reset();
  if (publishingSheet_) publishingSheet_->hide();
}

void ModuleStoreView::rebuildPublishing() {
  if (!publishingSheet_ || !publishing_) return;
  const KeptFocus kept(publishingSheet_);
  auto* column = static_cast<QVBoxLayout*>(publishingSheet_->layout());
  clearLayout(column);
  QWidget* sheet = publishingSheet_;
  // The sheet's title-3 style: a factor of the window's body text.
  column->addWidget(titleLabel(tr("Publish an update"), sheet, 1.15));
  // The number shown is the one the update would get: a listing at revision 4 reads "Revision 5".
  column->addWidget(secondary(plainLabel(tr("%1 · Revision %2").arg(publishing_->name).arg(publishing_->revision + 1),
                                         sheet, "publishingListing")));
  // Everything further down describes or sends the draft, so without one the sheet ends after the
  // listing's line.
  if (!library_ || !library_->document().draft) return;
  // A copy, so that the publish handler sends the same recipe whose name and summary stand in the
  // sheet.
  const ModuleRecipe draft = *library_->document().draft;
  auto* name = plainLabel(draft.name, sheet, "draftName");
  QFont headline = name->font();
  headline.setWeight(QFont::DemiBold);
  name->setFont(headline);
  column->addWidget(name);
  column->addWidget(styled(plainLabel(draft.summary, sheet, "draftSummary"), TextSize::callout, true));
  column->addWidget(styled(plainLabel(tr("Orvanta checks the draft locally and validates it on the server, then "
                                         "publishes it automatically if it passes."),
                                      sheet),
                           TextSize::caption, true));
  // This is a snapshot that the publish handlers below capture. It stays right because a change in
  // the store's or the library's busy state rebuilds the sheet and takes a new one.
  const bool available = library_->isAvailable() && !store_->busy();
  auto* check = new QPushButton(library_->isTesting() ? tr("Checking locally…") : tr("Test locally"), sheet);
  check->setObjectName(QStringLiteral("testLocally"));
  check->setEnabled(available);
  QObject::connect(check, &QPushButton::clicked, this,
                   [this] { [[maybe_unused]] auto checking = library_->checkDraftLocally(); });
  column->addWidget(check);
  // The result of the local check picks the words here and nothing more; it does not enable or
  // disable the publish button.
  column->addWidget(styled(plainLabel(library_->draftPassedLocalChecks() ? tr("Local checks passed")
                                                                         : tr("This draft needs a local check"),
                                      sheet, "localCheckStatus"),
                           TextSize::caption, true));
  if (library_->error()) column->addWidget(redCaption(plainLabel(*library_->error(), sheet, "creatorError")));
  auto* notes = new QPlainTextEdit(releaseNotes_, sheet);
  notes->setObjectName(QStringLiteral("releaseNotes"));
  notes->setPlaceholderText(tr("What changed?"));
  // Three lines high when short, growing with the text to five, then scrolling.
  const auto fitNotes = [notes] {
    // A plain text edit's document reports its height in lines and not in pixels. One line is
    // raised to 3, four stay 4, and nine are cut to 5, after which the field scrolls.
    const int lines = std::clamp(qRound(notes->document()->documentLayout()->documentSize().height()), 3, 5);
    // With a line spacing of 16, four lines, a document margin of 4 and a frame of 1, the height
    // is 64 + 8 + 2 = 74. Leaving out margin or frame would cut into the last line.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * lines +
                          qRound(2 * notes->document()->documentMargin()) + 2 * notes->frameWidth());
  };
  QObject::connect(notes->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, notes,
                   fitNotes);
  // Notes restored by a rebuild may already run to several lines, so the height is set once
  // without waiting for a change.
  fitNotes();
  column->addWidget(notes);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(tr("Cancel"), sheet);
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { cancelPublishing(); });
  auto* publish = new QPushButton(store_->busy() ? tr("Checking and publishing…") : tr("Publish update"), sheet);
  publish->setObjectName(QStringLiteral("publish"));
  publish->setDefault(true);
  // The limit is 1000 bytes of UTF-8, not characters: 500 letters of two bytes each just fit, and
  // one more switches the button off.
  const auto publishable = [this, available] { return available && releaseNotes_.toUtf8().size() <= 1000; };
  publish->setEnabled(publishable());
  QObject::connect(notes, &QPlainTextEdit::textChanged, this, [this, notes, publish, publishable] {
    // The member is updated first because publishable measures it. Keeping the text there also
    // carries it across a rebuild.
    releaseNotes_ = notes->toPlainText();
    publish->setEnabled(publishable());
  });
  // Cancelling clears publishing_, so the handler works with its own copy of the listing.
  const ModuleStoreListing listing = *publishing_;
  QObject::connect(publish, &QPushButton::clicked, this, [this, listing, draft] {
    QPointer<ModuleStoreView> self(this);
    [[maybe_unused]] auto publishing = [](QPointer<ModuleStoreView> view, ModuleStoreListing target,
                                          ModuleRecipe recipe) -> QCoro::Task<void> {
      if (!view->library_) co_return;
      // The notes are read when the button is pressed and so include the latest typing, while
      // listing and draft are those the sheet was built with.
      auto running = view->store_->publishUpdate(target, recipe, view->releaseNotes_, *view->library_);
      co_await std::move(running);
      // The sheet closes only if the store reports no error. After a failure it stays open with
      // the notes intact, and the store's error is shown beneath the buttons.
      if (view && !view->store_->error()) view->cancelPublishing();
    }(self, listing, draft);
  });
  buttons->addWidget(cancel);
  buttons->addStretch();
  buttons->addWidget(publish);
  column->addLayout(buttons);
  if (store_->error()) column->addWidget(redCaption(plainLabel(*store_->error(), sheet, "publishingError")));
}

void ModuleStoreView::editInAIChat(const ModuleStoreListing& listing) {
  if (!library_) return;
  QPointer<ModuleStoreView> self(this);
  [[maybe_unused]] auto editing = [](QPointer<ModuleStoreView> view, ModuleStoreListing target) -> QCoro::Task<void> {
    // The coroutine runs to this call without a pause, so the test of library_ above still holds
    // when it is dereferenced.
    auto opening = view->store_->edit(target, *view->library_);
    co_await std::move(opening);
    // If opening the listing for editing failed, the tools sheet stays open and the chat is left
    // alone.
    if (!view || view->store_->error()) co_return;
    view->setShowsTools(false);
    view->app_.setShowsAIChatModule(true);
    view->app_.expandModule(DesktopModule::aiChat, false);
  }(self, listing);
}

}  // namespace Orvanta
