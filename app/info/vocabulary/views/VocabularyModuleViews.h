#pragma once
// Installs the vocabulary card into the desktop's view factory, over the
// one study model, and the symbols it draws. Once, at start, on the main
// thread, before any card is built.
namespace Orvanta {

class VocabularyStudyModel;

void installVocabularyModuleViews(VocabularyStudyModel* study);

}  // namespace Orvanta
