/*
 * Fills a fold-out group with fixed help text. moduleCreatorCapabilities supplies title and body
 * pairs, the constructor turns each pair into a small block of two labels, and the hint from
 * moduleCreatorDescriptionHint closes the column. Font scale and ink are applied once, during
 * construction; no method here restyles the labels afterwards.
 */
#include "app/created-modules/creator/views/ModuleCreatorCapabilitiesView.h"

#include "app/kit/text/ModuleContentStyle.h"
#include <QVBoxLayout>

namespace Orvanta {

namespace {
// Keeps the family and other traits of the base font and replaces size and weight: 11 points at a
// scale of 1.5 become 16.5.
QFont capabilityFont(const QFont& base, double points, double fontScale, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  setLayoutPointSize(font, points * fontScale);
  font.setWeight(weight);
  return font;
}
}  // namespace

// A free function has no tr of its own; calling it through the view class looks the texts up in
// that class's translation context. The list is built anew on each call, so it uses the
// translation installed at that moment.
QList<ModuleCreatorCapability> moduleCreatorCapabilities() {
  using View = ModuleCreatorCapabilitiesView;
  // The order here is the order on screen, and a further entry appears without changes to the
  // view. Figures such as 128 records, three trackers or 5 minutes are plain words in the text:
  // nothing updates them when a limit changes elsewhere, so they must be edited by hand.
  return {
      {View::tr("Local tools and games"),
       View::tr("Counters, checklists, countdowns, charts from saved values, interactive calculators, puzzles, 2D "
                "games, 3D wireframe scenes and procedural terrain driving worlds; full native vehicle racing with "
                "custom controls; procedural instruments with editable synthesis, four effects, sequences and custom "
                "macros. Examples are starting points, not a complete list.")},
      {View::tr("Online information and services"),
       View::tr("Public-information summaries; searchable data explorers with up to 128 records and eight numeric "
                "fields, selection, comparison bars and data-driven snow, water or gauge graphics; confirmed backend "
                "actions; MP3 playback. Live explorers need a compatible HTTPS JSON feed. Tokens stay in Connection "
                "token settings, never in your prompt.")},
      {View::tr("How live updates work"),
       View::tr("A module can have up to three independent trackers, and one tracker can summarize several places or "
                "topics. Checks against an API run every 5 minutes or less often; trackers that use web search get "
                "two lookup attempts per rolling 24 hours. Automatic checks pause while the module is hidden or the "
                "computer is asleep or locked. These are periodic checks, not instant alerts when a website "
                "changes.")},
      {View::tr("Not supported yet"),
       View::tr("Automatic website scraping, unbounded catalogues, or turning search summaries into reliable numeric "
                "feeds. Generated games cannot use network multiplayer or a general physics engine. Creator cannot "
                "add new native capabilities, run arbitrary code, install software or access arbitrary files.")},
      {View::tr("Example: resort snow reports"),
       View::tr("With a compatible JSON feed, Creator can make a searchable resort dropdown, snow readings, "
                "comparison bars and snow-driven artwork. Text trackers can summarize reports when no structured "
                "feed is available. Public webpages alone do not guarantee a usable feed, complete coverage or fresh "
                "reports.")},
  };
}

// Kept apart from the list because it has no title and is set in a smaller size.
QString moduleCreatorDescriptionHint() {
  return ModuleCreatorCapabilitiesView::tr(
      "Describe the goal, controls, data source if known, and how often it should update. Creator should explain "
      "any missing capability before offering a simpler version; it should never present sample data as live.");
}

// The header font starts from a default QFont because the widget's own font() cannot be used
// before the base class is constructed; the body below can use it.
ModuleCreatorCapabilitiesView::ModuleCreatorCapabilitiesView(double fontScale, const QColor& ink, QWidget* parent)
    : ModuleCreatorDisclosure(tr("What can I create?"), capabilityFont(QFont(), 11, fontScale), ink, parent) {
  setObjectName(QStringLiteral("moduleCreatorCapabilities"));
  contentLayout()->setSpacing(10);
  // Replaces the left indent of 14 that the base class gives its content, so the sections start at
  // the left edge of the group.
  contentLayout()->setContentsMargins(0, 6, 0, 0);
  // Titles and bodies share the 11 point size; only the weight tells them apart.
  const QFont titleFont = capabilityFont(font(), 11, fontScale, QFont::DemiBold);
  const QFont bodyFont = capabilityFont(font(), 11, fontScale);
  for (const auto& capability : moduleCreatorCapabilities()) {
    // Each pair gets a container of its own so that two spacings can apply: 3 between a title and
    // its body, 10 between sections. One flat column would have a single spacing for both.
    auto* section = new QWidget(content());
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(plainTextLabel(capability.title, titleFont, ink, section));
    column->addWidget(plainTextLabel(capability.body, bodyFont, ink, section));
    contentLayout()->addWidget(section);
  }
  // Added after the loop so that it stays last, at 10 points before scaling against 11 for the
  // sections.
  contentLayout()->addWidget(
      plainTextLabel(moduleCreatorDescriptionHint(), capabilityFont(font(), 10, fontScale), ink, content()));
}

}  // namespace Orvanta
