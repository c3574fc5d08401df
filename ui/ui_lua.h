#pragma once
// The UI classes scripts see, registered in a Lua state by BindUILua: the constants (UI.UIDefine,
// UI.UIShaderConst), the utilities (UI.UIUtil, UI.UIObjUtil, UI.UITfUtil, UI.UIRtfUtil,
// UI.UIComUtil, UI.UIColorUtil) and the widget library (UILib.Image, UILib.RawImage,
// UILib.EmptyGraphic, ColorGraphic, PolygonGraphic, UISequenceFrame, RawImageBorder, UILib.Mask,
// UILib.RectMask2D, UILib.PositionAsUV1, UIAtlasHolder, UIConfig, UILib.Text, UILib.Shadow).
struct lua_State;

void BindUIDefineLua(lua_State* L);
void BindUIUtilLua(lua_State* L);
void BindUIObjectUtilsLua(lua_State* L);
void BindUIComUtilLua(lua_State* L);
void BindUIColorUtilLua(lua_State* L);
void BindUIImageLua(lua_State* L);
void BindUIAtlasHolderLua(lua_State* L);
// UILib.EmptyGraphic, ColorGraphic, PolygonGraphic.
void BindUIGraphicsLua(lua_State* L);
void BindUISequenceFrameLua(lua_State* L);
void BindRawImageBorderLua(lua_State* L);
// UILib.Mask, UILib.RectMask2D, UILib.PositionAsUV1.
void BindUIMaskLua(lua_State* L);
// GraphicColorGradientEffect, GraphicFlipEffect, GraphicMirrorEffect, ImageMirror.
void BindGraphicMeshEffectsLua(lua_State* L);
// UILib.Outline and the text effects.
void BindTextMeshEffectsLua(lua_State* L);
void BindToggleViewGovernLua(lua_State* L);
void BindTextLinkLua(lua_State* L);
// UILib.Text, UILib.Shadow.
void BindUITextLua(lua_State* L);
// UILib.Selectable, UILib.Button, UILib.Scrollbar, UILib.ToggleGroup, UILib.InputField,
// UILib.Slider, UILib.Toggle, the fitters, UILib.LayoutElement and the three layout groups.
void BindUIWidgetsLua(lua_State* L);
// UILib.ScrollRect and its UILib.ScrollRect.ScrollRectStateData.
void BindUIScrollRectLua(lua_State* L);
// UI.PenetrateClickEventer, UI.PenetratePointerEventer, UI.PenetrateDragEventer,
// UI.PenetrateEventer, UI.PenetrateScrollRectEventer.
void BindPenetrateEventerLua(lua_State* L);

// UI.UIManager, UI.UIDepth.
void BindUIManagerLua(lua_State* L);
void BindUIDepthLua(lua_State* L);
// UI.UIResManager, UI.IUIResourceUser, UI.UIResourceUser.
void BindUIResManagerLua(lua_State* L);
// UI.ButtonLuaListener, UI.ClickLuaListener, UI.DragLuaListener, UI.EventLuaListener,
// UI.DropdownLuaListener, UI.InputFieldLuaListener, UI.ToggleLuaListener.
void BindLuaEventListenersLua(lua_State* L);
// UI.UIView, UI.UILateFrameEvent.
void BindUIViewLua(lua_State* L);
// UILib.UIPrefab, UILib.UIViewer, UILib.UIViewBinder and the four reference components.
void BindUIViewComponentsLua(lua_State* L);

// UI.TextOutline, UI.UIClipper, the effect materials scripts reach (UI.PostUIDiscolorMaterial,
// UI.PostUIFrostedGlassMaterial, UI.PostUIGrayMaterial, UI.PostUILinearDodgeMaterial,
// UI.PostUIDissolveMaterial) and UI.UIProfiler.
void BindTextOutlineLua(lua_State* L);
void BindUIClipperLua(lua_State* L);
void BindPostUIMaterialLua(lua_State* L);
void BindUIProfilerLua(lua_State* L);
// UIRichText with its enumerations and its element and cache classes.
void BindUIRichTextLua(lua_State* L);

// UIMeshText, HUDText, UIFollowTarget.
void BindUIMeshTextLua(lua_State* L);
void BindHUDTextLua(lua_State* L);
void BindUIFollowTargetLua(lua_State* L);
// UIVirtualList, UIVirtualLisItem.
void BindUIVirtualListLua(lua_State* L);

// Every UI class above, in order.
void BindUILua(lua_State* L);
