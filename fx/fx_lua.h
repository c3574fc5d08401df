#pragma once
// The effect layer's classes in Lua, registered by BindFxLua.

struct lua_State;

void BindFxManagerLua(lua_State* L);
// AttachedFX with ModelObject's attach calls, SceneFx, their records and pools.
void BindAttachedFxLua(lua_State* L);
void BindSceneFxLua(lua_State* L);
// CharacterShadow, CharacterPlaneShadow and ParticleSystemClipper.
void BindCharacterShadowLua(lua_State* L);

// Every class above, in order.
void BindFxLua(lua_State* L);
