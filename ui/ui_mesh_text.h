#pragma once
// A text drawn from sprites of a UI atlas without the canvas: one quad per sprite in one mesh,
// in atlas pixels (the object or its parents scale it to the UI). `Text` holds the sprite names
// one after another and `TextLen` one character per name, whose code minus '0' is that name's
// length (':' is 10). All mesh texts share one material, so they batch together; alpha is set
// per renderer through its property block. The atlas comes from the UI asset service and is
// given back when the text is destroyed.
//
//   UIMeshText* t = UIMeshText::Create(parent);
//   t->SetAtlasName("hud");
//   t->SetTextLen("321");      // first: it only describes the next Text
//   t->SetText("hit12");       // sprites "hit", "1", "2"
//
// Main thread only. Messages go to the client log.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "foundation/better_list.h"
#include "foundation/better_list_vector.h"
#include "resources/ui_resource_user.h"

class UIAtlasHolder;

class UIMeshText : public engine::Component {
public:
    static constexpr const char* kShaderName = "Unlit/Transparent Colored_Alpha";

    // A new object "meshtext" under the parent (at the scene root without one), at local zero,
    // on the parent's layer, with a started mesh text.
    static UIMeshText* Create(engine::SceneObject* parent);

    const std::string& Text() const { return text_; }
    // Rebuilds the mesh when the text differs from the current one.
    void SetText(std::string_view text);
    const std::string& TextLen() const { return textLen_; }
    void SetTextLen(std::string_view lengths) { textLen_.assign(lengths); }
    const std::string& AtlasName() const { return atlasName_; }
    // Requests the atlas when the name differs; the mesh is rebuilt when it arrives.
    void SetAtlasName(std::string_view name);

    // x: space after every sprite; y: vertical step of the sprites shorter than the tallest.
    engine::Vector2 ExtraOffset;

    void ChangeSorting(std::string_view layerName, int order);
    // Width and height of the last build, in atlas pixels.
    float GetMeshOffetX() const { return offetX; }
    float GetMeshOffetY() const { return maxHeight; }
    // "_Alpha" of this text's renderer; the shared material stays as it is.
    void ChangeAlpha(float alpha);

    std::string ResourceUserIdentifier() const { return "UIMeshText"; }

    // The material all mesh texts draw with; made when the first one starts.
    static const std::shared_ptr<engine::Material>& spriteMaterial() { return sSpriteMaterial; }
    static int AlphaId();

    engine::Ref<engine::MeshFilter> meshFilter;
    engine::Ref<engine::MeshRenderer> meshRenderer;
    std::shared_ptr<UIAtlasHolder> uiAtlasHolder;
    std::shared_ptr<engine::Mesh> mesh;
    BetterListVector3 vertices;
    BetterListVector2 uvs;
    BetterList<int> triangles;
    float offetX = 0;
    float maxHeight = 0;
    int sorting_order = 0;
    std::string sorting_layername = "UILowest";

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void RequestAtlas();
    void OnAtlas(std::shared_ptr<UIAtlasHolder> atlas);
    void RebuildMesh();

    std::string text_;
    std::string textLen_;
    std::string atlasName_;
    engine::MaterialPropertyBlock block_;
    // The identity the asset service pins the atlas for. Held by pending answers too, so an
    // answer that arrives after the text is gone can still give the atlas back.
    std::shared_ptr<UI::IUIResourceUser> user_;
    bool requested_ = false;

    static inline std::shared_ptr<engine::Material> sSpriteMaterial;
};
