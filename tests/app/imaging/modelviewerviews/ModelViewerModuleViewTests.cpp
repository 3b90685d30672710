// The module view over the real viewer model: what each layout shows with
// and without a model, the controls' effects and bounds, drops (the first
// file only, none while loading), the error line, and the views and open
// dialog installed at start.
#include <QEnterEvent>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QImage>
#include <gtest/gtest.h>

#include "app/imaging/model-viewer/ModelViewerModel.h"
#include "app/imaging/model-viewer/views/DesktopModelViewerModule.h"
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"
#include "app/imaging/model-viewer/views/ModelViewerSurface.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/imaging/modelviewerviews/ViewerModelFixture.h"

namespace {

using namespace Orvanta;

class ModelViewerModuleView : public OrvantaTest::ViewerModelFixture {
 protected:
  std::unique_ptr<DesktopModelViewerModule> make(bool expanded) {
    auto view = std::make_unique<DesktopModelViewerModule>(model(), &viewer(), expanded);
    view->resize(400, 500);
    return view;
  }
  // Buttons shown, by text or accessible name, in layout order.
  static QStringList shownControls(const QWidget& view) {
    QStringList names;
    for (auto* button : view.findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(&view)) continue;
      names << (button->text().isEmpty() ? button->accessibleName() : button->text());
    }
    return names;
  }
  static QAbstractButton* button(const QWidget& view, const char* name) {
    return view.findChild<QAbstractButton*>(QString::fromUtf8(name));
  }
  // A one-facet ASCII STL named `name` in the suite's folder.
  QUrl stl(const QString& name) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
               "endloop\nendfacet\nendsolid t\n");
    return QUrl::fromLocalFile(path);
  }
  bool drop(QWidget& view, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // Qt sends a drop to the widget that took the drag's entry.
    QDragEnterEvent enter({20, 20}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QDropEvent event({20, 20}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
    return event.isAccepted();
  }

  QTemporaryDir folder_;
};

TEST_F(ModelViewerModuleView, EachLayoutShowsWhatTheViewerHolds) {
  auto card = make(false);
  auto expanded = make(true);
  for (auto* view : {card.get(), expanded.get()}) {
    EXPECT_EQ(view->surface(), nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>("modelViewerViewport")->isVisibleTo(view));
    EXPECT_EQ(button(*view, "Zoom in") != nullptr, view->expanded());
  }
  // The card's expand button comes first: the card takes it into its title row.
  EXPECT_EQ(shownControls(*card), (QStringList{"Expanded view", "Open…", "Example"}));
  EXPECT_EQ(shownControls(*expanded), (QStringList{"Open…", "Example"})) << "no orbit row without a model";

  viewer().loadExample();
  EXPECT_EQ(shownControls(*card),
            (QStringList{"Expanded view", "Open…", "Reset View", "Wireframe", "Clear model"}));
  EXPECT_EQ(shownControls(*expanded), (QStringList{"Open…", "Reset View", "Wireframe", "Clear model", "Orbit left",
                                                   "Orbit right", "Orbit up", "Orbit down", "Zoom out", "Zoom in"}));
  // "Clear model" is a waste bin (lid over an empty body), not the cross
  // that reads as close.
  const QImage bin = button(*card, "Clear model")->icon().pixmap(16, 16).toImage();
  EXPECT_GT(qAlpha(bin.pixel(8, 4)), 0) << "the lid";
  EXPECT_EQ(qAlpha(bin.pixel(8, 9)), 0) << "the body's inside";
  ASSERT_NE(card->surface(), nullptr);
  EXPECT_EQ(card->surface()->frameState().content, viewer().loadedModel()->node);
  const QString triangles = QString("%1 triangles").arg(QLocale().toString(viewer().loadedModel()->triangles));
  const auto labels = card->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == triangles; }));

  viewer().clear();
  EXPECT_EQ(card->surface(), nullptr) << "torn down with the content";
  EXPECT_EQ(shownControls(*card), (QStringList{"Expanded view", "Open…", "Example"}));
}

// The compact card's title row: the module's label with its cube, the
// expand button after it, blue under the pointer, opening the expanded
// panel alone; the prompt's formats line is in the caption font.
TEST_F(ModelViewerModuleView, TheCardsTitleRowNamesTheViewerAndExpandsIt) {
  EXPECT_EQ(moduleHeading(DesktopModule::modelViewer).title, QStringLiteral("3D Model Viewer"));
  EXPECT_EQ(moduleHeading(DesktopModule::modelViewer).systemImage, QStringLiteral("cube.transparent"));
  auto card = make(false);
  ASSERT_TRUE(moduleTitleAccessory(card.get()));
  auto* expand = moduleTitleAccessory(card.get())->findChild<HoverButton*>();
  ASSERT_TRUE(expand);
  EXPECT_TRUE(moduleTitleAccessory(card.get())->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
      << "after the flexible space";
  EXPECT_EQ(expand->toolTip(), QStringLiteral("Expanded view"));
  EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expanded view"));
  EXPECT_EQ(expand->leadingSymbol(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
  // Drawn in the control foreground in both appearances: the opaque grey
  // at rest, blue under the pointer.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(expand, &leave);
    EXPECT_EQ(expand->leadingSymbolColor(), controlForegroundColor(dark, false, true));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(expand, &enter);
    EXPECT_EQ(expand->leadingSymbolColor(), systemBlue());
  }
  expand->click();
  EXPECT_EQ(model().expandedDesktopModule(), DesktopModule::modelViewer);
  EXPECT_EQ(moduleTitleAccessory(make(true).get()), nullptr) << "the panels carry their own";
  auto* formats = card->findChild<QLabel*>(QStringLiteral("modelViewerFormats"));
  ASSERT_TRUE(formats);
  EXPECT_EQ(formats->text(), QStringLiteral("OBJ · STL · PLY"));
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    EXPECT_EQ(formats->font(), scaledFont(10, size, QFont::Normal)) << rawValueString(size).toStdString();
  }
}

TEST_F(ModelViewerModuleView, ControlsActOnTheViewerWithinItsBounds) {
  auto view = make(true);
  viewer().loadExample();
  QPushButton* wireframe = nullptr;
  for (auto* b : view->findChildren<QPushButton*>()) {
    if (b->text() == "Wireframe") wireframe = b;
  }
  ASSERT_NE(wireframe, nullptr);
  wireframe->click();
  EXPECT_TRUE(viewer().wireframe());
  viewer().setWireframe(false);
  EXPECT_FALSE(wireframe->isChecked()) << "follows the viewer";

  viewer().zoomBy(100);
  button(*view, "Zoom in")->click();
  EXPECT_DOUBLE_EQ(viewer().zoom(), 8);
  viewer().zoomBy(0.001);
  button(*view, "Zoom out")->click();
  EXPECT_DOUBLE_EQ(viewer().zoom(), 0.25);
  viewer().resetView();
  button(*view, "Zoom in")->click();
  button(*view, "Zoom out")->click();
  EXPECT_DOUBLE_EQ(viewer().zoom(), 1) << "one press of each returns to 1";
  viewer().rotate(0, 10);
  button(*view, "Orbit up")->click();
  EXPECT_DOUBLE_EQ(viewer().pitch(), 1.45);
  const double yaw = viewer().yaw();
  button(*view, "Orbit left")->click();
  EXPECT_NEAR(viewer().yaw(), yaw - 0.15, 1e-12);
  EXPECT_NEAR(view->surface()->frameState().eye.y(), 8 * std::sin(1.45), 1e-5) << "the surface follows";
}

TEST_F(ModelViewerModuleView, ADropOpensTheFirstFileUnlessALoadRuns) {
  auto view = make(false);
  const QUrl first = stl("first.stl");
  EXPECT_TRUE(drop(*view, {first, stl("second.stl"), stl("third.stl")}));
  EXPECT_FALSE(drop(*view, {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().loadedModel() != nullptr; }, 10000));
  EXPECT_EQ(viewer().loadedModel()->name, "first.stl");
  ASSERT_NE(view->surface(), nullptr);

  viewer().load(stl("slow.stl"));
  ASSERT_TRUE(viewer().isLoading());
  EXPECT_FALSE(drop(*view, {stl("refused.stl")})) << "refused while loading";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer().isLoading(); }, 10000));
  EXPECT_EQ(viewer().loadedModel()->name, "slow.stl");
}

TEST_F(ModelViewerModuleView, TheErrorLineStaysUntilDismissed) {
  auto view = make(false);
  const QString path = folder_.filePath("empty.stl");
  QFile(path).open(QIODevice::WriteOnly);
  viewer().load(QUrl::fromLocalFile(path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer().error().isEmpty(); }, 10000));
  QLabel* shown = nullptr;
  for (auto* label : view->findChildren<QLabel*>()) {
    if (label->text() == viewer().error()) shown = label;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisibleTo(view.get()));
  EXPECT_TRUE(shown->wordWrap());
  button(*view, "Dismiss")->click();
  EXPECT_TRUE(viewer().error().isEmpty());
  EXPECT_FALSE(shown->isVisibleTo(view.get()));
}

// The card is as tall as its content: the viewport keeps its 150 points,
// and the name and triangle count, and a wrapped error, stay whole inside
// the card beneath it, the name elided at its laid-out width.
TEST_F(ModelViewerModuleView, TheCardsBodyHoldsTheInfoLineAndTheError) {
  auto card = make(false);
  auto* viewport = card->findChild<QWidget*>("modelViewerViewport");
  EXPECT_EQ(viewport->minimumHeight(), 150);
  EXPECT_EQ(viewport->sizeHint().height(), 150);
  // Laid out but never shown, as the offscreen platform has no GL for the
  // surface; a shown widget gets each child's resize event, sent here.
  const auto layOut = [&] {
    card->resize(320, card->sizeHint().height());
    for (int pass = 0; pass < 3; ++pass) {
      card->layout()->activate();
      for (auto* widget : card->findChildren<QWidget*>()) {
        QResizeEvent resized(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resized);
      }
    }
  };
  const QString path = folder_.filePath("a model with a rather long name of its own.stl");
  QFile::copy(stl("source.stl").toLocalFile(), path);
  viewer().load(QUrl::fromLocalFile(path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().loadedModel() != nullptr; }, 10000));
  layOut();
  const auto inside = [&](const QWidget* widget) {
    const QRect shown(widget->mapTo(card.get(), QPoint(0, 0)), widget->size());
    const int needed =
        widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
    return widget->isVisibleTo(card.get()) && card->rect().contains(shown) && widget->height() >= needed;
  };
  QLabel* name = nullptr;
  for (auto* label : card->findChildren<QLabel*>()) {
    if (label->toolTip() == viewer().loadedModel()->name) name = label;
  }
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(inside(name));
  EXPECT_GE(viewport->height(), 150);
  EXPECT_EQ(name->text(), name->fontMetrics().elidedText(name->toolTip(), Qt::ElideMiddle, name->width()));

  const QString empty = folder_.filePath("empty.stl");
  QFile(empty).open(QIODevice::WriteOnly);
  viewer().load(QUrl::fromLocalFile(empty));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer().error().isEmpty(); }, 10000));
  layOut();
  for (auto* label : card->findChildren<QLabel*>()) {
    if (label->text() == viewer().error()) {
      EXPECT_TRUE(inside(label)) << label->height();
    }
  }
  EXPECT_GE(viewport->height(), 150) << "the error takes the card's room, not the well's";
}

// In the expanded panel the well asks for 400 points: the panel at the
// height it asks for gives it exactly that, a taller one more, a short one
// no less than 160, at each text size (the panel rebuilds on a change).
TEST_F(ModelViewerModuleView, TheExpandedWellIsIdeallyFourHundredHighAndGrows) {
  installModelViewerViews();
  DesktopExpandedModuleRoot root(model());
  model().expandModule(DesktopModule::modelViewer, false);
  root.show();
  const auto wellAt = [&](int height) {
    root.resize(720, height);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    DesktopModelViewerModule* shown = nullptr;
    for (auto* view : root.findChildren<DesktopModelViewerModule*>()) {
      if (view->isVisibleTo(&root)) shown = view;
    }
    EXPECT_TRUE(shown && shown->expanded());
    if (!shown) return 0;
    return shown->findChild<QWidget*>("modelViewerViewport")->height();
  };
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    EXPECT_EQ(wellAt(root.sizeHint().height()), 400);
    EXPECT_GT(wellAt(root.sizeHint().height() + 200), 400) << "it grows with the panel";
    EXPECT_EQ(wellAt(root.minimumSizeHint().height()), 160);
  }
  viewer().loadExample();
  EXPECT_EQ(wellAt(root.sizeHint().height()), 400) << "with the info line and the orbit row";
}

TEST_F(ModelViewerModuleView, InstalledViewsAndTheOpenDialogComeWhenAsked) {
  installModelViewerViews();
  std::unique_ptr<QWidget> card(moduleView(DesktopModule::modelViewer, model(), nullptr));
  auto* module = dynamic_cast<DesktopModelViewerModule*>(card.get());
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->expanded());

  viewer().presentOpenPanel();
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!dialog) {
    for (auto* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "modelViewerOpenPanel") dialog = qobject_cast<QFileDialog*>(widget);
    }
  }
  ASSERT_NE(dialog, nullptr);
  const QUrl file = stl("chosen.stl");
  dialog->selectFile(file.toLocalFile());
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().loadedModel() != nullptr; }, 10000));
  EXPECT_EQ(viewer().loadedModel()->name, "chosen.stl");
}

// The control row in the small control size; the captions (the name, the
// triangle count, the orbit hint, the error) at the
// caption size of each text size, changed in place; the symbols of the
// trash and the orbit row as tall as the text, the orbit row's in the ink
// at 55 %; "Dismiss" a bordered button.
TEST_F(ModelViewerModuleView, TheControlsAreSmallAndTheCaptionsAndSymbolsFollowTheTextSize) {
  auto view = make(true);
  viewer().loadExample();
  ASSERT_NE(viewer().loadedModel(), nullptr);

  QPushButton plain;
  const double regular = plain.font().pointSizeF();
  for (const char* name : {"Open…", "Reset View", "Wireframe"}) {
    QAbstractButton* control = nullptr;
    for (auto* candidate : view->findChildren<QPushButton*>())
      if (candidate->text() == QString::fromUtf8(name)) control = candidate;
    ASSERT_NE(control, nullptr) << name;
    EXPECT_NEAR(control->font().pointSizeF(), regular * 11 / 13, 0.01) << name;
  }
  EXPECT_NEAR(button(*view, "Clear model")->font().pointSizeF(), regular * 11 / 13, 0.01);
  auto* dismiss = qobject_cast<QPushButton*>(button(*view, "Dismiss"));
  ASSERT_NE(dismiss, nullptr) << "the default (bordered) button style";
  EXPECT_FALSE(dismiss->isFlat());
  EXPECT_TRUE(dismiss->text().isEmpty());
  EXPECT_FALSE(dismiss->icon().isNull());

  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    model().setAppFontSize(size);
    for (const char* name : {"modelViewerName", "modelViewerOrbitHint", "modelViewerError"})
      EXPECT_EQ(view->findChild<QLabel*>(name)->font(), scaledFont(10, size, QFont::Normal)) << name;
    EXPECT_EQ(view->findChild<QLabel*>("modelViewerTriangles")->font(),
              scaledFont(10, size, QFont::Normal, FontDesign::standard, true));
    const int side = scaledSymbolSide(16, scale(size));
    for (const char* name : {"Clear model", "Orbit left", "Zoom in", "Dismiss"})
      EXPECT_EQ(button(*view, name)->iconSize(), QSize(side, side)) << name;
    // The orbit symbols' strokes: the ink at 55 % where they cover a pixel whole.
    const QImage arrow = button(*view, "Orbit left")->icon().pixmap(side, side).toImage();
    int strongest = 0;
    for (int y = 0; y < arrow.height(); ++y)
      for (int x = 0; x < arrow.width(); ++x) strongest = std::max(strongest, qAlpha(arrow.pixel(x, y)));
    EXPECT_NEAR(strongest, int(std::lround(0.55 * ink.alpha())), 3);
  }
}

}  // namespace
