/*
 * Declares one bind function per service class, each taking the Lua state to register in. A new
 * service needs its declaration here and a call in BindServicesLua, or scripts will not see it.
 */
#pragma once
// The services' classes in Lua, registered by BindServicesLua.

struct lua_State;

void BindProtocalLua(lua_State* L);
void BindProtocalAnalyzeLua(lua_State* L);
void BindNetManagerLua(lua_State* L);
void BindHeartbeatThreadLua(lua_State* L);
void BindPlatformSDKLua(lua_State* L);
void BindXDeviceLua(lua_State* L);
void BindPakxHelperLua(lua_State* L);
void BindHttpManagerLua(lua_State* L);
void BindUploadFileLua(lua_State* L);
void BindAudioMixerManagerLua(lua_State* L);
void BindSoundManagerLua(lua_State* L);
void BindSoundRecorderLua(lua_State* L);
void BindImagePickerLua(lua_State* L);
void BindLocationServiceLua(lua_State* L);
void BindNoticePushLua(lua_State* L);

// Every class above, in order.
void BindServicesLua(lua_State* L);
