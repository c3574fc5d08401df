#pragma once
// The model layer's classes in Lua, registered by BindModelLua.

struct lua_State;

void BindPropertyManagerLua(lua_State* L);
void BindPoolManagerLua(lua_State* L);
void BindModelObjectManagerLua(lua_State* L);
void BindModelObjectLua(lua_State* L);
// The materials-and-effects members of ModelObject; BindModelObjectLua calls it.
void BindModelMaterialsLua(lua_State* L);
// The placement, parts, mounts and animation members of ModelObject; BindModelObjectLua runs it.
void BindModelMotionLua(lua_State* L);
// The attachments of ModelObject and the attach request; BindModelObjectLua runs it.
void BindModelAttachmentsLua(lua_State* L);

// AvatarManager (with its size modes) and MyAvatar.
void BindAvatarLua(lua_State* L);

// ModelPreview, its drag and turn helpers and its cameras' image effects.
void BindModelPreviewLua(lua_State* L);

// Every class above, in order.
void BindModelLua(lua_State* L);
