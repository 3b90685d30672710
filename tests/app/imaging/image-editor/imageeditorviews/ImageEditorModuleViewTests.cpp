// The module view: one view answers an export request and its sheet's
// limits; the layout's thresholds; tools and pages; the adjustment rows,
// the curves and the markup page each making one undo step per gesture.
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSlider>
#include <QToolButton>

#include <map>

#include <unicode/locid.h>

#include "app/imaging/image-editor/views/ImageEditorCurvesEditor.h"
#include "app/imaging/image-editor/views/ImageEditorExportSheet.h"
#include "app/imaging/image-editor/views/ImageEditorSideColumn.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "tests/app/imaging/image-editor/imageeditorviews/ImageEditorViewFixture.h"
#include "app/support/PointerHover.h"
#include "app/support/WheelOverControl.h"
#include "app/support/WidgetLayoutFaults.h"

namespace {

using namespace Orvanta;

// Drives the workspace and the collapsed card of the image editor through their real controls,
// found by object name, and compares what they show with the shared editor model. The model is the
// meeting point: a slider, curve, swatch or key changes its recipe, the views redraw from it, and
// the undo stack tells how many steps a gesture made. Many tests note the number of steps first
// and then check the difference. Appearance, text size and theme colour are switched on the app
// model, and a view that was already open is compared with one made afterwards or with the
// expected palette and font.
class ImageEditorModuleView : public OrvantaTest::ImageEditorViewFixture {
 protected:
  // Presses the slider, moves it through `values` and lets go.
  static void dragSlider(QSlider* slider, std::initializer_list<int> values) {
    // The recipe should get one undo step for the span between press and release, however many
    // values lie between. `setSliderDown(false)` signals the release itself and the explicit
    // `emit` signals it again, so whatever ends the gesture has to take a second release without
    // recording another step.
    slider->setSliderDown(true);
    for (const int value : values) slider->setValue(value);
    slider->setSliderDown(false);
    emit slider->sliderReleased();
  }
};

TEST_F(ImageEditorModuleView, AnExportRequestOpensOneSheetThatRefusesSizesOutsideTheLimits) {
  loadPicture();
  DesktopImageEditorModule card(model(), &editor(), false);
  auto view = workspace();
  card.show();
  // The card and the workspace share one editor, so both could hear the request. Expanding the
  // module first settles which of them answers: the sheet opens on the workspace and the card
  // opens none.
  model().expandModule(DesktopModule::imageEditor, false);
  editor().requestExport();
  ASSERT_EQ(openSheets(*view).size(), 1u);
  EXPECT_TRUE(openSheets(card).empty());

  QDialog* sheet = openSheets(*view).front();
  auto* width = child<QLineEdit>(*sheet, QStringLiteral("exportWidth"));
  auto* exportButton = child<QPushButton>(*sheet, QStringLiteral("exportSheetExport"));
  auto* error = child<QLabel>(*sheet, QStringLiteral("exportWidthError"));
  // 16,000 pixels wide is 192 megapixels here: said, and not exported.
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("16000"));
  // The width is stored in the editor even though it is too large. The limit shows only as an
  // error and a disabled button, and a smaller width clears both.
  EXPECT_EQ(editor().exportWidth(), 16000);
  EXPECT_TRUE(error->isVisible());
  EXPECT_FALSE(exportButton->isEnabled());
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("800"));
  EXPECT_FALSE(error->isVisible());
  EXPECT_TRUE(exportButton->isEnabled());
  EXPECT_EQ(child<QLabel>(*sheet, QStringLiteral("exportOutput"))->text(), QStringLiteral("Output: 800 × 600 pixels"));
  // Text that is no number leaves the width alone.
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("wide"));
  EXPECT_EQ(editor().exportWidth(), 800);
  // The picture is 400 pixels wide, so 25 percent sets 100. The preset works from the picture's
  // own width, not from the 800 typed before.
  child<QPushButton>(*sheet, QStringLiteral("preset.25"))->click();
  EXPECT_EQ(editor().exportWidth(), 100);

  // The quality shows only for JPEG; the settings stay after Cancel.
  auto* quality = child<QSlider>(*sheet, QStringLiteral("exportQuality"));
  EXPECT_FALSE(quality->isVisibleTo(sheet));
  child<QPushButton>(*sheet, QStringLiteral("formatJPEG"))->click();
  EXPECT_TRUE(editor().jpeg());
  EXPECT_TRUE(quality->isVisibleTo(sheet));
  child<QPushButton>(*sheet, QStringLiteral("exportSheetCancel"))->click();
  // Events are run so that the cancelled sheet is gone before the list of open sheets is read. The
  // format and the width live in the editor and therefore outlast the sheet.
  QApplication::processEvents();
  EXPECT_TRUE(openSheets(*view).empty());
  EXPECT_TRUE(editor().jpeg());
  EXPECT_EQ(editor().exportWidth(), 100);
}

// The output line writes its two numbers without the locale's grouping.
TEST_F(ImageEditorModuleView, TheOutputLineWritesItsSizeWithoutGroupSeparators) {
  const QLocale before;
  // With US English as the default locale, a number written with grouping would read 1,600, so a
  // grouped output line would fail here on a machine of any locale.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The guard puts the old locale back even when an ASSERT below leaves the test early; otherwise
  // later tests would run with the changed default.
  const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
  loadPicture(2000, 1500);
  auto view = workspace();
  view->presentExport();
  ASSERT_EQ(openSheets(*view).size(), 1u);
  QDialog* sheet = openSheets(*view).front();
  auto* width = child<QLineEdit>(*sheet, QStringLiteral("exportWidth"));
  width->selectAll();
  QTest::keyClicks(width, QStringLiteral("1600"));
  EXPECT_EQ(editor().exportWidth(), 1600);
  // The height follows the picture's shape: 1600 × 1500 / 2000 = 1200.
  EXPECT_EQ(child<QLabel>(*sheet, QStringLiteral("exportOutput"))->text(), QStringLiteral("Output: 1600 × 1200 pixels"));
}

// The subtitle, the format's description, "px" and the output line are the
// sheet's secondary texts: dimmer than its title, yet clear of its ground,
// in either appearance.
TEST_F(ImageEditorModuleView, TheSheetsSecondaryTextsStandOutFromItsGroundInBothAppearances) {
  loadPicture();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    auto view = workspace();
    view->presentExport();
    ASSERT_EQ(openSheets(*view).size(), 1u);
    QDialog* sheet = openSheets(*view).front();
    const QColor ground = sheet->palette().color(QPalette::Window);
    // Checks that the sheet's ground really changed with the appearance. The contrast below takes
    // its sign from `dark` and would measure the wrong way on the other ground.
    EXPECT_EQ(ground.lightness() < 128, dark);
    // How far the text drawn in `label`'s box stands from the ground, at most.
    const auto contrast = [&](const QLabel* label) {
      // The box is cut out of a picture of the whole sheet, so the text is measured as it lies on
      // the sheet's own ground and not on a label drawn alone.
      const QImage drawn = sheet->grab(QRect(label->mapTo(sheet, QPoint()), label->size())).toImage();
      int furthest = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
          // On a dark ground text is lighter and counts as positive; on a light ground the sign is
          // turned. With a ground of 40 in dark, a pixel of 200 counts 160. The largest distance
          // is kept, so the blurred edges of the letters don't lower the result.
          const int away = QColor(drawn.pixel(x, y)).lightness() - ground.lightness();
          furthest = std::max(furthest, dark ? away : -away);
        }
      return furthest;
    };
    const auto labelled = [&](const QString& text) {
      for (auto* label : sheet->findChildren<QLabel*>())
        if (label->text() == text) return label;
      ADD_FAILURE() << text.toStdString();
      return static_cast<QLabel*>(nullptr);
    };
    const QLabel* title = labelled(QStringLiteral("Export image"));
    ASSERT_NE(title, nullptr);
    // The title is measured first, as the upper bound for the secondary texts: each must be more
    // than 80 away from the ground yet nearer to it than the title.
    const int strongest = contrast(title);
    for (const QLabel* secondary : {labelled(QStringLiteral("Save a finished copy")),
                                    labelled(QStringLiteral("PNG · Full quality, preserves transparency")),
                                    labelled(QStringLiteral("px")), child<QLabel>(*sheet, QStringLiteral("exportOutput"))}) {
      ASSERT_NE(secondary, nullptr);
      SCOPED_TRACE(secondary->text().toStdString());
      const int shown = contrast(secondary);
      EXPECT_GT(shown, 80) << "lost on the ground";
      EXPECT_LT(shown, strongest) << "as strong as the title";
    }
    // The sheet is closed and its events run before the turn ends, as the workspace it belongs to
    // is destroyed there.
    sheet->reject();
    QApplication::processEvents();
  }
}

// Every text of the sheet follows the text size by the same factor (its
// title and captions as its body), opened at a size and switched while
// open; the symbol keeps its size. "Export…" is ready as the sheet opens.
TEST_F(ImageEditorModuleView, TheSheetsTextsFollowTheTextSizeAndExportIsReadyAsItOpens) {
  loadPicture();
  auto view = workspace();
  const auto textSizes = [](QDialog& sheet) {
    // The sizes are kept by the text shown, so two sheets can be compared without naming their
    // labels. Labels without text, such as the symbol, are left out, and two widgets with the same
    // text share one entry.
    std::map<QString, double> sizes;
    for (const auto* label : sheet.findChildren<QLabel*>())
      if (!label->text().isEmpty()) sizes[label->text()] = label->font().pointSizeF();
    for (const auto* button : sheet.findChildren<QPushButton*>()) sizes[button->text()] = button->font().pointSizeF();
    return sizes;
  };
  const auto opened = [&] {
    view->presentExport();
    EXPECT_EQ(openSheets(*view).size(), 1u);
    // An empty list gives null instead of a read past its end; the callers assert on the pointer
    // before using it.
    return openSheets(*view).empty() ? nullptr : openSheets(*view).front();
  };
  std::map<AppFontSize, std::map<QString, double>> fresh;
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    // The size is set before the sheet opens, so these are the sizes of a freshly built sheet.
    // They serve as the reference for the sheet that is switched while open.
    model().setAppFontSize(size);
    QDialog* sheet = opened();
    ASSERT_NE(sheet, nullptr);
    auto* exportButton = child<QPushButton>(*sheet, QStringLiteral("exportSheetExport"));
    EXPECT_TRUE(exportButton->isEnabled());
    // Drawn as the enabled, tinted button: its face is the theme colour, not the dimmed ground.
    const QImage face = exportButton->grab().toImage();
    // The sample is taken three pixels below the top edge in the middle column, above the caption,
    // so it meets the button's face and not a letter.
    const QColor middle = face.pixelColor(face.width() / 2, 3);
    const QColor theme = editorThemeColor(model());
    // A grey face has no hue (Qt gives -1) and a saturation of 0, so the two checks together tell
    // the theme's tint from a dimmed, neutral button.
    EXPECT_LT(std::abs(middle.hslHue() - theme.hslHue()), 20) << middle.name().toStdString();
    EXPECT_GT(middle.hslSaturation(), 80) << middle.name().toStdString();
    fresh[size] = textSizes(*sheet);
    sheet->reject();
    QApplication::processEvents();
  }
  const double factor = scale(AppFontSize::extraLarge) / scale(AppFontSize::small);
  for (const auto& [text, small] : fresh[AppFontSize::small]) {
    SCOPED_TRACE(text.toStdString());
    // A text that is missing at the larger size reads as 0 from the map, which gives a ratio of 0
    // and fails as well. The check thus also covers texts that differ between the two sheets.
    EXPECT_NEAR(fresh[AppFontSize::extraLarge][text] / small, factor, 0.02);
  }

  model().setAppFontSize(AppFontSize::small);
  QDialog* sheet = opened();
  ASSERT_NE(sheet, nullptr);
  // `findChild` without a name returns the first label found, which is the one that holds the
  // symbol. Its height is noted at the small size and must be the same after the switch.
  const int glyphSide = sheet->findChild<QLabel*>()->pixmap().height();
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(textSizes(*sheet), fresh[AppFontSize::extraLarge]) << "switched while open";
  EXPECT_EQ(sheet->findChild<QLabel*>()->pixmap().height(), glyphSide);
  // Larger text needs taller rows, and an open dialog does not have to grow by itself when its
  // size hint does.
  EXPECT_GE(sheet->height(), sheet->sizeHint().height()) << "room for its grown rows";
  sheet->reject();
  QApplication::processEvents();
}

TEST_F(ImageEditorModuleView, AnExportRequestAppliesAWideCropDraftButNotATinyOne) {
  loadPicture();
  auto view = workspace();
  view->selectTool(ImageEditorTool::crop);
  // The draft is 0.005 of the width, too narrow to count as a crop. The export goes on without it:
  // the recipe keeps the whole image and the sheet still opens.
  view->canvas()->setCropDraft(QRectF(0.2, 0.2, 0.005, 0.5));
  view->presentExport();
  EXPECT_EQ(editor().recipe().crop, QRectF(0, 0, 1, 1));
  EXPECT_EQ(openSheets(*view).size(), 1u);
  openSheets(*view).front()->reject();
  QApplication::processEvents();
  // The first sheet is closed and the crop tool chosen again before the second draft is set, so
  // the second request starts from a clear state. This draft is large enough: it becomes the
  // recipe's crop before the sheet opens, and is then gone from the canvas.
  view->selectTool(ImageEditorTool::crop);
  view->canvas()->setCropDraft(QRectF(0.2, 0.2, 0.5, 0.5));
  view->presentExport();
  EXPECT_NEAR(editor().recipe().crop.width(), 0.5, 1e-9);
  EXPECT_FALSE(view->canvas()->cropDraft());
}

TEST_F(ImageEditorModuleView, ADraggedFileOrPictureOutlinesTheViewAndAWebLinkDoesNot) {
  DesktopImageEditorModule card(model(), &editor(), false);
  card.show();
  settle();
  // Only the kind of the link matters here. The URL is built from a path, and this test writes no
  // picture at that path.
  const QUrl file = QUrl::fromLocalFile(folder_.filePath(QStringLiteral("photo.png")));
  const QUrl web(QStringLiteral("https://example.org/photo.png"));
  const struct {
    const char* name;
    QList<QUrl> urls;
    bool picture;
    bool outlined;
  } drags[] = {{"a file", {file}, false, true},
               {"a web link, then a file", {web, file}, false, true},
               {"a web link", {web}, false, false},
               {"a picture", {}, true, true}};
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.name);
    QMimeData data;
    // The links are set only when there are some, so the picture case carries image data alone and
    // can't be accepted because of a link. In the mixed case the web link comes first, which shows
    // that a file further down the list is enough.
    if (!drag.urls.isEmpty()) data.setUrls(drag.urls);
    if (drag.picture) data.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &enter);
    EXPECT_EQ(card.dropTargeted(), drag.outlined);
    // Accepting the drag and drawing the outline must agree, or the pointer would promise a drop
    // that the card doesn't show, or the other way round.
    EXPECT_EQ(enter.isAccepted(), drag.outlined);
    // The leave event takes the outline away, so the next case starts without one and its result
    // is its own.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.dropTargeted());
  }
  // Collapsed: the short title, no buttons.
  EXPECT_EQ(child<QLabel>(card, QStringLiteral("emptyTitle"))->text(), QStringLiteral("Drop an image here"));
  EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("Open image…")), nullptr);
}

TEST_F(ImageEditorModuleView, TheEmptyWorkspaceInvitesAnImageAndLocksWhatNeedsOne) {
  auto view = workspace({900, 600});
  EXPECT_EQ(child<QLabel>(*view, QStringLiteral("emptyTitle"))->text(), QStringLiteral("Your next image starts here"));
  auto* note = child<QLabel>(*view, QStringLiteral("emptyNote"));
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QStringLiteral("Edit locally. Export when you're ready."));
  EXPECT_TRUE(child<QPushButton>(*view, QStringLiteral("Open image…"))->isEnabled());
  EXPECT_FALSE(child<QWidget>(*view, QStringLiteral("imageEditorToolRail"))->isVisibleTo(view.get()));
  EXPECT_FALSE(child<QWidget>(*view, QStringLiteral("imageEditorInspector"))->isVisibleTo(view.get()));
  // Without an image there is nothing to compare or export, so both are locked, while the two ways
  // to bring one in, on the page and in the bar, stay usable.
  EXPECT_FALSE(child<QAbstractButton>(*view, QStringLiteral("Before"))->isEnabled());
  EXPECT_FALSE(child<QPushButton>(*view, QStringLiteral("Export…"))->isEnabled());
  EXPECT_TRUE(child<QAbstractButton>(*view, QStringLiteral("Open…"))->isEnabled());

  // The note in the caption style and the buttons at the small control size,
  // following the window's text size.
  auto* open = child<QPushButton>(*view, QStringLiteral("Open image…"));
  auto* paste = child<QPushButton>(*view, QStringLiteral("Paste image"));
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    // The size is applied to this view alone and not through the model. The note is checked
    // against the scaled 10-point caption and the buttons against the view's own font: at 13
    // points the factor 11 / 13 gives 11.
    applyingAppFontSize(*view, size);
    EXPECT_NEAR(note->font().pointSizeF(), scaledFont(10, size, QFont::Normal).pointSizeF(), 0.01);
    for (auto* button : {open, paste})
      EXPECT_NEAR(button->font().pointSizeF(), view->font().pointSizeF() * 11 / 13, 0.01) << button->objectName().toStdString();
  }

  // Low: the small sizes and no note.
  view->resize(900, 300);
  QApplication::processEvents();
  EXPECT_FALSE(note->isVisible());
}

// A new theme colour while the empty workspace shows: the badge's symbol
// and its tinted ground look as a workspace made in it.
TEST_F(ImageEditorModuleView, TheEmptyBadgeTakesANewThemeColourWhileShown) {
  // This workspace is made before the colour changes and the second one after it, so the second
  // shows how the badge should look.
  auto live = workspace({900, 600});
  const auto badge = [](QWidget& view) { return child<QLabel>(view, QStringLiteral("emptyBadge"))->pixmap().toImage(); };
  const QImage before = badge(*live);
  model().setTessarineThemeColor(TessarineThemeColor{224 / 255.0, 32 / 255.0, 138 / 255.0});
  auto fresh = workspace({900, 600});
  // The new colour must make a visible difference first. Without this check, two badges that both
  // ignored the colour would be equal and pass below.
  EXPECT_NE(badge(*fresh), before);
  EXPECT_EQ(badge(*live), badge(*fresh));
}

TEST_F(ImageEditorModuleView, TheWorkspaceFollowsItsWidthAndHeight) {
  loadPicture();
  auto view = workspace({1000, 600});
  auto* open = child<ImageEditorBarButton>(*view, QStringLiteral("Open…"));
  auto* before = child<ImageEditorBarButton>(*view, QStringLiteral("Before"));
  auto* inspector = child<QWidget>(*view, QStringLiteral("imageEditorInspector"));
  auto* rail = child<QWidget>(*view, QStringLiteral("imageEditorToolRail"));
  auto* strip = child<QWidget>(*view, QStringLiteral("imageEditorToolStrip"));
  auto* hint = child<QLabel>(*view, QStringLiteral("footerHint"));
  // Each row pins one side of a threshold. Between widths 760 and 759 the text of Open and the
  // footer hint go; at 599 the text of Before goes too. The inspector is 252 wide at 900 and 218
  // at 760. The rail depends on the height: it is there at 380 and gives way to the strip at 379,
  // whatever the width.
  const struct {
    QSize size;
    bool openText, beforeText;
    int inspectorWidth;
    bool rail, hint;
  } cases[] = {
      {{1000, 600}, true, true, 252, true, true},
      {{900, 380}, true, true, 252, true, true},
      {{760, 379}, true, true, 218, false, true},
      {{759, 600}, false, true, 218, true, false},
      {{599, 600}, false, false, 218, true, false},
  };
  for (const auto& c : cases) {
    view->resize(c.size);
    // A resize can leave layout work in the event queue, so widths and visibility are read only
    // after it has run.
    QApplication::processEvents();
    SCOPED_TRACE(testing::Message() << c.size.width() << " × " << c.size.height());
    EXPECT_EQ(open->showsText(), c.openText);
    EXPECT_EQ(before->showsText(), c.beforeText);
    EXPECT_EQ(inspector->width(), c.inspectorWidth);
    EXPECT_EQ(rail->isVisibleTo(view.get()), c.rail);
    // The strip is the rail's replacement, so exactly one of them may be shown: both would double
    // the tools, neither would leave none.
    EXPECT_EQ(strip->isVisibleTo(view.get()), !c.rail);
    EXPECT_EQ(hint->isVisibleTo(view.get()), c.hint);
  }
  EXPECT_EQ(child<QLabel>(*view, QStringLiteral("footerSize"))->text(), QStringLiteral("400 × 300"));

  // Comparing disables the tools and the inspector but keeps them shown.
  view->setBefore(true);
  EXPECT_FALSE(rail->isEnabled());
  EXPECT_FALSE(inspector->isEnabled());
  EXPECT_TRUE(inspector->isVisibleTo(view.get()));
  EXPECT_EQ(hint->text(), QStringLiteral("Original · Editing paused"));
}

// The bars' buttons are borderless: under the pointer their ink turns and
// no frame comes; Before, on, stands in the theme colour.
TEST_F(ImageEditorModuleView, TheBarButtonsAreBorderlessAndBeforeOnTakesTheThemeColour) {
  loadPicture();
  auto view = workspace();
  const auto buttons = view->findChildren<ImageEditorBarButton*>();
  ASSERT_GE(buttons.size(), 7);
  for (auto* button : buttons) {
    // Hidden and disabled buttons are passed over, as the change of ink under the pointer is
    // expected only of a button that can be used.
    if (!button->isVisible() || !button->isEnabled()) continue;
    SCOPED_TRACE(button->objectName().toStdString());
    const QColor rest = button->labelColor();
    const QPointF centre = QRectF(button->rect()).center();
    // The event is sent by hand, so the real pointer's place does not matter. The leave event
    // afterwards puts the button back at rest before the next one is tried.
    QEnterEvent enter(centre, button->mapToGlobal(centre), button->mapToGlobal(centre));
    QApplication::sendEvent(button, &enter);
    EXPECT_NE(button->labelColor(), rest);
    // An invalid colour means that no ground is painted; a hover that filled the button would give
    // a valid one.
    EXPECT_FALSE(button->groundColor().isValid());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
  }
  auto* before = child<ImageEditorBarButton>(*view, QStringLiteral("Before"));
  before->click();
  EXPECT_TRUE(view->canvas()->before());
  EXPECT_EQ(before->titleColor(), editorThemeColor(model()));
  before->click();
  // Switched off again, the title goes back to the common label colour, so the theme colour marks
  // the on state alone.
  EXPECT_EQ(before->titleColor(), before->labelColor());
}

// The page scrolls only up and down: what is wider than the column is cut
// at its edge (the values and reset buttons at the end of each row).
TEST_F(ImageEditorModuleView, EachInspectorPageFitsItsColumnAtBothWidths) {
  loadPicture();
  auto view = workspace();
  auto* inspector = child<QWidget>(*view, QStringLiteral("imageEditorInspector"));
  // The search stops at direct children, so it finds the area that scrolls the pages and not one
  // nested deeper inside a page.
  auto* scroll = inspector->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(scroll, nullptr);
  // The text tool brings the markup page's text field, font and Add Text;
  // a mark, the list of annotations; the selected text mark, its editing.
  view->selectTool(ImageEditorTool::text);
  view->setMarkText(QStringLiteral("Harbour at dawn"));
  // A mark is needed before the loop: the select state below picks mark 0 to bring up its editing
  // controls.
  child<QPushButton>(*view, QStringLiteral("Add Text"))->click();
  ASSERT_EQ(editor().recipe().marks.size(), 1u);
  const struct {
    ImageEditorInspector page;
    ImageEditorTool tool;
  } states[] = {{ImageEditorInspector::adjust, ImageEditorTool::view},
               {ImageEditorInspector::crop, ImageEditorTool::view},
               {ImageEditorInspector::markup, ImageEditorTool::view},
               {ImageEditorInspector::markup, ImageEditorTool::text},
               {ImageEditorInspector::markup, ImageEditorTool::select}};
  // The two sizes bring out both widths of the inspector: below 760 it is the narrow one, and at
  // 1000 the wide one.
  for (const QSize size : {QSize(720, 420), QSize(1000, 600)}) {
    view->resize(size);
    for (const auto [page, tool] : states) {
      // The order matters. Choosing a tool or a mark can bring up a page of its own, so the wanted
      // page is selected last.
      view->selectTool(tool);
      if (tool == ImageEditorTool::select) view->canvas()->selectMark(0);
      view->selectPanel(page);
      QApplication::processEvents();
      SCOPED_TRACE(testing::Message() << size.width() << " × " << size.height() << ", " << rawValue(page).toStdString()
                                      << " with " << rawValue(tool).toStdString());
      // The page must not be wider than the visible part, since what sticks out to the right can't
      // be reached by scrolling up and down.
      EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
      // The pages share one stack, so only the current one is searched; the others keep their
      // widgets but are not shown.
      const auto* current = static_cast<QStackedWidget*>(scroll->widget())->currentWidget();
      // The ends of the rows: the last channel, the graph and each reset button.
      for (const QWidget* end : current->findChildren<QWidget*>()) {
        const QString name = end->objectName();
        if (!end->isVisible() || (name != QLatin1String("channel.Blue") && name != QLatin1String("curveGraph") &&
                                  name != QLatin1String("reset"))) {
          continue;
        }
        // Each right edge is translated into the viewport's coordinates. A row can overflow inside
        // a page that itself has the right width, which the check on the page alone would miss.
        EXPECT_LE(end->mapTo(scroll->viewport(), QPoint(end->width(), 0)).x(), scroll->viewport()->width())
            << name.toStdString();
      }
      // The faults are joined into one string and compared with the empty one, so a failure prints
      // all of them at once.
      EXPECT_EQ(OrvantaTest::layoutFaults(*current).join(u'\n').toStdString(), "");
    }
  }
}

// The inspector scrolls: a wheel passing over an unclicked slider or picker
// of any page leaves the picture's recipe and the tool's settings alone.
TEST_F(ImageEditorModuleView, TheWheelOverTheInspectorsControlsChangesNothing) {
  loadPicture();
  auto view = workspace();
  auto* scroll = child<QWidget>(*view, QStringLiteral("imageEditorInspector"))
                     ->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(scroll, nullptr);
  // Each page is paired with a tool that belongs to it, so that its sliders and pickers are
  // present when the wheel passes over them.
  for (const auto [page, tool] : {std::pair{ImageEditorInspector::adjust, ImageEditorTool::view},
                                  std::pair{ImageEditorInspector::crop, ImageEditorTool::crop},
                                  std::pair{ImageEditorInspector::markup, ImageEditorTool::text}}) {
    view->selectTool(tool);
    view->selectPanel(page);
    QApplication::processEvents();
    // A copy is taken on each page, so a change is reported for the page that caused it.
    const ImageEditRecipe before = editor().recipe();
    int turned = 0;
    const QStringList moved = OrvantaTest::controlsTheWheelMoved(scroll->widget(), turned);
    EXPECT_EQ(moved.join(u", ").toStdString(), "") << rawValue(page).toStdString();
    // Guards against an empty pass: if no control had met the wheel, the list of moved ones would
    // be empty too.
    EXPECT_GT(turned, 0) << rawValue(page).toStdString();
    EXPECT_EQ(editor().recipe(), before) << rawValue(page).toStdString();
  }
}

TEST_F(ImageEditorModuleView, ToolsKeepOrDropTheirDraftsAndBringUpTheirPage) {
  loadPicture();
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  // The recipe is set with one `applyRecipe`, which is the single undo step expected at the end.
  // Choosing tools, pages, marks and drafts must add none.
  ImageEditRecipe marked = editor().recipe();
  ImageMarkup box;
  box.kind = markRectangle;
  box.width = 0.01;
  box.points = {{0.1, 0.1}, {0.4, 0.4}};
  marked.marks = {box};
  editor().applyRecipe(marked);

  // Selecting a mark brings the select tool and the markup page with it. Choosing the select tool
  // again keeps the selection, while the pen drops it.
  view->selectMark(0);
  EXPECT_EQ(canvas->tool(), ImageEditorTool::select);
  EXPECT_EQ(view->panel(), ImageEditorInspector::markup);
  view->selectTool(ImageEditorTool::select);
  EXPECT_EQ(canvas->selectedMark(), 0u);
  view->selectTool(ImageEditorTool::pen);
  EXPECT_FALSE(canvas->selectedMark());
  // The pen already belongs to the markup page, so opening that page leaves it in place. Further
  // down the same page is opened from the view tool, and there it switches to select.
  view->selectPanel(ImageEditorInspector::markup);
  EXPECT_EQ(canvas->tool(), ImageEditorTool::pen);

  view->selectTool(ImageEditorTool::crop);
  canvas->setCropDraft(QRectF(0.1, 0.1, 0.5, 0.5));
  // Choosing the crop tool while it is active must not cost the user the draft; only leaving for
  // another tool drops it.
  view->selectTool(ImageEditorTool::crop);
  EXPECT_TRUE(canvas->cropDraft());
  // The inspector is hidden first to show that the view tool neither opens it nor changes the page
  // behind it. The text tool needs the page's controls, and by then the inspector is shown.
  view->toggleInspector();
  view->selectTool(ImageEditorTool::view);
  EXPECT_FALSE(canvas->cropDraft());
  EXPECT_EQ(view->panel(), ImageEditorInspector::crop);
  EXPECT_FALSE(view->inspectorVisible());
  view->selectPanel(ImageEditorInspector::markup);
  EXPECT_EQ(canvas->tool(), ImageEditorTool::select);
  view->selectTool(ImageEditorTool::text);
  EXPECT_TRUE(view->inspectorVisible());
  EXPECT_EQ(editor().undoStack().size(), 1u);
}

TEST_F(ImageEditorModuleView, AChoiceOfRatioCentresADraftAndAGeometryChangeDropsIt) {
  loadPicture(400, 300);
  auto view = workspace();
  ImageEditorCanvas* canvas = view->canvas();
  view->selectPanel(ImageEditorInspector::crop);
  auto* ratio = child<QComboBox>(*view, QStringLiteral("cropRatio"));
  ratio->setCurrentIndex(4);  // 16:9
  ASSERT_TRUE(canvas->cropDraft());
  // The draft is centred at 0.8 of the width: 320 of 400 pixels. At 16:9 that is 180 pixels high,
  // and 180 / 300 = 0.6. Choosing the ratio also switches to the crop tool.
  EXPECT_NEAR(canvas->cropDraft()->height(), 0.6, 1e-9);
  EXPECT_EQ(canvas->tool(), ImageEditorTool::crop);
  editor().flipHorizontal();  // an uncropped image keeps its crop: the draft stays
  EXPECT_TRUE(canvas->cropDraft());
  // A quarter turn swaps width and height, so a draft held in fractions of the old shape would no
  // longer be 16:9. It is dropped instead of being carried over.
  editor().rotateLeft();
  EXPECT_FALSE(canvas->cropDraft());
}

TEST_F(ImageEditorModuleView, AdjustmentRowsShowTheirValueAndResetAsOneStep) {
  loadPicture();
  auto view = workspace();
  auto* exposure = child<ImageEditorAdjustmentRow>(*view, QStringLiteral("adjust.Exposure"));
  auto* temperature = child<ImageEditorAdjustmentRow>(*view, QStringLiteral("adjust.Temperature"));
  auto* contrast = child<ImageEditorAdjustmentRow>(*view, QStringLiteral("adjust.Contrast"));
  // Neutral is not the same for all rows: contrast rests at 1 and shows two decimals, temperature
  // rests at 0 and shows none.
  EXPECT_EQ(contrast->valueText(), QStringLiteral("1.00"));
  EXPECT_EQ(temperature->valueText(), QStringLiteral("0"));
  EXPECT_FALSE(exposure->resetButton()->isEnabled());
  EXPECT_EQ(exposure->resetButton()->toolTip(), QStringLiteral("Reset Exposure"));

  // One drag through many values: one step, undone back to 0.
  dragSlider(exposure->slider(), {5100, 5600, 6500, 7000});
  // The slider's 5000 stands for an exposure of 0, and 7000 gives 1.2, so one slider step is
  // 0.0006. The undo below must bring back the slider as well as the recipe.
  EXPECT_NEAR(editor().recipe().exposure, 1.2, 1e-9);
  EXPECT_EQ(exposure->valueText(), QStringLiteral("1.20"));
  EXPECT_EQ(editor().undoStack().size(), 1u);
  EXPECT_TRUE(exposure->resetButton()->isEnabled());
  editor().undo();
  EXPECT_EQ(editor().recipe().exposure, 0);
  EXPECT_EQ(exposure->slider()->value(), 5000);

  ImageEditRecipe nearly = editor().recipe();
  // The value differs from neutral by less than the two decimals shown, so the row still reads
  // 1.00. The reset button must go by the stored value and not by the text, and a reset sets it to
  // exactly 1.
  nearly.color.contrast = 1.0000001;
  editor().applyRecipe(nearly);
  EXPECT_TRUE(contrast->resetButton()->isEnabled());
  // Counted after the recipe is applied, so the difference below holds the reset alone.
  const std::size_t steps = editor().undoStack().size();
  contrast->resetButton()->click();
  EXPECT_EQ(editor().recipe().color.contrast, 1);
  EXPECT_EQ(editor().undoStack().size(), steps + 1);
}

TEST_F(ImageEditorModuleView, TheCurvesEditOneChannelAsOneStepPerDrag) {
  loadPicture();
  auto view = workspace();
  auto* curves = view->findChild<ImageEditorCurvesEditor*>();
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(curves->curveChannel(), 0);
  // The five sliders count in thousandths: a neutral curve has 0, 250, 500, 750 and 1000, which
  // stand for 0 to 1 in quarters.
  for (int point = 0; point < 5; ++point) EXPECT_EQ(curves->pointSlider(point)->value(), point * 250);
  // A neutral master curve runs from the bottom-left to the top-right corner.
  const auto drawn = curves->graph()->drawnPoints();
  ASSERT_EQ(drawn.size(), 5u);
  // Widget coordinates grow downwards, so the dark end of the curve lies at y = 120, the bottom,
  // and the bright end at 0.
  EXPECT_DOUBLE_EQ(drawn.front().y(), 120);
  EXPECT_DOUBLE_EQ(drawn.back().y(), 0);

  const ImageEditRecipe before = editor().recipe();
  // Channel 3 is blue, as the slider's accessible name shows. Changing the channel only changes
  // what is shown, so it must leave the undo stack empty.
  curves->setCurveChannel(3);
  EXPECT_EQ(editor().undoStack().size(), 0u);
  EXPECT_EQ(curves->pointSlider(2)->accessibleName(), QStringLiteral("Blue curve point 3"));
  // Point 3 below point 2 stays as set.
  dragSlider(curves->pointSlider(2), {400, 300, 200});
  // The slider's 200 is stored as 0.2, below the 0.25 of the point before it, so a curve may fall
  // and is not sorted or clamped to rise. The master curve at index 0 stays untouched.
  EXPECT_DOUBLE_EQ(editor().recipe().color.curves[3][2], 0.2);
  EXPECT_EQ(editor().recipe().color.curves[0], before.color.curves[0]);
  EXPECT_EQ(editor().undoStack().size(), 1u);
  // A drag back to where it began adds nothing.
  dragSlider(curves->pointSlider(2), {500, 200});
  EXPECT_EQ(editor().undoStack().size(), 1u);
  editor().undo();
  EXPECT_EQ(editor().recipe().color.curves, before.color.curves);
  EXPECT_EQ(curves->pointSlider(2)->value(), 500);

  // A curve of another shape is edited only as far as it goes.
  ImageEditRecipe odd = editor().recipe();
  odd.color.curves[3] = {0, 0.5, 1};
  // The curve now has three values for five sliders. The sliders past its end must be disabled, as
  // there is no value behind them to read or write, and the graph draws the three points it has.
  editor().setRecipe(odd);
  EXPECT_FALSE(curves->pointSlider(4)->isEnabled());
  EXPECT_EQ(curves->graph()->drawnPoints().size(), 3u);
}

TEST_F(ImageEditorModuleView, TheMarkupPageEditsTheSelectedMarkAsOneStepEach) {
  loadPicture(1000, 500);
  auto view = workspace();
  view->selectTool(ImageEditorTool::text);
  auto* count = child<QLabel>(*view, QStringLiteral("markCount"));
  EXPECT_EQ(count->text(), QStringLiteral("0 / 200"));
  EXPECT_FALSE(child<QWidget>(*view, QStringLiteral("markList"))->isVisibleTo(view.get()));
  EXPECT_EQ(child<QLabel>(*view, QStringLiteral("markSizeValue"))->text(), QStringLiteral("35 px"));
  auto* addText = child<QPushButton>(*view, QStringLiteral("Add Text"));
  // Text of nothing but spaces and line breaks counts as empty: it would make a mark that can't be
  // seen.
  view->setMarkText(QStringLiteral("  \n "));
  EXPECT_FALSE(addText->isEnabled());
  view->setMarkText(QStringLiteral("Harbour"));
  addText->click();
  ASSERT_EQ(editor().recipe().marks.size(), 1u);
  // The new text starts at a fixed place, in fractions of the image. The view then goes over to
  // the select tool with the new mark chosen, so it can be edited at once.
  EXPECT_EQ(editor().recipe().marks[0].points, std::vector<QPointF>{QPointF(0.15, 0.4)});
  EXPECT_EQ(view->canvas()->tool(), ImageEditorTool::select);
  EXPECT_EQ(view->canvas()->selectedMark(), 0u);
  EXPECT_EQ(count->text(), QStringLiteral("1 / 200"));
  EXPECT_EQ(child<QLabel>(*view, QStringLiteral("markupTitle"))->text(), QStringLiteral("Edit annotation"));
  // The title carries the current tool's symbol, also while an annotation is selected.
  EXPECT_EQ(child<QLabel>(*view, QStringLiteral("markupTitleSymbol"))->property("symbol").toString(),
            symbolName(ImageEditorTool::select));

  // Typing is one step; a swatch and a font are one each.
  const std::size_t steps = editor().undoStack().size();
  view->setMarkTextFocused(true);
  view->setMarkText(QStringLiteral("Harbou"));
  view->setMarkText(QStringLiteral("Harbour at dawn"));
  // Both the submit and the loss of focus can end the typing. Whichever comes first records the
  // step, and the second must find nothing left to record.
  view->submitMarkText();
  view->setMarkTextFocused(false);
  EXPECT_EQ(editor().recipe().marks[0].text, QStringLiteral("Harbour at dawn"));
  EXPECT_EQ(editor().undoStack().size(), steps + 1);
  child<QToolButton>(*view, QStringLiteral("swatch.Blue"))->click();
  EXPECT_EQ(editor().undoStack().size(), steps + 2);
  EXPECT_GT(editor().recipe().marks[0].blue, 0.9);
  // The mark is already blue, so a second click on the same swatch changes nothing and must not
  // fill the undo stack with an empty step.
  child<QToolButton>(*view, QStringLiteral("swatch.Blue"))->click();
  EXPECT_EQ(editor().undoStack().size(), steps + 2);
  view->setFontName(QStringLiteral("Courier"));
  EXPECT_EQ(editor().recipe().marks[0].fontName, QStringLiteral("Courier"));
  EXPECT_EQ(editor().undoStack().size(), steps + 3);

  // 501 characters are cut to 500, in the mark too.
  view->setMarkText(QString(501, QLatin1Char('x')));
  view->submitMarkText();
  EXPECT_EQ(view->markupText().size(), 500);
  EXPECT_EQ(editor().recipe().marks[0].text.size(), 500);

  // The rows are numbered from 1 for the reader while the marks are counted from 0, so `mark.1`
  // stands for `marks[0]`.
  auto* row = child<QWidget>(*view, QStringLiteral("mark.1"));
  EXPECT_EQ(row->accessibleName(), QStringLiteral("Annotation 1: Text"));
  child<QPushButton>(*view, QStringLiteral("Delete annotation"))->click();
  EXPECT_TRUE(editor().recipe().marks.empty());
  // The selection is an index into the marks. It has to be cleared with the deletion, or it would
  // point past the end of the now empty list.
  EXPECT_FALSE(view->canvas()->selectedMark());
  EXPECT_FALSE(child<QPushButton>(*view, QStringLiteral("Clear markup"))->isEnabled());
}

// Choosing an annotation fills the controls from it. A font that changes
// is written as a font change: a text without a font of its own, chosen
// while another font was set, takes the default it is shown in as one step;
// what it already holds records nothing.
TEST_F(ImageEditorModuleView, ChoosingAnAnnotationWritesOnlyAChangedFont) {
  loadPicture();
  auto view = workspace();
  ImageEditRecipe marked = editor().recipe();
  ImageMarkup courier;
  courier.kind = QStringLiteral("Text");
  courier.text = QStringLiteral("Harbour");
  courier.width = 35;
  courier.points = {{0.2, 0.2}};
  courier.fontName = QStringLiteral("Courier");
  // The second mark is a copy with another text, place and colour and no font of its own, so the
  // missing font is what decides how the two behave when chosen.
  ImageMarkup plain = courier;
  plain.text = QStringLiteral("Dawn");
  plain.points = {{0.6, 0.6}};
  plain.fontName = std::nullopt;
  plain.red = 1;
  marked.marks = {courier, plain};
  editor().applyRecipe(marked);
  const std::size_t steps = editor().undoStack().size();

  // Choosing the Courier mark first matters: it sets the font control to Courier. Only then does
  // choosing the mark without a font change the control, to Helvetica-Bold, and that change is
  // written into the mark.
  view->selectMark(0);
  EXPECT_EQ(view->fontName(), QStringLiteral("Courier"));
  EXPECT_EQ(editor().undoStack().size(), steps) << "the mark already holds all it shows";
  view->selectMark(1);
  EXPECT_EQ(view->fontName(), QStringLiteral("Helvetica-Bold"));
  EXPECT_EQ(editor().recipe().marks[1].fontName, QStringLiteral("Helvetica-Bold"));
  EXPECT_EQ(editor().recipe().marks[1].text, QStringLiteral("Dawn"));
  EXPECT_EQ(editor().recipe().marks[1].red, 1);
  EXPECT_EQ(editor().undoStack().size(), steps + 1);
  // Going back and forth still changes the font control each time, but both marks now hold the
  // font they are shown in, so no step is added.
  view->selectMark(0);
  view->selectMark(1);
  EXPECT_EQ(editor().undoStack().size(), steps + 1) << "nothing changes a second time";
  EXPECT_EQ(editor().recipe().marks[0], courier);

  // The same by a press and a release on the canvas with the Select tool.
  editor().applyRecipe(marked);
  view->selectMark(0);
  view->selectTool(ImageEditorTool::select);
  const std::size_t clickSteps = editor().undoStack().size();
  auto* canvas = view->canvas();
  // The mark is anchored at (0.6, 0.6). The click lands a little to the right of and below that,
  // on its text.
  const QPoint dawn = at(canvas, QPointF(0.605, 0.605));
  QTest::mousePress(canvas, Qt::LeftButton, {}, dawn);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, dawn);
  ASSERT_EQ(canvas->selectedMark(), 1u);
  EXPECT_EQ(view->fontName(), QStringLiteral("Helvetica-Bold"));
  EXPECT_EQ(editor().recipe().marks[1].fontName, QStringLiteral("Helvetica-Bold"));
  EXPECT_EQ(editor().recipe().marks[1].points, plain.points) << "a click moves nothing";
  EXPECT_EQ(editor().undoStack().size(), clickSteps + 1);
}

// The workspace switched between light and dark while shown (in Rado
// Redozuz no host makes it anew) looks as one made in that appearance, and
// its canvas stays, with its tool and zoom.
TEST_F(ImageEditorModuleView, ASwitchedAppearanceLooksAsAWorkspaceMadeInIt) {
  loadPicture();
  // The workspace is made in light, and the loop goes to dark and back, so each turn is a real
  // change of appearance for a view that is already open.
  model().setUsesDarkDesktopAppearance(false);
  auto live = workspace();
  auto* canvas = live->canvas();
  live->selectTool(ImageEditorTool::pen);
  canvas->setZoom(2);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    auto fresh = workspace();
    // The tool and the zoom are copied to the new workspace, because the rail marks the current
    // tool and the footer shows the percentage. Otherwise the pictures would differ for reasons
    // that have nothing to do with the appearance.
    fresh->selectTool(ImageEditorTool::pen);
    fresh->canvas()->setZoom(2);
    settle();
    // Compares pointers: the canvas must be the same object, since a new one would lose the tool
    // and the zoom checked next.
    EXPECT_EQ(live->canvas(), canvas);
    EXPECT_EQ(canvas->tool(), ImageEditorTool::pen);
    EXPECT_EQ(canvas->zoom(), 2);
    for (const char* name : {"imageEditorToolbar", "imageEditorFooter", "imageEditorInspector", "imageEditorToolRail"})
      EXPECT_EQ(child<QWidget>(*live, name)->grab().toImage(), child<QWidget>(*fresh, name)->grab().toImage()) << name;
  }
}

// The list of annotations is as tall as its rows (up to its limit), each
// shown where it can be seen and chosen.
TEST_F(ImageEditorModuleView, TheAnnotationListShowsARowForEachMark) {
  loadPicture();
  auto view = workspace();
  view->selectPanel(ImageEditorInspector::markup);
  for (const char* text : {"Harbour", "Dawn"}) {
    // The text tool is chosen again on each turn, because adding a text switches to the select
    // tool.
    view->selectTool(ImageEditorTool::text);
    view->setMarkText(QString::fromUtf8(text));
    child<QPushButton>(*view, QStringLiteral("Add Text"))->click();
  }
  QApplication::processEvents();
  ASSERT_EQ(editor().recipe().marks.size(), 2u);
  for (const char* name : {"mark.1", "mark.2"}) {
    SCOPED_TRACE(name);
    auto* row = child<QWidget>(*view, QString::fromLatin1(name));
    EXPECT_TRUE(row->isVisible());
    // A row that its list cuts off still counts as visible to Qt. The visible region leaves out
    // what the parents clip, so it is empty for such a row.
    EXPECT_FALSE(row->visibleRegion().isEmpty()) << "cut off by the list's own height";
  }
}

}  // namespace

namespace {

using namespace Orvanta;

// Groups the tests of the footer, the actions menu and the collapsed card, and adds nothing to the
// shared fixture.
class ImageEditorModuleControls : public OrvantaTest::ImageEditorViewFixture {};

TEST_F(ImageEditorModuleControls, TheFooterZoomsInQuarterStepsAndTheMenuFollowsTheImage) {
  auto view = workspace();
  auto* menu = view->findChild<QMenu*>(QStringLiteral("imageActionsMenu"));
  ASSERT_NE(menu, nullptr);
  const auto enabled = [menu](const QString& text) {
    // The menu brings its actions up to date when it is about to show, so the signal is sent
    // before each look. The actions are searched anew each time and no pointer to one is kept.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
      if (action->text() == text) return action->isEnabled();
    ADD_FAILURE() << text.toStdString();
    return false;
  };
  EXPECT_FALSE(enabled(QStringLiteral("Export…")));
  EXPECT_FALSE(enabled(QStringLiteral("Reset all edits")));
  EXPECT_FALSE(enabled(QStringLiteral("Clear Image")));

  loadPicture();
  EXPECT_TRUE(enabled(QStringLiteral("Clear Image")));
  editor().rotateLeft();
  EXPECT_TRUE(enabled(QStringLiteral("Reset all edits")));
  // Comparing shows the original and pauses editing, so the reset is locked. Exporting doesn't
  // change the recipe and stays allowed.
  view->setBefore(true);
  EXPECT_FALSE(enabled(QStringLiteral("Reset all edits")));
  EXPECT_TRUE(enabled(QStringLiteral("Export…")));
  view->setBefore(false);

  auto* zoomOut = view->findChild<QAbstractButton*>(QStringLiteral("Zoom out"));
  auto* zoomIn = view->findChild<QAbstractButton*>(QStringLiteral("Zoom in"));
  auto* value = view->findChild<QLabel*>(QStringLiteral("zoomValue"));
  ASSERT_TRUE(zoomOut && zoomIn && value);
  EXPECT_FALSE(zoomOut->isEnabled());
  EXPECT_EQ(value->text(), QStringLiteral("100%"));
  for (int press = 0; press < 3; ++press) zoomIn->click();
  EXPECT_EQ(value->text(), QStringLiteral("195%"));
  // Each click multiplies by 1.25: 1.25, 1.5625, 1.953125. The label rounds this to 195%, while
  // the canvas keeps the exact value.
  EXPECT_DOUBLE_EQ(view->canvas()->zoom(), 1.953125);
  // Three more clicks reach about 3.81, and the fourth would give 4.77. It is held at 4, and with
  // that the button is disabled.
  for (int press = 0; press < 4; ++press) zoomIn->click();
  EXPECT_FALSE(zoomIn->isEnabled());
  EXPECT_EQ(value->text(), QStringLiteral("400%"));
  view->findChild<QAbstractButton*>(QStringLiteral("Fit"))->click();
  EXPECT_EQ(view->canvas()->zoom(), 1.0);

  // The percentage is the locale's: its sign where the locale puts it.
  const icu::Locale given = icu::Locale::getDefault();
  // French parts them with a no-break space, narrow in newer data.
  const QString french = QStringLiteral("200") + QChar(0x202F) + u'%';
  const QString olderFrench = QStringLiteral("200") + QChar(0x00A0) + u'%';
  const struct {
    const char* locale;
    QStringList texts;
  } percents[] = {{"tr_TR", {QStringLiteral("%200")}}, {"fr_FR", {french, olderFrench}}, {"en_US", {QStringLiteral("200%")}}};
  for (const auto& [locale, texts] : percents) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    // The label is written when the zoom changes, so the locale has to be set before. The zoom
    // goes back to 1 at the end of each turn, so that setting 2 is a change for the next locale
    // too.
    view->canvas()->setZoom(2);
    EXPECT_TRUE(texts.contains(value->text())) << locale << " " << value->text().toStdString();
    EXPECT_TRUE(view->canvas()->accessibleDescription().contains(value->text())) << locale;
    view->canvas()->setZoom(1);
  }
  UErrorCode status = U_ZERO_ERROR;
  // ICU's default locale holds for the whole process. The checks in the loop are EXPECTs, which
  // don't leave the test, so this line is reached even when one of them fails.
  icu::Locale::setDefault(given, status);
}

// At 100% Zoom out cannot be used: its symbol stands visibly dimmer than
// the usable Zoom in's, on a light and on a dark desktop.
TEST_F(ImageEditorModuleControls, ADisabledZoomButtonIsDimmedInBothAppearances) {
  loadPicture();
  const auto strongestAlpha = [](QWidget* button) {
    const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    // Takes the most opaque pixel of the whole button, so the thin or blurred edges of the symbol
    // don't count. It measures how strongly the symbol is drawn, whatever its colour, and so works
    // for dark ink and light ink alike.
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) strongest = std::max(strongest, qAlpha(drawn.pixel(x, y)));
    return strongest;
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    auto view = workspace();
    auto* zoomOut = view->findChild<QAbstractButton*>(QStringLiteral("Zoom out"));
    auto* zoomIn = view->findChild<QAbstractButton*>(QStringLiteral("Zoom in"));
    ASSERT_TRUE(zoomOut && zoomIn);
    // The comparison only makes sense if one button is locked and the other is usable, which is
    // the case at the lowest zoom.
    ASSERT_FALSE(zoomOut->isEnabled());
    ASSERT_TRUE(zoomIn->isEnabled());
    // The locked symbol must have less than half the opacity: against a full 255 it may reach 127
    // at most.
    EXPECT_LT(strongestAlpha(zoomOut) * 2, strongestAlpha(zoomIn));
  }
}

TEST_F(ImageEditorModuleControls, TheCardShowsTheSizeAndExpandsTheEditorWhenItsPreviewIsClicked) {
  loadPicture(4032, 3024);
  DesktopImageEditorModule card(model(), &editor(), false);
  card.resize(320, 260);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  settle();
  auto* size = card.findChild<QLabel*>(QStringLiteral("cardSize"));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->text(), QStringLiteral("4032 × 3024"));
  // Checked before the click, so that the expansion below is known to come from it.
  EXPECT_NE(model().expandedDesktopModule(), DesktopModule::imageEditor);
  QTest::mouseClick(card.canvas(), Qt::LeftButton, {}, card.canvas()->rect().center());
  EXPECT_EQ(model().expandedDesktopModule(), DesktopModule::imageEditor);
  // The card's canvas takes no edits.
  EXPECT_EQ(editor().undoStack().size(), 0u);
}

// The card's label carries the photo symbol; its own expand button leaves
// Rado Redozuz first and then expands the editor alone.
TEST_F(ImageEditorModuleControls, TheCardsHeadingAndItsExpandButton) {
  EXPECT_EQ(moduleHeading(DesktopModule::imageEditor).title, QStringLiteral("Image Editor"));
  EXPECT_EQ(moduleHeading(DesktopModule::imageEditor).systemImage, QStringLiteral("photo"));
  DesktopImageEditorModule card(model(), &editor(), false);
  // The cast gives null if the title has no accessory or one of another kind, and the ASSERT stops
  // the test before it is used.
  auto* expand = qobject_cast<ImageEditorBarButton*>(moduleTitleAccessory(&card));
  ASSERT_NE(expand, nullptr);
  EXPECT_FALSE(expand->showsText()) << "the symbol alone";
  EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand Image Editor"));
  EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expand Image Editor"));
  // Sets up both things the button has to undo: another module that is kept expanded, and the
  // editor filling the full desktop.
  model().expandModule(DesktopModule::calculator, true);
  model().showFullDesktop(DesktopModule::imageEditor);
  ASSERT_EQ(model().fullDesktopModule(), DesktopModule::imageEditor);
  expand->click();
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_EQ(model().expandedDesktopModule(), DesktopModule::imageEditor);
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::calculator)) << "the others are not kept";
}

// The card stays while the appearance changes, and the workspace while the
// text size does: the card's empty texts take the new ink, the workspace's
// title and footer the new size, each in place.
TEST_F(ImageEditorModuleControls, TheEmptyCardAndTheWorkspaceBarsFollowTheAppearanceAndTheTextSize) {
  DesktopImageEditorModule card(model(), &editor(), false);
  card.resize(320, 260);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  auto* title = card.findChild<QLabel*>(QStringLiteral("emptyTitle"));
  auto* size = card.findChild<QLabel*>(QStringLiteral("cardSize"));
  ASSERT_TRUE(title && size);
  // Dark comes both first and last, so the labels are seen changing in both directions while the
  // card stays the same.
  for (const bool dark : {true, false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    // Both texts use the same ink at different strengths, 0.9 for the title and 0.6 for the size,
    // so the title stands out in either appearance.
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(title->palette().color(QPalette::WindowText), withAlpha(ink, 0.9));
    EXPECT_EQ(size->palette().color(QPalette::WindowText), withAlpha(ink, 0.6));
  }

  auto view = workspace(QSize(720, 520));
  const auto labelReading = [&](const QString& text) -> QLabel* {
    for (auto* label : view->findChildren<QLabel*>())
      if (label->text() == text) return label;
    ADD_FAILURE() << text.toStdString() << " is not shown";
    return nullptr;
  };
  // The labels are looked up by their text once, before the size changes. The loop then reads the
  // same two pointers, which shows that the fonts change in place and the labels are not made
  // anew.
  QLabel* heading = labelReading(QStringLiteral("Image Editor"));
  QLabel* empty = labelReading(QStringLiteral("Local image workspace"));
  ASSERT_TRUE(heading && empty);
  for (const AppFontSize fontSize : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(rawValueString(fontSize).toStdString());
    model().setAppFontSize(fontSize);
    EXPECT_EQ(heading->font(), scaledFont(13, fontSize, QFont::DemiBold));
    EXPECT_DOUBLE_EQ(empty->font().pointSizeF(), scaledFont(10, fontSize, QFont::Normal).pointSizeF());
  }
}

// Under the tab row a lighter rule than the pages' own; the rotate buttons
// read "Rotate" with the icon set's turning arrows after it, and say the
// arrows in their accessible names.
TEST_F(ImageEditorModuleView, TheTabRuleAndTheRotateCaptions) {
  loadPicture();
  auto view = workspace();
  auto* rule = child<QWidget>(*view, QStringLiteral("imageEditorTabDivider"));
  ASSERT_NE(rule, nullptr);
  EXPECT_NEAR(rule->palette().color(QPalette::Window).alphaF(), 0.08, 0.005);
  view->selectPanel(ImageEditorInspector::crop);
  // Each row holds the button's name, the object name of its arrow label and the model's method
  // that the button should call. The method is not called here: it only tells which result to
  // expect.
  const std::tuple<const char*, const char*, void (ImageEditorModel::*)()> rotations[] = {
      {"Rotate \u21BA", "symbol.arrow.counterclockwise", &ImageEditorModel::rotateLeft},
      {"Rotate \u21BB", "symbol.arrow.clockwise", &ImageEditorModel::rotateRight}};
  for (const auto& [name, symbol, action] : rotations) {
    SCOPED_TRACE(name);
    auto* button = child<QToolButton>(*view, QString::fromUtf8(name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(name));
    EXPECT_TRUE(button->text().isEmpty()) << "no arrow drawn as text";
    auto* caption = button->findChild<QLabel*>(QStringLiteral("caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Rotate"));
    auto* arrow = button->findChild<QLabel*>(QString::fromLatin1(symbol));
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->pixmap().isNull());
    // Both positions are translated into the button's coordinates, so they can be compared even if
    // the two labels have different parents.
    EXPECT_GT(arrow->mapTo(button, QPoint()).x(), caption->mapTo(button, QPoint()).x()) << "after the word";
    const qint64 before = editor().recipe().turns;
    button->click();
    // Quarter turns are counted from 0 to 3. A left turn adds 1; a right turn adds 3, which is one
    // back without going below 0. Starting at 0, the first button gives 1 and the second (1 + 3) %
    // 4 = 0.
    EXPECT_EQ(editor().recipe().turns, action == &ImageEditorModel::rotateLeft ? (before + 1) % 4 : (before + 3) % 4);
  }
}

// The current tool, tab and annotation read out "Selected", the others
// nothing; the symbols beside the inspector's and the sheet's labels are
// the labels' own, not elements of their own.
TEST_F(ImageEditorModuleView, TheCurrentToolTabAndAnnotationReadOutSelected) {
  loadPicture();
  auto view = workspace();
  view->selectTool(ImageEditorTool::text);
  view->setMarkText(QStringLiteral("Hello"));
  child<QPushButton>(*view, QStringLiteral("Add Text"))->click();
  // The pen drops the selection that adding the text made, so the annotation reads out nothing at
  // first. Selecting it again must move "Selected" to its row and from the pen to the select tool.
  view->selectTool(ImageEditorTool::pen);
  const auto readOut = [&](const char* name) { return accessibleValue(*child<QWidget>(*view, QString::fromLatin1(name))); };
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"tool.Pen", "Selected"}, {"tool.View", ""}, {"tab.Markup", "Selected"}, {"tab.Adjust", ""}, {"mark.1", ""}})
    EXPECT_EQ(readOut(name), QString::fromLatin1(value)) << name;
  view->selectMark(0);
  EXPECT_EQ(readOut("mark.1"), QStringLiteral("Selected"));
  EXPECT_EQ(readOut("tool.Select"), QStringLiteral("Selected"));
  EXPECT_EQ(readOut("tool.Pen"), QString());

  // The sheet has to be open for this part, as its labels are searched together with the
  // inspector's.
  view->presentExport();
  ASSERT_TRUE(view->exportSheet());
  for (QWidget* area : {static_cast<QWidget*>(child<QWidget>(*view, QStringLiteral("imageEditorInspector"))),
                        static_cast<QWidget*>(view->exportSheet())}) {
    for (const QLabel* label : area->findChildren<QLabel*>()) {
      // Passes over labels without a picture, labels that show text, and those inside a button.
      // What remains are bare symbols beside a caption, which a screen reader would otherwise
      // announce as elements of their own.
      if (label->pixmap().isNull() || !label->text().isEmpty() || label->parentWidget()->inherits("QAbstractButton"))
        continue;
      EXPECT_TRUE(isHiddenFromAccessibility(*label)) << OrvantaTest::describedWidget(*label).toStdString();
    }
  }
  view->exportSheet()->reject();
}

// The curves' disclosure is the Adjust page's own: another page closes it.
TEST_F(ImageEditorModuleView, AnotherPageClosesTheCurves) {
  loadPicture();
  auto view = workspace();
  auto* disclosure = child<QAbstractButton>(*view, QStringLiteral("RGB curves"));
  auto* curves = child<QWidget>(*view, QStringLiteral("curvesEditor"));
  // The curves are opened and seen first, so that finding them closed after going to the crop page
  // and back is the work of the page change.
  disclosure->click();
  EXPECT_TRUE(curves->isVisible());
  view->selectPanel(ImageEditorInspector::crop);
  view->selectPanel(ImageEditorInspector::adjust);
  EXPECT_FALSE(disclosure->isChecked());
  EXPECT_FALSE(curves->isVisible());
}

// "RGB curves" is drawn as a disclosure: its chevron and title in the
// section labels' font, and nothing under them, open or closed, under the
// pointer or not; the chevron turns as it opens.
TEST_F(ImageEditorModuleView, TheCurvesDisclosureDrawsItsChevronAndTitleWithoutAPanel) {
  loadPicture();
  auto view = workspace();
  auto* disclosure = child<QAbstractButton>(*view, QStringLiteral("RGB curves"));
  // The page's "Light" heading serves as the measure for the section font, so the check still
  // holds if that font changes for both.
  const QLabel* section = nullptr;
  for (const QLabel* label : child<QWidget>(*view, QStringLiteral("page.Adjust"))->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("Light")) section = label;
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(disclosure->font().pointSizeF(), section->font().pointSizeF());
  EXPECT_EQ(disclosure->font().weight(), QFont::DemiBold);
  std::map<bool, QImage> chevrons;
  for (const bool open : {false, true}) {
    for (const bool hovered : {false, true}) {
      SCOPED_TRACE(std::string(open ? "open" : "closed") + (hovered ? ", under the pointer" : ""));
      disclosure->setChecked(open);
      hovered ? OrvantaTest::pointerEnters(*disclosure) : OrvantaTest::pointerLeaves(*disclosure);
      QImage drawn(disclosure->size(), QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      // The empty render flags leave out the window background that `render` would otherwise
      // paint, so the clear image receives only what the button draws itself.
      disclosure->render(&drawn, {}, {}, QWidget::RenderFlags());
      // Past the title and along the top, where a panel would show, nothing is drawn.
      const int titleEnd = QFontMetrics(disclosure->font()).horizontalAdvance(disclosure->text()) + drawn.height() + 8;
      ASSERT_LT(titleEnd, drawn.width());
      int painted = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = titleEnd; x < drawn.width(); ++x) painted += qAlpha(drawn.pixel(x, y)) != 0;
      // The top row is counted over the full width, as a panel would also show above the chevron
      // and the title. Pixels counted twice do no harm, since the sum must be 0.
      for (int x = 0; x < drawn.width(); ++x) painted += qAlpha(drawn.pixel(x, 0)) != 0;
      EXPECT_EQ(painted, 0);
      const QImage chevron = drawn.copy(0, 0, drawn.height(), drawn.height());
      QImage clear(chevron.size(), chevron.format());
      clear.fill(Qt::transparent);
      EXPECT_NE(chevron, clear) << "a chevron is drawn";
      // The state without the pointer comes first and is stored; the state under the pointer is
      // then compared with it. After the loop the open and the closed chevron must differ.
      if (chevrons.contains(open)) EXPECT_EQ(chevron, chevrons[open]) << "the pointer changes nothing";
      chevrons[open] = chevron;
    }
  }
  EXPECT_NE(chevrons[false], chevrons[true]);
}

// An export asked for in the middle of a stroke drops the stroke: nothing
// of it is drawn under the sheet, and the drag is over.
TEST_F(ImageEditorModuleView, AnExportDuringAStrokeDropsIt) {
  loadPicture();
  auto view = workspace();
  view->selectTool(ImageEditorTool::pen);
  auto* canvas = view->canvas();
  // The button is pressed and not released until the end, so the export request arrives in the
  // middle of the drag.
  QTest::mousePress(canvas, Qt::LeftButton, {}, at(canvas, {0.2, 0.2}));
  for (const double x : {0.3, 0.4, 0.5}) moveTo(canvas, at(canvas, {x, 0.3}));
  // Makes sure that a stroke is really under way; without points, the checks after the export
  // would pass for no reason.
  ASSERT_FALSE(canvas->points().empty());
  view->presentExport();
  EXPECT_TRUE(canvas->points().empty());
  EXPECT_FALSE(editor().hasActiveCanvasEdit());
  moveTo(canvas, at(canvas, {0.6, 0.6}));
  EXPECT_TRUE(canvas->points().empty()) << "the drag ended with the stroke";
  ASSERT_TRUE(view->exportSheet());
  view->exportSheet()->reject();
  // The release comes after the sheet has closed. It must not finish the dropped stroke, so the
  // recipe still has no mark.
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(canvas, {0.6, 0.6}));
  EXPECT_TRUE(editor().recipe().marks.empty());
}

// "Delete annotation" reads as destructive; the font menu shows the names a
// user reads, without the foundry Qt adds to tell two fonts apart.
TEST_F(ImageEditorModuleView, TheMarkupPageShowsADestructiveDeleteAndPlainFontNames) {
  loadPicture();
  auto view = workspace();
  EXPECT_EQ(child<QPushButton>(*view, QStringLiteral("Delete annotation"))->palette().color(QPalette::ButtonText),
            systemRed());
  auto* fonts = child<QComboBox>(*view, QStringLiteral("markFont"));
  // The fixed count also keeps the loop from passing on an empty menu.
  ASSERT_EQ(fonts->count(), 6);
  for (int i = 0; i < fonts->count(); ++i) {
    EXPECT_FALSE(fonts->itemText(i).isEmpty());
    EXPECT_FALSE(fonts->itemText(i).contains(u'[')) << fonts->itemText(i).toStdString();
  }
}

}  // namespace
