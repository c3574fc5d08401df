// Run-time meshes and their filter, and what the display reports of its shape and turning:
// current resolution (following the scripted resizes), orientation, autorotate flags and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/mesh.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

// Corners run top left, bottom left, top right, bottom right, and kUVs repeats their x and y. Both
// triangles wind so that their normal points to -z: for 0, 3, 1 the edges (1,-1,0) and (0,-1,0)
// have the cross product (0,0,-1).
const std::vector<Vector3> kQuad = {{0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
const std::vector<Vector2> kUVs = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
const std::vector<int> kTris = {0, 3, 1, 0, 2, 3};

// The vertices go in first, because indices and coordinates are checked against the vertex count
// of that moment. A refused setter returns false and logs one error.
TEST(Mesh, TrianglesAndCoordinatesMustFitTheVertices) {
    engine_test::LogCapture capture;
    Mesh mesh("quad");
    mesh.SetVertices(kQuad);
    ASSERT_TRUE(mesh.SetTriangles(kTris));
    ASSERT_TRUE(mesh.SetUVs(kUVs));
    EXPECT_EQ(mesh.vertexCount(), 4);
    EXPECT_EQ(mesh.triangles(), kTris);
    EXPECT_EQ(mesh.uv(), kUVs);

    // Refused settings leave what was there.
    const std::vector<int> outside = {0, 1, 4};
    // Both indices are in range here, so the length, which is no multiple of three, is what gets
    // the list refused.
    const std::vector<int> ragged = {0, 1};
    const std::vector<Vector2> short_uvs = {{0, 0}};
    // Four vertices make 3 the highest index, so the 4 in this list is one past the end.
    EXPECT_FALSE(mesh.SetTriangles(outside));
    EXPECT_FALSE(mesh.SetTriangles(ragged));
    EXPECT_FALSE(mesh.SetTriangles(std::vector<int>{-1, 0, 1}));
    EXPECT_FALSE(mesh.SetUVs(short_uvs));
    EXPECT_EQ(mesh.triangles(), kTris);
    EXPECT_EQ(mesh.uv(), kUVs);
    // One error for each of the four refused calls; the accepted ones before them added none.
    EXPECT_EQ(capture.Count(LogType::Error), 4);

    // A new vertex count drops what named the old vertices; the same count keeps it.
    const std::vector<Vector3> moved = {{0, 2, 0}, {0, 0, 0}, {2, 2, 0}, {2, 0, 0}};
    mesh.SetVertices(moved);
    EXPECT_EQ(mesh.triangles(), kTris);
    // Going from four vertices to three would leave index 3 pointing past the end, so the whole
    // index list is dropped, and the coordinates with it.
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(mesh.triangles().empty());
    EXPECT_TRUE(mesh.uv().empty());
}

TEST(Mesh, EveryChangeIsCountedAndClearKeepsTheStorage) {
    Mesh mesh;
    // Later versions are compared with this one, so the test does not care which number a new mesh
    // starts from.
    const auto v0 = mesh.version();
    mesh.SetVertices(kQuad);
    mesh.SetTriangles(kTris);
    mesh.SetUVs(kUVs);
    EXPECT_EQ(mesh.version(), v0 + 3);
    // Taken before Clear: finding the same address after the refill shows that the buffer was
    // kept. The refill has the same four vertices, so it needs no more room than before.
    const Vector3* storage = mesh.vertices().data();
    mesh.Clear();
    EXPECT_EQ(mesh.version(), v0 + 4);
    EXPECT_EQ(mesh.vertexCount(), 0);
    EXPECT_TRUE(mesh.triangles().empty());
    mesh.SetVertices(kQuad);
    EXPECT_EQ(mesh.vertices().data(), storage);  // refilled in place
}

TEST(Mesh, ExtraChannelsTangentsAndNormalsFollowTheVertices) {
    engine_test::LogCapture capture;
    Mesh mesh;
    mesh.SetVertices(kQuad);
    mesh.SetTriangles(kTris);
    const std::vector<Vector4> wide = {{0, 0.93f, 1.01f, 0}, {0, 0.93f, 1.01f, 0}, {1, 0.2f, 90, 0}, {1, 0.2f, 90, 0}};
    const std::vector<Vector2> narrow = {{1, 161}, {1, 161}, {1.5f, 161}, {1.5f, 161}};
    ASSERT_TRUE(mesh.SetUVs(1, wide));
    ASSERT_TRUE(mesh.SetUVs(2, narrow));
    ASSERT_TRUE(mesh.SetTangents(wide));
    EXPECT_EQ(mesh.GetUVs(1), wide);
    EXPECT_EQ(mesh.GetUVDimension(1), 4);
    EXPECT_EQ(mesh.GetUVDimension(2), 2);
    // A two-component channel reads back as Vector4 with zeros in z and w, so {1.5, 161} becomes
    // {1.5, 161, 0, 0}. GetUVDimension is what tells the two kinds apart.
    EXPECT_EQ(mesh.GetUVs(2)[2], (Vector4{1.5f, 161, 0, 0}));
    EXPECT_EQ(mesh.tangents(), wide);
    // Channel 0 through the channel form is the main coordinates.
    ASSERT_TRUE(mesh.SetUVs(0, kUVs));
    EXPECT_EQ(mesh.uv(), kUVs);

    // Wrong counts and channels are refused and leave what was there.
    const std::vector<Vector2> one = {{0, 0}};
    const std::vector<Vector4> oneWide = {{0, 0, 0, 0}};
    EXPECT_FALSE(mesh.SetUVs(2, one));
    EXPECT_FALSE(mesh.SetUVs(1, oneWide));
    EXPECT_FALSE(mesh.SetTangents(oneWide));
    // In these last three calls the count of four is right and the channel is at fault: 3 and -1
    // do not exist, and channel 0 takes two components, not four.
    EXPECT_FALSE(mesh.SetUVs(3, narrow));
    EXPECT_FALSE(mesh.SetUVs(0, wide));
    EXPECT_FALSE(mesh.SetUVs(-1, narrow));
    // Six refusals, six errors. The count is read before the query of channel 3 below, so that
    // query has no part in it.
    EXPECT_EQ(capture.Count(LogType::Error), 6);
    EXPECT_EQ(mesh.GetUVs(1), wide);
    EXPECT_EQ(mesh.GetUVs(2)[0], (Vector4{1, 161, 0, 0}));
    EXPECT_EQ(mesh.tangents(), wide);
    EXPECT_TRUE(mesh.GetUVs(3).empty());

    // The quad faces -z with these windings; a vertex no face uses has no normal.
    mesh.SetVertices(std::vector<Vector3>{{0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}});
    // Vertex 1 is left out on purpose. From vertex 0 the edges (1,0,0) and (1,-1,0) give the
    // normal (0,0,-1), which the three used corners share.
    mesh.SetTriangles(std::vector<int>{0, 2, 3});
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.normals().size(), 4u);
    for (int i : {0, 2, 3}) EXPECT_EQ(mesh.normals()[i], (Vector3{0, 0, -1})) << i;
    EXPECT_EQ(mesh.normals()[1], (Vector3{0, 0, 0}));

    // A new vertex count drops every per-vertex list.
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(mesh.GetUVs(1).empty());
    // Dimension 0 marks a channel that holds nothing, as opposed to 2 or 4 for a filled one.
    EXPECT_EQ(mesh.GetUVDimension(2), 0);
    EXPECT_TRUE(mesh.tangents().empty());
    EXPECT_TRUE(mesh.normals().empty());
}

TEST(Mesh, AFilterGivesItsObjectsRendererAMeshThatOthersMayShare) {
    engine_test::LogCapture capture;
    Player player;
    // The layer list is static and outlives the player, so the test empties it again at its end.
    SortingLayer::SetLayers({"UILowest", "UI"});
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    auto mesh = std::make_shared<Mesh>("shared");
    auto* fa = a->AddComponent<MeshFilter>();
    auto* fb = b->AddComponent<MeshFilter>();
    EXPECT_EQ(fa->sharedMesh(), nullptr);
    fa->SetSharedMesh(mesh);
    fb->SetSharedMesh(mesh);
    // Filled after both filters took the mesh: seeing four vertices through fb shows that the
    // filters hold the same object and not copies of it.
    mesh->SetVertices(kQuad);
    EXPECT_EQ(fb->sharedMesh()->vertexCount(), 4);
    fa->SetSharedMesh(nullptr);
    EXPECT_EQ(fa->sharedMesh(), nullptr);
    EXPECT_EQ(fb->sharedMesh(), mesh);

    auto* r = a->AddComponent<MeshRenderer>();
    r->SetSortingLayerName("UILowest");
    r->SetSortingOrder(7);
    EXPECT_EQ(r->sortingLayerName(), "UILowest");
    EXPECT_EQ(r->sortingOrder(), 7);
    EXPECT_EQ(std::string(AssetTypeName(mesh->type())), "Mesh");
    EXPECT_TRUE(IsKnownAssetType(static_cast<std::uint8_t>(AssetType::Mesh)));  // bundles store meshes
    player.Shutdown();
    SortingLayer::SetLayers({});
}

TEST(Screen, TheCurrentResolutionFollowsTheScriptedResizes) {
    engine_test::LogCapture capture;
    std::string error;
    // The number in front is the tick that applies the resize, so the first Tick still shows the
    // starting size and the second one the new size.
    auto s = InputScript::Parse("2 resize 1080 2400\n", error);
    ASSERT_TRUE(s) << error;
    Player player;
    InputScript::Play(*s);
    player.Tick(0.016);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1280, 720, 60}));
    // 1280 x 720 is wider than high and reads as landscape; 1080 x 2400 below is higher than wide
    // and reads as portrait.
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::LandscapeLeft);
    player.Tick(0.016);
    EXPECT_EQ(Screen::currentResolution().width, 1080);
    EXPECT_EQ(Screen::currentResolution().height, 2400);
    // Until the device reports otherwise it is held the way its screen is turned.
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::Portrait);
    Input::SetDeviceOrientation(DeviceOrientation::FaceUp);
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::FaceUp);
    // Input and Screen keep static state. Unknown withdraws the reported orientation, the empty
    // script replaces the resize, and ResetForTests restores the screen, so that later tests start
    // from the defaults.
    Input::SetDeviceOrientation(DeviceOrientation::Unknown);
    InputScript::Play({});
    player.Shutdown();
    Screen::ResetForTests();
}

TEST(Screen, OrientationSettingsAndNames) {
    // Expects the default, and so relies on earlier tests having reset Screen.
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    Screen::SetOrientation(ScreenOrientation::AutoRotation);
    Screen::SetAutorotateToPortrait(false);
    Screen::SetAutorotateToPortraitUpsideDown(false);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::AutoRotation);
    EXPECT_FALSE(Screen::autorotateToPortrait());
    EXPECT_FALSE(Screen::autorotateToPortraitUpsideDown());
    // The two landscape flags were not touched and must keep their default of true, which shows
    // that the four flags are independent.
    EXPECT_TRUE(Screen::autorotateToLandscapeLeft());
    EXPECT_TRUE(Screen::autorotateToLandscapeRight());
    Screen::ResetForTests();
    EXPECT_TRUE(Screen::autorotateToPortrait());
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);

    // 42 matches no enumerator, so the name function must have an answer for values outside the
    // enum too.
    const std::pair<ScreenOrientation, const char*> screens[] = {
        {ScreenOrientation::Portrait, "Portrait"},         {ScreenOrientation::PortraitUpsideDown, "PortraitUpsideDown"},
        {ScreenOrientation::LandscapeLeft, "LandscapeLeft"}, {ScreenOrientation::LandscapeRight, "LandscapeRight"},
        {ScreenOrientation::AutoRotation, "AutoRotation"}, {static_cast<ScreenOrientation>(42), "Unknown"}};
    for (const auto& [o, name] : screens) EXPECT_STREQ(ScreenOrientationName(o), name);
    const std::pair<DeviceOrientation, const char*> devices[] = {
        {DeviceOrientation::Unknown, "Unknown"}, {DeviceOrientation::FaceUp, "FaceUp"},
        {DeviceOrientation::FaceDown, "FaceDown"}, {DeviceOrientation::LandscapeRight, "LandscapeRight"}};
    for (const auto& [o, name] : devices) EXPECT_STREQ(DeviceOrientationName(o), name);
}

}  // namespace
