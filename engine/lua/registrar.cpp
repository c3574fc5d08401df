/*
 * Keeps one process-wide list that static registrars append to and BindAll replays into a state.
 */
#include "engine/lua/registrar.h"

#include <vector>

namespace engine::lua {

namespace {
struct Entry {
    const char* name;
    Registrar::Function fn;
};
std::vector<Entry>& Entries() {
    // Built on first use, so a registrar constructed during the static initialisation of another
    // .cpp finds it ready.
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

Registrar::Registrar(const char* name, Function fn) { Entries().push_back({name, fn}); }

void Registrar::BindAll(lua_State* L) {
    for (const Entry& e : Entries()) e.fn(L);
}

std::size_t Registrar::Count() { return Entries().size(); }

}  // namespace engine::lua
