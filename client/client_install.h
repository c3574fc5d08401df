#pragma once
// The composition root: the one place that names every subsystem. Install fills the tables of the
// client core (start-up steps, manager ticks, late and quit steps, the Lua-start waits, the
// memory-clear steps, the delegate slots, the configuration readers), the hooks that lower layers
// leave for higher ones, and the Lua binder, in the order the client runs them. Call it once
// before the first scene starts (again is harmless: each table is replaced, not appended to).
#include <string>

namespace client {

void Install();

// Names the game project's layers and the UI's sorting layers, as its project settings do. The
// player executable calls it before Install.
void ApplyProjectLayers();
// Only the component types templates may name (Install does this too): for tools that check
// templates as the client will read them.
void RegisterComponentTypes();

// After the client's start-up (once its third update has run the start-up steps), shows the
// template `asset` of the bundle `bundle` under UI layer 2 (UI::UIPreview). For looking at a
// template before any view opens it: xclient --preview-ui BUNDLE:ASSET.
void PreviewUIAfterStartUp(std::string bundle, std::string asset);

}  // namespace client
