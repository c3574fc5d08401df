#include <gtest/gtest.h>

#include "core/common_const.h"
#include "engine/layer_mask.h"

namespace {

TEST(CommonConst, LayerIdsComeFromTheProjectsLayerNames) {
    engine::LayerMask::ResetToBuiltIn();
    engine::LayerMask::SetLayerName(9, "Terrain");
    engine::LayerMask::SetLayerName(30, "FightingHideEffect");
    CommonConst::Init();
    EXPECT_EQ(CommonConst::DefaultLayer, 0);
    EXPECT_EQ(CommonConst::UINormalLayer, 5);
    EXPECT_EQ(CommonConst::WaterLayer, 4);
    EXPECT_EQ(CommonConst::TerrainLayer, 9);
    EXPECT_EQ(CommonConst::FightingHideEffectLayer, 30);
    EXPECT_EQ(CommonConst::UI3DLayer, -1);  // a name the project does not define
    EXPECT_EQ(CommonConst::NpcLayer, -1);
    engine::LayerMask::ResetToBuiltIn();
}

}  // namespace
