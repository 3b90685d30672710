#pragma once
// The sections of the module documents. Constant English text; any thread.
#include <QList>

#include <initializer_list>

#include "app/common/DesktopModule.h"
#include "app/shell/settings/ModuleDocumentation.h"

namespace Orvanta {

// The kind's sections in order; none for the retired game.
QList<ModuleDocumentationSection> moduleDocumentationSections(DesktopModule module);

// One section from constant UTF-8 text.
ModuleDocumentationSection documentationSection(const char* title, const char* body,
                                                std::initializer_list<const char*> bullets = {});

// The families' documents, one file each: the desktop information modules,
// media, games, and study and paperwork.
QList<ModuleDocumentationSection> todoListDocumentationSections();
QList<ModuleDocumentationSection> xFeedDocumentationSections();
QList<ModuleDocumentationSection> flightTrackerDocumentationSections();
QList<ModuleDocumentationSection> weatherDocumentationSections();
QList<ModuleDocumentationSection> moonDocumentationSections();
QList<ModuleDocumentationSection> tidesDocumentationSections();
QList<ModuleDocumentationSection> earthquakesDocumentationSections();
QList<ModuleDocumentationSection> podcastsDocumentationSections();
QList<ModuleDocumentationSection> audioVisualizerDocumentationSections();
QList<ModuleDocumentationSection> audioRecorderDocumentationSections();
QList<ModuleDocumentationSection> synthesizerDocumentationSections();
QList<ModuleDocumentationSection> djDeckDocumentationSections();
QList<ModuleDocumentationSection> videoEditorDocumentationSections();
QList<ModuleDocumentationSection> imageEditorDocumentationSections();
QList<ModuleDocumentationSection> divaderaArenaDocumentationSections();
QList<ModuleDocumentationSection> radaRozevDocumentationSections();
QList<ModuleDocumentationSection> moonLanderDocumentationSections();
// The two forms: the hosted catalogue's, or the generated cards'.
QList<ModuleDocumentationSection> vocabularyCatalogDocumentationSections();
QList<ModuleDocumentationSection> vocabularyCardsDocumentationSections();
QList<ModuleDocumentationSection> documentsDocumentationSections();

}  // namespace Orvanta
