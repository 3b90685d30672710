#pragma once
// What a module's card on the Modules page shows below its shared rows: the
// module's own settings where they are built, else its document's summary.
// Owner: the caller (parented to `parent`). Thread: main thread only.
#include <QWidget>

#include "app/common/DesktopModule.h"

namespace Orvanta {

class SettingsViewState;

QWidget* moduleSettingsContent(DesktopModule module, SettingsViewState& state, QWidget* parent);

// "Add, edit..."-style summary caption of the module's document.
QWidget* documentationSummary(DesktopModule module, QWidget* parent);

// The calendar card: the mirror switch, its calendar, the explanation and
// the latest sync message.
QWidget* calendarSyncSettings(SettingsViewState& state, QWidget* parent);
// The note card: an editor of the desktop note.
QWidget* noteSettings(SettingsViewState& state, QWidget* parent);
// The system metrics card: the three own-usage switches and their note.
QWidget* systemMetricsSettings(SettingsViewState& state, QWidget* parent);
// The DJ deck card: the scratch sensitivity slider with its percentage, its
// help and what the module does.
QWidget* djDeckSettings(SettingsViewState& state, QWidget* parent);
// The todo card: what the list does.
QWidget* todoSettings(QWidget* parent);
QWidget* mediaEditorSettings(QWidget* parent);
// The vocabulary card: the word level, where the cards come from, and
// whether that source is ready.
QWidget* vocabularySettings(SettingsViewState& state, QWidget* parent);
// The documents card: "Open Documents" (on the desktop, expanded) and what it does.
QWidget* documentsSettings(SettingsViewState& state, QWidget* parent);

}  // namespace Orvanta
