#include "core/common_const.h"

#include "engine/layer_mask.h"

namespace {

std::string Reserved() {
    std::string s;
    s.reserve(400);
    return s;
}

}  // namespace

std::string CommonConst::StringBuffer = Reserved();
std::string CommonConst::LogStringBuffer = Reserved();
std::string CommonConst::TmpDownloadStringBuffer = Reserved();

void CommonConst::Init() { InitLayer(); }

void CommonConst::InitLayer() {
    using engine::LayerMask;
    struct Entry {
        int* member;
        const char* name;
    };
    const Entry entries[] = {
        {&DefaultLayer, "Default"},
        {&UILowestLayer, "UILowest"},
        {&UIBottomLayer, "UIBottom"},
        {&UINormalLayer, "UI"},
        {&UITopLayer, "UITop"},
        {&UIFullScreenLayer, "UIFullScreen"},
        {&UIHighestLayer, "UIHighest"},
        {&UIPopupLayer, "UIPopup"},
        {&UILoadingLayer, "UILoading"},
        {&UITipsLayer, "UITips"},
        {&TerrainLayer, "Terrain"},
        {&UserLayer, "User"},
        {&PlayerLayer, "Player"},
        {&MonsterLayer, "Monster"},
        {&NpcLayer, "NPC"},
        {&ItemLayer, "ItemObject"},
        {&AvatarLayer, "Avatar"},
        {&EffectLayer, "Effect"},
        {&AttachEffectLayer, "AttachEffect"},
        {&SceneEffectLayer, "SceneEffect"},
        {&SceneObjHuge, "SceneObjHuge"},
        {&UI3DLayer, "UI_3D"},
        {&SceneObjSmall, "SceneObjSmall"},
        {&SceneObjLarge, "SceneObjLarge"},
        {&WaterLayer, "Water"},
        {&FightingHideEffectLayer, "FightingHideEffect"},
    };
    for (const auto& e : entries) *e.member = LayerMask::NameToLayer(e.name);
}
