#pragma once
// Registration written next to each bound class:
//
//   // camera.cpp
//   XC_LUA_REGISTER(Camera) {
//       engine::lua::ClassBuilder<Camera, Component>(L, "Camera").Method("Render", &Camera::Render);
//   }
//
// Every registration linked into the program runs, in the order they were made, when the host
// binds a state (Registrar::BindAll). A registration lives in the .cpp of its class, so it is
// linked whenever the class is. A class that only scripts use is referenced by nothing else, and
// the linker would drop its .cpp from a static library: list it with XC_LUA_LINK(Name) in the
// host's binding list (core/lua_binding_list.cpp), which references the anchor each registration
// defines.

#include <cstddef>

#include "engine/lua/lua_api.h"

namespace engine::lua {

class Registrar {
public:
    using Function = void (*)(lua_State* L);
    Registrar(const char* name, Function fn);

    // Runs every registration in L.
    static void BindAll(lua_State* L);
    static std::size_t Count();
};

}  // namespace engine::lua

#define XC_LUA_REGISTER_CAT2(a, b) a##b
#define XC_LUA_REGISTER_CAT(a, b) XC_LUA_REGISTER_CAT2(a, b)
#define XC_LUA_REGISTER(Name)                                                                           \
    [[maybe_unused]] int XC_LUA_REGISTER_CAT(xc_lua_anchor_, Name)() { return 0; }                     \
    static void XC_LUA_REGISTER_CAT(xc_lua_register_, Name)(lua_State * L);                             \
    static const ::engine::lua::Registrar XC_LUA_REGISTER_CAT(xc_lua_registrar_, Name)(                 \
        #Name, &XC_LUA_REGISTER_CAT(xc_lua_register_, Name));                                          \
    static void XC_LUA_REGISTER_CAT(xc_lua_register_, Name)([[maybe_unused]] lua_State * L)

// In the binding list: keeps the .cpp holding XC_LUA_REGISTER(Name) in the program.
#define XC_LUA_LINK(Name)                                   \
    int XC_LUA_REGISTER_CAT(xc_lua_anchor_, Name)();        \
    [[maybe_unused]] static const int XC_LUA_REGISTER_CAT(xc_lua_link_, Name) = XC_LUA_REGISTER_CAT(xc_lua_anchor_, Name)();
