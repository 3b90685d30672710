/*
 * Builds the settings window: a search field with its result rows above three tabs, and in each
 * tab a page picker over stacked pages. SettingsViewState holds the query, the selected tab and
 * pages, and the requests for dialogs. Controls call its setters, and its change signals come back
 * through `follow` to update the controls, while presentDialogs turns its flags into dialogs and
 * clears them on closing. Because `follow` also refreshes at once, whatever a refresh touches must
 * be built before it is tied. installSettingsWindow hands AppScenes the functions that make this
 * window and the documentation window.
 */
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/shell/settings/SettingsView.h"

#include <QFrame>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <iterator>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/hosted/TessarineBillingConfiguration.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/store/views/ModuleStoreView.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/AIMemoryManagerView.h"
#include "app/shell/settings/AboutSettingsPage.h"
#include "app/shell/settings/GeneralSettingsPages.h"
#include "app/shell/settings/ModulesSettingsPage.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/system/ProcessThermalState.h"

namespace Orvanta {

namespace {

// Draws the tabs' symbols again when the tab bar's font changes (the text size).
class TabSymbolsFollowFont final : public QObject {
 public:
  // The bar is the parent, so the filter lives exactly as long as the bar it watches and nobody
  // else has to delete it.
  TabSymbolsFollowFont(QTabBar& bar, std::function<void()> draw) : QObject(&bar), draw_(std::move(draw)) {
    bar.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FontChange) draw_();
    // Never consumes the event: the bar must still handle its own font change.
    return false;
  }

 private:
  std::function<void()> draw_;
};

// A page whose content is made on its first showing.
class LazySettingsPage : public QWidget {
 public:
  // `make` is kept, not called, so whatever it captures must still be alive at the first showing,
  // which may come long after construction or not at all.
  LazySettingsPage(std::function<QWidget*(QWidget*)> make, QWidget* parent) : QWidget(parent), make_(std::move(make)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!make_) return;
    // The function is taken out and the member cleared before it runs, so a second show event,
    // even one arriving while the content is being made, finds nothing to make. The explicit null
    // is needed because a moved-from std::function has no specified state.
    auto make = std::move(make_);
    make_ = nullptr;
    layout()->addWidget(make(this));
  }

 private:
  std::function<QWidget*(QWidget*)> make_;
};

// The position is the tab's index: this order must match the addTab calls and the symbols array in
// the SettingsView constructor. A tab added or moved in one place has to change in all three.
const QStringList tabTags{QStringLiteral("general"), QStringLiteral("modules"), QStringLiteral("about")};

// A tab's page picker over its stacked pages; an unknown page value shows
// the first page with no option chosen. The pages are made after the picker,
// so that Tab reaches it before them, as they read.
QWidget* pagedTab(QWidget* parent, SettingsViewState& state, const QString& name, const QString& title,
                  const std::vector<std::pair<QString, QString>>& pages,
                  const std::function<std::vector<QWidget*>()>& makeBodies,
                  const QString& (SettingsViewState::*page)() const, void (SettingsViewState::*setPage)(QString),
                  void (SettingsViewState::*pageChanged)()) {
  auto* tab = new QWidget(parent);
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* picker = new SegmentedPicker(title, tab);
  picker->setObjectName(name + QStringLiteral("PagePicker"));
  // An option's tag is its index in `pages`, the link between picker, page value and stack. With
  // "app", "layout" and "thermal", choosing Thermal gives 2, and `pages[2].first` is the value
  // stored.
  for (int index = 0; index < static_cast<int>(pages.size()); ++index) picker->addOption(pages[index].second, index);
  auto* pickerRow = new QHBoxLayout;
  pickerRow->setContentsMargins(12, 10, 12, 10);
  pickerRow->addStretch(1);
  pickerRow->addWidget(picker);
  pickerRow->addStretch(1);
  column->addLayout(pickerRow);
  column->addWidget(settingsDivider(tab));
  auto* stack = new QStackedWidget(tab);
  // The bodies must come in the order of `pages`, as the stack is switched by the same index.
  // addWidget makes the stack their parent, whatever parent they were made with.
  for (auto* body : makeBodies()) stack->addWidget(body);
  column->addWidget(stack, 1);
  // `pages` is copied into both lambdas because the parameter refers to a list that the caller
  // builds for this call alone. `state` is held by reference and has to outlive the tab.
  picker->chosen = [&state, setPage, pages](int index) { (state.*setPage)(pages[index].first); };
  // The first refresh runs here, so the tab opens on the page the state already holds. Later ones
  // end with `tab`, the receiver of the connection.
  follow(&state, tab, [&state, page, pages, picker, stack] {
    const QString current = (state.*page)();
    int shown = 0;
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
      if (pages[index].first == current) shown = index;
    }
    // Index 0 alone cannot tell "the first page" from "not found", hence the separate test. For
    // "layout" `shown` is 1 and option 1 is checked; for a value not in the list `shown` stays 0,
    // the picker gets -1, a tag no option has, and the stack shows page 0.
    const bool known = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.first == current; });
    known ? picker->setCurrent(shown) : picker->setCurrent(-1);
    stack->setCurrentIndex(shown);
  }, pageChanged);
  return tab;
}

}  // namespace

// The state is a child of the view and is made before any widget, since the tabs, the search field
// and the dialogs all tie themselves to it.
SettingsView::SettingsView(AppModel& model, SettingsViewServices services, QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(std::move(services)),
      state_(new SettingsViewState(model, ProcessThermalState::shared().thermalState(), this)) {
  setObjectName(QStringLiteral("settingsView"));
  setMinimumSize(620, 560);
  resize(720, 640);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget(this);
  auto* barRows = new QVBoxLayout(bar);
  barRows->setContentsMargins(16, 10, 16, 10);
  barRows->setSpacing(8);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("settingsSearchField"));
  search_->setPlaceholderText(settingsText("Search settings or tasks"));
  search_->setAccessibleName(settingsText("Search settings"));
  // The filter lets Escape clear a typed search before the window's close shortcut can take the
  // key.
  search_->installEventFilter(this);
  barRows->addWidget(search_);
  results_ = new QWidget(bar);
  results_->setObjectName(QStringLiteral("settingsSearchResults"));
  auto* resultsColumn = new QVBoxLayout(results_);
  resultsColumn->setContentsMargins(0, 0, 0, 0);
  auto* resultList = new QWidget;
  resultRows_ = new QVBoxLayout(resultList);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(4);
  // The cast is unchecked: it depends on scrollingPage returning a QScrollArea behind its QWidget
  // pointer. The height limit below makes a long result list scroll rather than push the tabs
  // down.
  auto* resultScroll = static_cast<QScrollArea*>(scrollingPage(resultList, results_));
  resultScroll->setMaximumHeight(160);
  resultsColumn->addWidget(resultScroll);
  barRows->addWidget(results_);
  column->addWidget(bar);
  // textEdited fires for the user's typing and not for setText, so the refresh below can write the
  // field without setting the query again.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { state_->setSettingsQuery(text); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { state_->submitSettingsSearch(); });
  follow(state_, this, [this] {
    // While the user types, the field already equals the query. Calling setText anyway would move
    // the cursor to the end in the middle of an edit, so it is kept for queries that change
    // elsewhere, such as a clearing by Escape.
    if (search_->text() != state_->settingsQuery()) search_->setText(state_->settingsQuery());
    refreshSearchResults();
  }, &SettingsViewState::settingsQueryChanged);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("settingsTabs"));
  tabs_->addTab(generalTab(), settingsText("General"));
  tabs_->addTab(modulesTab(), settingsText("Modules"));
  tabs_->addTab(aboutTab(), settingsText("About"));
  // The tabs' symbols in the text's colour of either appearance, as large as
  // the tabs' titles at every text size.
  const auto drawTabSymbols = [tabs = tabs_] {
    // Measured from the tab bar's font, not the tab widget's, since that is the font the titles
    // are drawn in and the one the filter below watches.
    const int side = textSymbolSide(tabs->tabBar()->font());
    tabs->setIconSize(QSize(side, side));
    const QColor ink = tabs->palette().color(QPalette::WindowText);
    constexpr const char* symbols[] = {"gear", "square.grid.2x2", "info.circle"};
    for (int index = 0; index < std::ssize(symbols); ++index)
      tabs->setTabIcon(index, symbolIcon(QString::fromLatin1(symbols[index]), ink, side));
  };
  // One drawing serves two triggers: the palette, for the ink, and the tab bar's font, for the
  // size.
  followPalette(*tabs_, drawTabSymbols);
  new TabSymbolsFollowFont(*tabs_->tabBar(), drawTabSymbols);
  column->addWidget(tabs_, 1);
  // Connected after the tabs are added on purpose: adding the first tab to an empty QTabWidget
  // makes it current and emits currentChanged, which would overwrite the state's selected tab with
  // "general".
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index < tabTags.size()) state_->setSelectedTab(tabTags[index]);
  });
  follow(state_, tabs_, [this] {
    // Blocking the tab widget silences its own currentChanged, so the state is not written back
    // to. The page still switches, as that is driven by the inner tab bar, whose signals are not
    // blocked.
    const QSignalBlocker blocker(tabs_);
    // indexOf gives -1 for a tag not in the list, and max turns that into 0, the General tab.
    tabs_->setCurrentIndex(std::max<qsizetype>(0, tabTags.indexOf(state_->selectedTab())));
  }, &SettingsViewState::selectedTabChanged);

  // The theme colour is the window's tint.
  follow(&model, this, [this, &model] {
    // Starts from the current palette and replaces one role, so the other colours stay as they
    // are.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, tintColor(model.tessarineThemeColor()));
    setPalette(colours);
  }, &AppModel::tessarineThemeColorChanged);

  // Requests arriving while the window is open; the first one is taken on show.
  connect(&model, &AppModel::moduleSettingsRequestChanged, state_, &SettingsViewState::handlePendingSettingsRequests);
  // Both kinds of request lead to the same handler, which showEvent also calls for requests made
  // before these connections existed or while the window was hidden.
  connect(&model, &AppModel::settingsDestinationRequestChanged, state_,
          &SettingsViewState::handlePendingSettingsRequests);
  // Closes as the desktop's other windows do; open dialogs and popups take
  // these keys first.
  auto* close = new QShortcut(this);
  close->setObjectName(QStringLiteral("settingsCloseShortcut"));
  close->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  close->setContext(Qt::WindowShortcut);
  // Closes the top-level window, which need not be this widget.
  connect(close, &QShortcut::activated, this, [this] { window()->close(); });
  presentDialogs();
}

SettingsView::~SettingsView() = default;

// Escape in a typed search gives the search up, as a search entry does; the
// next Escape closes the window.
bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
  // The order of the tests matters: the casts to QKeyEvent hold only once the type is known to be
  // one of the two key events. An empty field fails the test, so Escape then goes on to the close
  // shortcut.
  const bool typedEscape = watched == search_ && !search_->text().isEmpty() &&
                           (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                           static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
  if (!typedEscape) return QWidget::eventFilter(watched, event);
  // Qt sends ShortcutOverride before it tries shortcuts. Accepting it claims the key for the
  // field, so settingsCloseShortcut does not fire and the same key arrives again as a KeyPress.
  event->accept();
  // The first of the two events only claims the key; the search is cleared on the second. The
  // field itself empties through the settingsQueryChanged refresh.
  if (event->type() == QEvent::KeyPress) state_->setSettingsQuery({});
  return true;
}

QWidget* SettingsView::dialog() const { return dialog_.data(); }

// A result row's style sheet keeps the font it was made with: the rows are
// made again at the window's new text size.
void SettingsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The null test covers a font change that arrives before the constructor has made the result
  // rows.
  if (event->type() == QEvent::FontChange && resultRows_) refreshSearchResults();
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, for example on restoring a minimised window.
  // `sized_` limits the enlargement to the first real show, so a size the user picks later is
  // kept.
  if (!event->spontaneous() && !sized_) {
    sized_ = true;
    // expandedTo takes the larger value in each direction: a window of 800 by 500 becomes 800 by
    // 640, and one already larger is left alone.
    window()->resize(window()->size().expandedTo(QSize(720, 640)));
  }
  // Onboarding closes this window while it runs and brings it back after an arrangement.
  if (auto* onboarding = sharedDesktopOnboardingController()) onboarding->registerSettingsWindow(window());
  state_->reloadCompletedTourVersion();
  state_->handlePendingSettingsRequests();
}

QWidget* SettingsView::generalTab() {
  return pagedTab(this, *state_, QStringLiteral("General"), settingsText("General"),
                  {{QStringLiteral("app"), settingsText("App")},
                   {QStringLiteral("layout"), settingsText("Layout")},
                   {QStringLiteral("thermal"), settingsText("Thermal")}},
                  [this] {
                    // In the order of the list above: app, layout, thermal. All three are made
                    // with the tab, unlike the store page in modulesTab.
                    return std::vector<QWidget*>{appSettingsPage(*state_, services_.usage, this),
                                                 layoutSettingsPage(*state_, this), thermalSettingsPage(*state_, this)};
                  },
                  &SettingsViewState::generalPage, &SettingsViewState::setGeneralPage,
                  &SettingsViewState::generalPageChanged);
}

QWidget* SettingsView::modulesTab() {
  return pagedTab(this, *state_, QStringLiteral("Modules"), settingsText("Modules"),
                  {{QStringLiteral("builtIn"), settingsText("Built-in modules")},
                   {QStringLiteral("store"), settingsText("Module Store")}},
                  [this] {
                    modules_ = new ModulesSettingsPage(*state_, this);
                    // The store page, with its own store model on a new hosted
                    // client, is made when it is first shown.
                    auto* store = new LazySettingsPage([this](QWidget* holder) {
                      // `library` is null when the model's creator control is not a
                      // ModuleCreatorModel, and is passed on as it is.
                      auto* library = dynamic_cast<ModuleCreatorModel*>(model_.moduleCreatorControl());
                      auto storeModel =
                          std::make_unique<ModuleStoreModel>(currentTessarineBillingClient(model_.defaults()));
                      auto* page = new ModuleStoreView(model_, library, std::move(storeModel), holder);
                      page->setObjectName(QStringLiteral("moduleStoreView"));
                      return page;
                    }, this);
                    // The same order as "builtIn" and "store" above; the second is still an empty
                    // holder at this point.
                    return std::vector<QWidget*>{modules_, store};
                  },
                  &SettingsViewState::modulesPage, &SettingsViewState::setModulesPage,
                  &SettingsViewState::modulesPageChanged);
}

QWidget* SettingsView::aboutTab() {
  return pagedTab(this, *state_, QStringLiteral("About"), settingsText("About"),
                  {{QStringLiteral("about"), settingsText("About")},
                   {QStringLiteral("documentation"), settingsText("Documentation")}},
                  [this] {
                    auto* about = new QWidget(this);
                    auto* aboutColumn = new QVBoxLayout(about);
                    aboutColumn->setContentsMargins(0, 0, 0, 0);
                    aboutColumn->addWidget(scrollingPage(aboutCard(*state_, nullptr), about));
                    auto* documents = new ModuleDocumentationSettingsView(services_.openDocumentation, this);
                    return std::vector<QWidget*>{about, documents};
                  },
                  &SettingsViewState::aboutPage, &SettingsViewState::setAboutPage,
                  &SettingsViewState::aboutPageChanged);
}

void SettingsView::refreshSearchResults() {
  // takeAt only detaches an item from the layout, and deleting the item leaves its widget alone,
  // so both are deleted. For the closing stretch widget() is null, which delete accepts.
  while (auto* item = resultRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QString query = state_->settingsQuery();
  // A query of spaces counts as empty: the result area is hidden and no matching is done. The old
  // rows are already gone by then.
  results_->setVisible(!query.trimmed().isEmpty());
  if (query.trimmed().isEmpty()) return;
  const auto destinations = state_->matchingSettingsDestinations();
  const auto modules = state_->matchingModules();
  // Made inside the list, so that each row takes the window's text size.
  QWidget* list = resultRows_->parentWidget();
  const auto addRow = [this, list](const QString& text, std::function<void()> open) {
    auto* row = new QPushButton(text, list);
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("text-align: left; padding: 5px;"));
    connect(row, &QPushButton::clicked, this, std::move(open));
    resultRows_->addWidget(row);
  };
  if (destinations.isEmpty() && modules.isEmpty()) {
    resultRows_->addWidget(captionLabel(settingsText("No settings found. Try weather, wallpaper or microphone."), list));
    return;
  }
  for (const auto destination : destinations) {
    // A QPushButton reads "&" in its text as the mark of a mnemonic, so the titles go through
    // literalMnemonicText.
    addRow(literalMnemonicText(label(destination)), [this, destination] { state_->openSettingsDestination(destination); });
  }
  // At most eight modules are listed: with twelve matches the last four are left out. The settings
  // destinations above have no such limit.
  for (const auto module : modules.mid(0, 8)) {
    addRow(literalMnemonicText(settingsText("Modules → %1").arg(title(module))), [this, module] { state_->openModuleSettings(module); });
  }
  // Takes up the spare height, so that a few rows stay together at the top.
  resultRows_->addStretch(1);
}

// Connects the state's flags to their dialogs and opens nothing itself. The pattern is the same
// throughout: a flag is set, its handler opens the dialog, and closing the dialog resets the flag.
// That reset signals again, which is why the handlers first return when the flag is clear.
void SettingsView::presentDialogs() {
  // Window-modal: the rest of the application stays usable.
  const auto confirm = [this](const QString& title, const QString& text, const QString& action,
                              std::function<void()> confirmed, std::function<void()> closed) {
    auto* box = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::Cancel, window());
    setAlertTexts(*box, title, text);
    box->setObjectName(QStringLiteral("settingsConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    auto* destructive = box->addButton(action, QMessageBox::DestructiveRole);
    // Return must not do what cannot be undone.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // `confirmed` runs only for the destructive button; Cancel, Escape and closing the box all
    // skip it. `closed` runs in every case and last, so the flag is reset whatever the answer was.
    connect(box, &QMessageBox::finished, this, [box, destructive, confirmed, closed] {
      if (box->clickedButton() == destructive) confirmed();
      closed();
    });
    dialog_ = box;
    // open() returns at once, so the answer can only come through `finished` above.
    box->open();
  };
  connect(state_, &SettingsViewState::confirmingClearHistoryChanged, this, [this, confirm] {
    if (!state_->confirmingClearHistory()) return;
    confirm(settingsText("Clear all temperature history?"), settingsText("This cannot be undone."),
            settingsText("Clear History"), [this] { model_.clearTemperatureHistory(); },
            [this] { state_->setConfirmingClearHistory(false); });
  });
  connect(state_, &SettingsViewState::confirmingResetAIHistoryChanged, this, [this, confirm] {
    if (!state_->confirmingResetAIHistory()) return;
    confirm(settingsText("Reset AI history?"),
            settingsText("This deletes every local AI conversation, compacted summary, structured memory, and "
                         "History.md. User Memory.md and project files are preserved."),
            settingsText("Reset AI History"),
            [this] { [[maybe_unused]] auto resetting = model_.resetAIHistory(); },
            [this] { state_->setConfirmingResetAIHistory(false); });
  });
  connect(state_, &SettingsViewState::showingAPIUsageChanged, this, [this] {
    if (!state_->showingAPIUsage()) return;
    auto* sheet = new APIUsageDisclosureView(window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { state_->setShowingAPIUsage(false); });
    dialog_ = sheet;
    sheet->open();
  });
  connect(state_, &SettingsViewState::showingAIMemoryManagerChanged, this, [this] {
    if (!state_->showingAIMemoryManager()) return;
    auto* session = dynamic_cast<AIChatSessionModel*>(model_.aiChatSession());
    // Null both when there is no chat session and when it is of another type. No dialog will then
    // close to reset the flag, so it is reset here.
    if (!session) {
      state_->setShowingAIMemoryManager(false);
      return;
    }
    auto* sheet = new AIMemoryManagerView(*session, window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { state_->setShowingAIMemoryManager(false); });
    dialog_ = sheet;
    sheet->open();
  });
  connect(state_, &SettingsViewState::helpModuleChanged, this, [this] {
    const auto module = state_->helpModule();
    if (!module) return;
    auto* popover = new QFrame(window(), Qt::Popup);
    popover->setObjectName(QStringLiteral("gettingStartedPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->addWidget(new ModuleGettingStartedView(model_, *module, popover));
    // A QFrame has no `finished` signal, so its destruction, which WA_DeleteOnClose brings about
    // on closing, stands for it. When the whole window is torn down the state may be deleted
    // before the popover; the lambda therefore holds a guarded pointer and does not go through
    // `this`.
    connect(popover, &QObject::destroyed, this, [state = QPointer<SettingsViewState>(state_)] {
      if (state) state->setHelpModule(std::nullopt);
    });
    // Sized before it is placed, because the position is worked out from its size. For a window
    // centred on (400, 300) and a popover of 300 by 200, the top left corner lands on (250, 200).
    popover->adjustSize();
    const QRect bounds = window()->geometry();
    popover->move(bounds.center() - QPoint(popover->width() / 2, popover->height() / 2));
    dialog_ = popover;
    popover->show();
  });
}

void installSettingsWindow(AppScenes& scenes, UsageAnalytics* usage) {
  // The installed functions can be called after `scenes` is gone, so they hold it guarded, and
  // opening documentation then does nothing. `usage` is a plain pointer and must outlive the
  // windows made with it.
  QPointer<AppScenes> owner(&scenes);
  scenes.installContent(AppScene::settings, [owner, usage](AppModel& model, std::optional<DesktopModule>) -> QWidget* {
    SettingsViewServices services{usage, [owner](DesktopModule module) {
                                    if (owner) owner->openWindow(AppScene::moduleDocumentation, module);
                                  }};
    return new SettingsView(model, std::move(services));
  });
  scenes.installContent(AppScene::moduleDocumentation,
                        [](AppModel&, std::optional<DesktopModule> module) -> QWidget* {
                          // A window without a kind shows nothing.
                          if (!module) return new QWidget;
                          return new ModuleDocumentationView(*module);
                        });
}

}  // namespace Orvanta
