#pragma once
// Installs the todo list's card into the desktop's view factory, and the
// symbols it draws that the icon table lacks. Once, at start, on the main
// thread, before any card is built.
namespace Orvanta {

void installTodoModuleViews();

}  // namespace Orvanta
