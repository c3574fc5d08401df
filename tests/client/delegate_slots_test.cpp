#include <gtest/gtest.h>

#include "core/common_proxy.h"
#include "foundation/path_roots.h"

namespace {

TEST(ClientDelegates, SetDelegateFillsTheSlotsOfTheRunningServices) {
    CommonProxy::ClearDelegates();
    CommonProxy::SetDelegate();
    PathRoots::m_persistent_data_path = "/w";
    EXPECT_EQ(CommonProxy::GetWritablePath("a/b"), "/w/a/b");
    EXPECT_EQ(CommonProxy::GetAssetPath("map/map"), "/assetbundle/android/map/map");
    EXPECT_EQ(CommonProxy::GetLuaPakCount(), 0);
    CommonProxy::ClearLuaPak();  // returns without recursing
    // Slots with no service behind them keep their fixed answers.
    EXPECT_FALSE(CommonProxy::GetReadOnlyPathForLoadFromFile("a").has_value());
    EXPECT_EQ(CommonProxy::ShowDownSpeed(), 0.0f);
    PathRoots::m_persistent_data_path.clear();
    CommonProxy::ClearDelegates();
}

}  // namespace
