/*
 * Assembles the drawer and makes it follow the designer, which holds the state of the open drawer,
 * the chosen page and the sound. A click writes to the designer or calls one of its operations;
 * the designer's `changed` signal then leads to `followDesigner()`, which brings expansion, page
 * and controls up to date. Because other views may share the designer, a change made there takes
 * the same path. Pages other than Generate are built when first chosen and afterwards only shown
 * or hidden, and `refresh()` updates the contents of the page on show.
 */
#include "app/kit/controls/AccessibleValue.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/synth/instrument-editor/SynthArpChordsPage.h"
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/instrument-editor/SynthGeneratePage.h"
#include "app/synth/instrument-editor/SynthSamplePage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/instrument-editor/SynthSoundPage.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// The platform's panels; a sound package is a folder the user names.
void installPackagePanels(SynthInstrumentDesigner& designer) {
  // The panel lambdas capture nothing on purpose of lifetime: a coroutine reads captures through
  // its lambda object, which may be gone by the time the dialog closes and the body resumes.
  designer.setSavePanel([]() -> QCoro::Task<std::optional<std::filesystem::path>> {
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(SynthInstrumentDesigner::proposedPackageName);
    // AnyFile accepts a name that does not exist yet, which saving a new package needs.
    auto choosing = openFileDialog(QApplication::activeWindow(),
                                {.title = QCoreApplication::translate("SynthInstrumentEditor", "Save Sound"),
                                 .acceptMode = QFileDialog::AcceptSave,
                                 .fileMode = QFileDialog::AnyFile,
                                 .directory = proposed,
                                 .isDocumentFolder = [](const QString& path) {
                                   return isSynthSoundPackage(std::filesystem::path(path.toStdString()));
                                 }});
    co_return firstChosenPath(co_await choosing);
  });
  designer.setOpenPanel([]() -> QCoro::Task<std::optional<std::filesystem::path>> {
    // A package is a folder, so the dialog picks directories instead of files.
    auto choosing = openFileDialog(QApplication::activeWindow(),
                                {.title = QCoreApplication::translate("SynthInstrumentEditor", "Open Sound"),
                                 .fileMode = QFileDialog::Directory});
    co_return firstChosenPath(co_await choosing);
  });
}

// One audio file of any kind the media engine reads.
void installSampleFilePanel(SynthInstrumentDesigner& designer) {
  designer.setSampleFilePanel([]() -> QCoro::Task<std::optional<std::filesystem::path>> {
    auto choosing = openFileDialog(
        QApplication::activeWindow(),
        {.title = QCoreApplication::translate("SynthInstrumentEditor", "Import Sample"),
         .nameFilter = QCoreApplication::translate("SynthInstrumentEditor",
                                                   "Audio (*.wav *.aif *.aiff *.caf *.flac *.mp3 *.m4a *.ogg "
                                                   "*.opus);;All files (*)")});
    co_return firstChosenPath(co_await choosing);
  });
}

}  // namespace

namespace {

// Presents the header to assistive technology as a button that also has a value. The casts from
// widget() to the header hold because the constructor accepts nothing else.
class DrawerHeaderAccessible final : public QAccessibleWidget {
 public:
  explicit DrawerHeaderAccessible(SynthDrawerHeader* header) : QAccessibleWidget(header, QAccessible::Button) {}
  QString text(QAccessible::Text kind) const override {
    // Only the value is answered here; name, description and the other texts come from the base
    // class.
    if (kind == QAccessible::Value) return static_cast<SynthDrawerHeader*>(widget())->accessibleValue();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // click() emits the same `clicked` signal as the mouse, so both open and close the drawer
    // through one handler. A disabled header ignores it.
    if (name == pressAction()) static_cast<SynthDrawerHeader*>(widget())->click();
  }
};

// Qt asks the installed factories by class name, so the string must match the class with its
// namespace; renaming either one alone would lose the accessible value. A null result leaves the
// object to other factories, and Qt takes ownership of a returned interface.
QAccessibleInterface* drawerHeaderAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("Orvanta::SynthDrawerHeader") || !object || !object->isWidgetType()) return nullptr;
  return new DrawerHeaderAccessible(static_cast<SynthDrawerHeader*>(object));
}

}  // namespace

SynthDrawerHeader::SynthDrawerHeader(QWidget* parent) : HoverButton(tr("Sound & Effects"), parent) {
  // A local static is initialised once, so the first header registers the factory and later
  // headers skip it.
  static const bool installed = [] {
    QAccessible::installFactory(drawerHeaderAccessible);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("synthSoundDrawerHeader"));
  markGivesAccessibleValue(*this);
  // The shown title escapes its "&", so assistive technology gets it whole.
  setAccessibleName(tr("Sound & Effects"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores the state first, because the accessibility event below takes its text from
// accessibleValue(), which reads `expanded_`. The event is built only while assistive technology
// is in use.
void SynthDrawerHeader::setExpanded(bool expanded) {
  expanded_ = expanded;
  setLeadingSymbol(disclosureSymbol(expanded));
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
  }
}

QString SynthDrawerHeader::accessibleValue() const { return expanded_ ? tr("Expanded") : tr("Collapsed"); }

// The names are untranslated keys, compared letter by letter in `currentPage()` and
// `showChosenPage()`. A name changed only here would still get its button, but choosing it would
// show Generate.
QStringList synthEditorPages() {
  return {QStringLiteral("Generate"), QStringLiteral("Sound"), QStringLiteral("Sample"), QStringLiteral("Effects"),
          QStringLiteral("Arp & Chords")};
}

// The service and its designer are held by reference and used again in the destructor, so both
// must outlive the drawer.
SynthInstrumentEditor::SynthInstrumentEditor(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), designer_(synthesizer.soundDesigner()) {
  setObjectName(QStringLiteral("synthInstrumentEditor"));
  // The whole drawer, its pages included, in the caption size.
  setSynthCaptionSize(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  header_ = new SynthDrawerHeader(this);
  header_->setFont(synthWeightOnly(QFont::DemiBold));
  // The designer's notice opens or closes the drawer, here and in every
  // other view of it.
  connect(header_, &QAbstractButton::clicked, this, [this] { designer_.expanded = !designer_.expanded; });
  column->addWidget(header_);
  // Needs `header_`, and the palette and font the drawer has by now.
  followSecondaryInk();

  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  pages_ = segmentedPicker(body_, QStringLiteral("synthEditorPages"), tr("Sound editor"));
  for (const QString& page : synthEditorPages()) {
    // "&" would mark a mnemonic in a segment's text.
    QPushButton* button = segment(*pages_, literalMnemonicText(tr(page.toUtf8().constData())));
    // The click only stores the page's key; the switch itself follows from the designer's signal.
    // The key is captured by value, since the button outlives this loop.
    connect(button, &QPushButton::clicked, this, [this, page] {
      designer_.editorPage = page;
    });
    pageButtons_.push_back({button, page});
  }
  auto* pagesRow = new QHBoxLayout;
  pagesRow->addWidget(pages_);
  pagesRow->addStretch(1);
  body->addLayout(pagesRow);

  auto* scroll = new QScrollArea(body_);
  pageScroll_ = scroll;
  scroll->setFixedHeight(defaultPageAreaHeight);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* area = new QWidget(scroll);
  // A page taller than the area scrolls at its own height, never squeezed.
  area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(0, 0, 6, 0);
  areaColumn->setSpacing(10);
  // Pages have a layout of their own inside the area's column. One built later is appended here
  // and still lands above the message line and the stretch.
  pageColumn_ = new QVBoxLayout;
  pageColumn_->setContentsMargins(0, 0, 0, 0);
  areaColumn->addLayout(pageColumn_);
  generate_ = new SynthGeneratePage(designer_, synthesizer_, area);
  pageColumn_->addWidget(generate_);
  message_ = plainLabel(area);
  message_->setObjectName(QStringLiteral("synthDesignerMessage"));
  message_->setWordWrap(true);
  message_->setForegroundRole(QPalette::PlaceholderText);
  areaColumn->addWidget(message_);
  areaColumn->addStretch(1);
  scroll->setWidget(area);
  makeSeeThrough(*scroll);
  // Has to follow setWidget(), which turns the area's background fill on. In the other order the
  // area would paint over the drawer's tinted panel.
  area->setAutoFillBackground(false);
  body->addWidget(scroll);

  auto* commands = new QHBoxLayout;
  undo_ = new QPushButton(tr("Undo"), body_);
  compare_ = new QPushButton(tr("A/B"), body_);
  save_ = new QPushButton(tr("Save Sound…"), body_);
  open_ = new QPushButton(tr("Open Sound…"), body_);
  stop_ = new QPushButton(tr("Stop All Notes"), body_);
  // Panels the designer already has are kept, whether its host set them or an earlier drawer did.
  if (!designer_.hasPackagePanels()) installPackagePanels(designer_);
  if (!designer_.hasSampleFilePanel()) installSampleFilePanel(designer_);
  connect(save_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto saving = designer_.saveSoundPackage(); });
  connect(open_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto opening = designer_.openSoundPackage(); });
  connect(undo_, &QPushButton::clicked, this, [this] { designer_.undoLastChange(); });
  connect(compare_, &QPushButton::clicked, this, [this] { designer_.compareAlternate(); });
  connect(stop_, &QPushButton::clicked, this, &SynthInstrumentEditor::stopAllNotes);
  commands->addWidget(undo_);
  commands->addWidget(compare_);
  commands->addWidget(save_);
  commands->addWidget(open_);
  commands->addStretch(1);
  commands->addWidget(stop_);
  body->addLayout(commands);
  column->addWidget(body_);

  // A designer change may concern the drawer or the page, so it goes through `followDesigner()`; a
  // sound change from the service goes straight to `refresh()`.
  connect(&designer_, &SynthInstrumentDesigner::changed, this, &SynthInstrumentEditor::followDesigner);
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &SynthInstrumentEditor::refresh);
  // A take or a session's work holds the sound: the pages follow the lock.
  for (auto signal : {&SynthesizerService::studioStatusChanged, &SynthesizerService::studioBusyChanged})
    connect(&synthesizer_, signal, this, [this] {
      // `shownLocked_` is the lock state that `refresh()` last applied, so status signals that
      // leave the lock alone cause no update.
      if (designer_.isLocked() != shownLocked_) refresh();
    });
  // Called directly instead of through `followDesigner()`, so building the drawer emits neither
  // `pageChosen` nor `expansionChanged`.
  showChosenPage();
  refreshExpansion();
}

SynthInstrumentEditor::~SynthInstrumentEditor() {
  // Children going away may still edit (a field losing focus); the drawer
  // no longer follows.
  designer_.disconnect(this);
  // QWidget's destructor deletes the children after this class's members are gone, so a slot
  // reached at that point would read destroyed members. The page buttons are cut off one by one
  // here, while `pageButtons_` still exists.
  synthesizer_.disconnect(this);
  for (const auto& page : pageButtons_) page.button->disconnect(this);
}

// Compares what is shown with what the designer says and signals only real differences. Each
// signal goes out after the widgets have changed, so a host measuring the drawer in its slot sees
// the new state.
void SynthInstrumentEditor::followDesigner() {
  // Hidden and expanded being equal means they disagree: a hidden body with `expanded` true must
  // open. isHidden() tells the body's own state, whereas isVisible() would also be false while the
  // window itself is not shown.
  if (body_->isHidden() == designer_.expanded.value()) {
    refreshExpansion();
    emit expansionChanged();
  }
  // `showChosenPage()` ends in `refresh()`, so the other branch calls it only when the page stays
  // the same.
  if (designer_.editorPage.value() != shownPage_) {
    showChosenPage();
    emit pageChosen();
  } else {
    refresh();
  }
}

// Can be null: the designer may already name a page that `showChosenPage()` has not built yet.
// Callers compare the result with pages they have checked instead of using it directly.
QWidget* SynthInstrumentEditor::currentPage() const {
  const QString& page = designer_.editorPage;
  if (page == QStringLiteral("Sound")) return sound_;
  if (page == QStringLiteral("Sample")) return sample_;
  if (page == QStringLiteral("Effects")) return effects_;
  if (page == QStringLiteral("Arp & Chords")) return arpChords_;
  return generate_;
}

// The setting is remembered even without an Effects page; `showChosenPage()` hands it over when it
// builds one.
void SynthInstrumentEditor::setReducesMotion(bool reduces) {
  reducesMotion_ = reduces;
  if (effects_) effects_->setReducesMotion(reduces);
}

// Builds the chosen page if it is missing, shows it alone, checks its segment and refreshes it.
// Calling it again for the same page builds nothing new.
void SynthInstrumentEditor::showChosenPage() {
  QWidget* area = generate_->parentWidget();
  if (designer_.editorPage == QStringLiteral("Sound") && !sound_) {
    sound_ = new SynthSoundPage(designer_, area);
    pageColumn_->addWidget(sound_);
  } else if (designer_.editorPage == QStringLiteral("Sample") && !sample_) {
    sample_ = new SynthSamplePage(designer_, area);
    pageColumn_->addWidget(sample_);
  } else if (designer_.editorPage == QStringLiteral("Effects") && !effects_) {
    effects_ = new SynthEffectsPage(designer_, synthesizer_, area);
    effects_->setReducesMotion(reducesMotion_);
    pageColumn_->addWidget(effects_);
  } else if (designer_.editorPage == QStringLiteral("Arp & Chords") && !arpChords_) {
    arpChords_ = new SynthArpChordsPage(designer_, area);
    pageColumn_->addWidget(arpChords_);
  }
  // Keeps the designer's name even when no page has it. Storing the key of the page really shown
  // would make `followDesigner()` see a difference, and emit `pageChosen`, at each later change.
  shownPage_ = designer_.editorPage;
  QWidget* current = currentPage();
  // Pages not built yet are null and skipped.
  for (QWidget* page : std::initializer_list<QWidget*>{generate_, sound_, sample_, effects_, arpChords_}) {
    if (page) page->setVisible(page == current);
  }
  // Another view of the designer may have chosen the page; an unknown one
  // shows the first.
  const auto chosen = std::ranges::find(pageButtons_, designer_.editorPage.value(), &PageSegment::page);
  (chosen == pageButtons_.end() ? pageButtons_.front() : *chosen).button->setChecked(true);
  refresh();
}

// The palette comes first, because the summary's colour is read from it and handed to the header
// as a fixed value, which would otherwise stay in the old ink.
void SynthInstrumentEditor::setInk(const QColor& ink, bool dark) {
  setPalette(synthControlsPalette(palette(), ink, dark));
  header_->setLightInk(dark);
  followSecondaryInk();
}

void SynthInstrumentEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The summary's font is the drawer's, at every text size (the header is
  // made after the drawer takes its size).
  if (event->type() == QEvent::FontChange && header_) followSecondaryInk();
}

// Passes the drawer's font, not the header's own, so the summary does not take on the title's
// heavier weight.
void SynthInstrumentEditor::followSecondaryInk() {
  header_->setTrailingTextStyle(font(), palette().color(QPalette::PlaceholderText));
}

void SynthInstrumentEditor::stopAllNotes() {
  synthesizer_.clearPressedPreviewNotes();
  synthesizer_.stopPerformance();
}

void SynthInstrumentEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  [[maybe_unused]] auto previewing = designer_.refreshSamplePreview();
  refresh();
}

void SynthInstrumentEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The text colour at 0.04 opacity tints either appearance: dark ink slightly darkens a light
  // background, and light ink slightly lightens a dark one.
  painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.04));
  painter.drawRoundedRect(QRectF(rect()), 9, 9);
}

void SynthInstrumentEditor::refreshExpansion() {
  header_->setExpanded(designer_.expanded);
  body_->setVisible(designer_.expanded);
}

// Applies the lock to the commands and pages, then updates the contents of the page on show.
// Hidden pages catch up when `showChosenPage()` brings them back, as it ends here.
void SynthInstrumentEditor::refresh() {
  const SynthSoundDesign design = designer_.currentDesign();
  // Without a host the live effects are not asked for, and the summary counts 0.
  header_->setTrailingText(synthSoundSummary(designer_.host() ? designer_.liveEffects().size() : 0, design.performance));
  const bool locked = designer_.isLocked();
  shownLocked_ = locked;
  // Undo also needs a recorded change, and A/B needs an alternate to compare with, so either may
  // be off while unlocked.
  undo_->setEnabled(!designer_.undoList().empty() && !locked);
  compare_->setEnabled(designer_.alternate().has_value() && !locked);
  save_->setEnabled(!locked);
  open_->setEnabled(!locked);
  // Generate, Effects and Arp & Chords go off whole; the Sound page decides
  // per control.
  generate_->setEnabled(!locked);
  QWidget* current = currentPage();
  if (current == generate_) generate_->refresh();
  if (sound_ && current == sound_) sound_->refresh();
  // The Sample page decides per control, as the designer's locks say.
  if (sample_ && current == sample_) sample_->refresh();
  // An existing page follows the lock even while hidden; its contents are updated only when it
  // shows.
  if (effects_) {
    effects_->setEnabled(!locked);
    if (current == effects_) effects_->refresh();
  }
  if (arpChords_) {
    arpChords_->setEnabled(!locked);
    if (current == arpChords_) arpChords_->refresh();
  }
  const auto& message = designer_.message();
  // Hidden without a message, so the line takes no room under the page.
  message_->setVisible(message.has_value());
  message_->setText(message.value_or(QString()));
}

}  // namespace Orvanta
