#pragma once
// One-time moves of older settings into the application's suite. The model
// runs them while it is constructed, before it registers its defaults: they
// test whether a key holds a stored value, and a registered default would
// look like one. Each marks itself done with a flag key, except the text
// size, which runs only while "appFontSize" is absent.
// Thread: main thread only. Nothing fails: a legacy suite that cannot be
// opened is left out of the search.
#include <QStringList>

#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

struct LegacySettingsMigration {
  // The older products' suites, searched in this order.
  static const QStringList& legacySuiteNames();
  // The keys copied from them, in copy order.
  static const QStringList& copiedKeys();

  // All four steps in order: the copy, the retired audio editor's desktop
  // settings, the notepad placement default, the text size. Legacy suites
  // are looked for in the folder of `defaults`.
  static void run(UserDefaults& defaults);

  // Once: every copied key without a stored value takes the value of the
  // first legacy suite that holds one, unchanged.
  static void copyFromLegacySuites(UserDefaults& defaults);
  // Every launch: the retired audio editor's shown flag and side move to the
  // media editor unless the media editor is already shown; the retired keys
  // are removed.
  static void migrateRetiredAudioWorkspaceDesktopDefaults(UserDefaults& defaults);
  // Once: "placesNotepadOppositeSide" becomes true.
  static void applyNotepadPlacementDefault(UserDefaults& defaults);
  // While no text size is stored: the size nearest to the retired clock
  // font size divided by 50 (ties keep the smaller size).
  static void migrateTextSize(UserDefaults& defaults);
};

}  // namespace Orvanta
