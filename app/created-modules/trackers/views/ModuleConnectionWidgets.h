#pragma once
// Pieces the connection and tracker views build their columns from.
// Thread: main thread.
#include <QLayout>
#include <QPushButton>
#include <QString>

namespace Orvanta {

// A button that a Return in a nearby field never presses.
QPushButton* moduleNamedButton(const QString& text, const QString& name, QWidget* parent);

// Takes the column apart; its widgets leave the view at once (so nothing
// finds them) and go once control is back in the event loop, since a button
// may rebuild the column that holds it.
void clearModuleColumn(QLayout* layout);

}  // namespace Orvanta
