/*
 * Registers the service classes with one Lua state by calling their bind functions one after
 * another, starting with the message codec and its receiver.
 */
#include "services/services_lua.h"

void BindServicesLua(lua_State* L) {
    BindProtocalLua(L);
    BindProtocalAnalyzeLua(L);
    BindNetManagerLua(L);
    BindHeartbeatThreadLua(L);
    BindPlatformSDKLua(L);
    BindXDeviceLua(L);
    BindPakxHelperLua(L);
    BindHttpManagerLua(L);
    BindUploadFileLua(L);
    BindAudioMixerManagerLua(L);
    BindSoundManagerLua(L);
    BindSoundRecorderLua(L);
    BindImagePickerLua(L);
    BindLocationServiceLua(L);
    BindNoticePushLua(L);
}
