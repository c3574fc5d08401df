/*
 * Registers the UI classes in one Lua state by running each group's binder in a fixed order.
 */
#include "ui/ui_lua.h"

void BindUILua(lua_State* L) {
    // The binders return nothing, so no result is checked between them. A new binder needs a
    // declaration in ui_lua.h and a call in this list, or BindUILua will not register its classes.
    BindUIDefineLua(L);
    BindUIImageLua(L);
    BindUIGraphicsLua(L);
    BindUISequenceFrameLua(L);
    BindRawImageBorderLua(L);
    BindUIMaskLua(L);
    BindUITextLua(L);
    BindUIWidgetsLua(L);
    BindGraphicMeshEffectsLua(L);
    BindTextMeshEffectsLua(L);
    BindToggleViewGovernLua(L);
    BindTextLinkLua(L);
    BindUIAtlasHolderLua(L);
    BindUIUtilLua(L);
    BindUIObjectUtilsLua(L);
    BindUIComUtilLua(L);
    BindUIColorUtilLua(L);
    BindUIManagerLua(L);
    BindUIDepthLua(L);
    BindUIResManagerLua(L);
    BindUIScrollRectLua(L);
    BindPenetrateEventerLua(L);
    BindTextOutlineLua(L);
    BindUIClipperLua(L);
    BindPostUIMaterialLua(L);
    BindUIProfilerLua(L);
    BindLuaEventListenersLua(L);
    BindUIViewComponentsLua(L);
    BindUIViewLua(L);
    BindUIRichTextLua(L);
    BindUIMeshTextLua(L);
    BindHUDTextLua(L);
    BindUIFollowTargetLua(L);
    BindUIVirtualListLua(L);
}
