/*
 * Builds the Tides and Moon settings pages from one shared helper that differs by object name and
 * by the navigation warning.
 */
#include "app/shell/settings/AstronomySettingsContent.h"

#include <QVBoxLayout>

#include "app/shell/settings/SettingsRows.h"

namespace Orvanta {

namespace {

// The rows belong to body, which the caller receives. With the flag set the column holds two
// captions, otherwise just the location note.
QWidget* notesColumn(const QString& name, QWidget* parent, bool warnsAgainstNavigation) {
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(name);
  rows->addWidget(captionLabel(settingsText("Uses the location configured under Modules → Local weather."), body));
  if (warnsAgainstNavigation) {
    rows->addWidget(captionLabel(settingsText("Tide predictions must not be used for navigation."), body));
  }
  return body;
}

}  // namespace

QWidget* tideSettingsContent(QWidget* parent) { return notesColumn(QStringLiteral("tideSettings"), parent, true); }

QWidget* moonSettingsContent(QWidget* parent) { return notesColumn(QStringLiteral("moonSettings"), parent, false); }

}  // namespace Orvanta
