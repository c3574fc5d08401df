/*
 * Draws a text as a row of atlas sprites in one mesh. The atlas is requested by name and arrives
 * through a callback; its arrival, like a change of text, leads to RebuildMesh, which cuts the
 * text into sprite names by the digits of textLen_ and lays out one quad for each sprite found.
 * Setters may run before Awake: they store their values, and Awake requests the atlas once its
 * helper objects exist. The material is shared between texts, so alpha is set through a property
 * block.
 */
#include "ui/ui_mesh_text.h"

#include <algorithm>
#include <span>
#include <utility>

#include "foundation/qlog.h"
#include "resources/asset_pri.h"
#include "resources/shader_manager.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_res_manager.h"

namespace {

// Shared by every build; used only inside one.
std::vector<std::shared_ptr<engine::Sprite>>& ScratchSprites() {
    static std::vector<std::shared_ptr<engine::Sprite>> sprites;
    return sprites;
}

}  // namespace

int UIMeshText::AlphaId() {
    static const int id = engine::Shader::PropertyToID("_Alpha");
    return id;
}

// The new object takes over the parent's layer, so that cameras which draw the parent draw the
// text too; without a parent it keeps the layer it was created with.
UIMeshText* UIMeshText::Create(engine::SceneObject* parent) {
    engine::SceneObject* o = engine::SceneObject::Create("meshtext", parent);
    if (parent != nullptr) o->SetLayer(parent->layer());
    return o->AddComponent<UIMeshText>();
}

void UIMeshText::Awake() {
    if (!engine::IsAlive(sSpriteMaterial)) {
        sSpriteMaterial = std::make_shared<engine::Material>("UIMeshText", ShaderManager::Instance()->FindShader(kShaderName, true));
    } else if (!sSpriteMaterial->shader() || sSpriteMaterial->shader()->name() != kShaderName) {
        // Made on the default shader before its own was registered (shaders arrive over the
        // first frames): take the real one once it is there.
        if (auto shader = ShaderManager::Instance()->FindShader(kShaderName, false)) sSpriteMaterial->SetShader(std::move(shader));
    }
    engine::SceneObject* o = sceneObject();
    meshFilter = o->GetComponent<engine::MeshFilter>();
    if (!meshFilter) meshFilter = o->AddComponent<engine::MeshFilter>();
    meshRenderer = o->GetComponent<engine::MeshRenderer>();
    if (!meshRenderer) {
        meshRenderer = o->AddComponent<engine::MeshRenderer>();
        // ChangeSorting may have run before there was a renderer; the values it stored are applied
        // to the one made here.
        meshRenderer->SetSortingOrder(sorting_order);
        meshRenderer->SetSortingLayerName(sorting_layername);
    }
    mesh = std::make_shared<engine::Mesh>("UIMeshText");
    user_ = std::make_shared<UI::UIResourceUser>("UIMeshText");
    // Must follow the creation of user_, since RequestAtlas returns at once without it. A name set
    // before Awake is requested here.
    RequestAtlas();
}

void UIMeshText::OnDestroy() {
    // Nothing was requested, so there is nothing to give back.
    if (!requested_) return;
    if (UI::UIResManager* service = UI::UIResManager::Instance()) service->ReturnAllRequestedAssets(user_.get());
}

void UIMeshText::SetText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    RebuildMesh();
}

void UIMeshText::SetAtlasName(std::string_view name) {
    if (name == atlasName_) return;
    atlasName_.assign(name);
    RequestAtlas();
}

void UIMeshText::RequestAtlas() {
    if (atlasName_.empty() || !user_) return;
    UI::UIResManager* service = UI::UIResManager::Instance();
    if (service == nullptr) return;
    // Set before the request goes out, so that OnDestroy also gives back an atlas whose answer is
    // still pending.
    requested_ = true;
    // The callback may run after this component is gone: self then reads null, while the shared
    // user stays alive for giving the assets back.
    engine::Ref<UIMeshText> self(this);
    std::shared_ptr<UI::IUIResourceUser> user = user_;
    service->RequestUIAtlasHolder(
        user.get(), atlasName_,
        [self, user, name = atlasName_](bool ok, std::shared_ptr<UIAtlasHolder> atlas) {
            UIMeshText* text = self.Get();
            if (text == nullptr) {
                // The text went while its atlas was on the way: nobody else gives the pin back.
                if (UI::UIResManager* service = UI::UIResManager::Instance()) service->ReturnAllRequestedAssets(user.get());
                return;
            }
            // An answer for a name that has since been replaced changes nothing.
            if (!ok || !atlas || name != text->atlasName_) return;
            text->OnAtlas(std::move(atlas));
        },
        AssetPRI::DownloadPRI_UICommonAtlas);
}

void UIMeshText::OnAtlas(std::shared_ptr<UIAtlasHolder> atlas) {
    sSpriteMaterial->SetMainTexture(atlas->uiAtlas());
    uiAtlasHolder = std::move(atlas);
    // Text set before the atlas came could not be built; this builds it now.
    RebuildMesh();
    if (meshRenderer) meshRenderer->SetSharedMaterial(sSpriteMaterial);
}

void UIMeshText::ChangeSorting(std::string_view layerName, int order) {
    sorting_layername.assign(layerName);
    sorting_order = order;
    if (!meshRenderer) return;
    meshRenderer->SetSortingLayerName(sorting_layername);
    meshRenderer->SetSortingOrder(sorting_order);
}

void UIMeshText::ChangeAlpha(float alpha) {
    if (!meshRenderer) return;
    // The block belongs to this text alone; setting the value on the shared material would fade
    // the other texts as well.
    block_.SetFloat(AlphaId(), alpha);
    meshRenderer->SetPropertyBlock(block_);
}

void UIMeshText::RebuildMesh() {
    if (!meshFilter || !mesh) return;
    // Detached first, so that an early return for an empty text or a missing atlas leaves nothing
    // drawn.
    meshFilter->SetSharedMesh(nullptr);
    offetX = 0;
    maxHeight = 0;
    if (!uiAtlasHolder || text_.empty()) return;

    // One character of textLen_ stands for one sprite, so this is the upper limit of quads;
    // entries that are skipped or find no sprite add none.
    const int n = static_cast<int>(textLen_.size());
    vertices.Clear();
    uvs.Clear();
    triangles.Clear();
    vertices.AllocateMoreWithSize(4 * n);
    uvs.AllocateMoreWithSize(4 * n);
    triangles.AllocateMoreWithSize(6 * n);

    std::vector<std::shared_ptr<engine::Sprite>>& sprites = ScratchSprites();
    sprites.clear();
    const std::string_view all(text_);
    std::size_t cursor = 0;
    for (int k = 0; k < n; ++k) {
        // Each character is the length of one sprite name: TextLen "12" cuts the text "abc" into
        // "a" and "bc". The digits stop at 9, but ':' follows '9' and gives 10.
        int length = static_cast<unsigned char>(textLen_[static_cast<std::size_t>(k)]) - '0';
        if (length < 0) {
            QLog::LogWarning("UIMeshText: length character {0} of TextLen \"{1}\" is below '0'; skipped", k, textLen_);
            continue;
        }
        // The cut below keeps cursor within the text, so the subtraction cannot wrap around and
        // substr cannot throw.
        const std::size_t left = all.size() - cursor;
        if (static_cast<std::size_t>(length) > left) {
            QLog::LogWarning("UIMeshText: length {0} at {1} of TextLen \"{2}\" runs past the text \"{3}\"; cut to {4}", length, k,
                             textLen_, text_, left);
            length = static_cast<int>(left);
            // Nothing of the text is left to name a sprite with.
            if (length == 0) continue;
        }
        std::shared_ptr<engine::Sprite> sprite = uiAtlasHolder->GetSprite(all.substr(cursor, static_cast<std::size_t>(length)));
        cursor += static_cast<std::size_t>(length);
        if (!sprite) continue;
        // The tallest sprite must be known before any quad is placed, which is why layout waits
        // for a second loop.
        maxHeight = std::max(maxHeight, sprite->rect().height);
        sprites.push_back(std::move(sprite));
    }

    const std::shared_ptr<engine::Texture2D>& atlas = uiAtlasHolder->uiAtlas();
    const float W = atlas ? static_cast<float>(atlas->width()) : 1.0f;
    const float H = atlas ? static_cast<float>(atlas->height()) : 1.0f;
    for (std::size_t q = 0; q < sprites.size(); ++q) {
        const engine::Rect& r = sprites[q]->rect();
        const float w = r.width;
        const float h = r.height;
        // A shorter sprite is centred on the tallest and then shifted by its index. With maxHeight
        // 40, h 20, ExtraOffset.y 1 and q 2 the bottom is 8 + 10 = 18; the tallest sprites stay at
        // 0.
        const float b = h < maxHeight ? ExtraOffset.y * 4.0f * static_cast<float>(q) + (maxHeight - h) * 0.5f : 0.0f;
        vertices.Add(offetX, b + h, 0.0f);
        vertices.Add(offetX, b, 0.0f);
        vertices.Add(offetX + w, b + h, 0.0f);
        vertices.Add(offetX + w, b, 0.0f);
        // Pixels become fractions of the atlas: x 64 and width 32 in an atlas 256 wide give 0.25
        // and 0.375. A zero size gives 0 instead of a division by zero.
        const float u0 = W > 0 ? r.x / W : 0.0f;
        const float u1 = W > 0 ? (r.x + w) / W : 0.0f;
        const float v0 = H > 0 ? r.y / H : 0.0f;
        const float v1 = H > 0 ? (r.y + h) / H : 0.0f;
        uvs.Add(u0, v1);
        uvs.Add(u0, v0);
        uvs.Add(u1, v1);
        uvs.Add(u1, v0);
        offetX += w;
        // The gap also follows the last sprite: widths 10 and 20 with a gap of 2 leave offetX at
        // 34.
        offetX += ExtraOffset.x;
        const int v = static_cast<int>(4 * q);
        // The corners were added as top left, bottom left, top right, bottom right. For the second
        // quad v is 4, giving the triangles 4, 7, 5 and 4, 6, 7, both wound the same way.
        for (int i : {v, v + 3, v + 1, v, v + 2, v + 3}) triangles.Add(i);
    }
    // Drops the references, so the static list does not keep sprites alive between builds.
    sprites.clear();

    // The lists hand their filled part over; their storage stays for the next build.
    mesh->Clear();
    mesh->SetVertices(std::span<const engine::Vector3>(vertices.buffer->data(), static_cast<std::size_t>(vertices.size)));
    mesh->SetTriangles(std::span<const int>(triangles.buffer->data(), static_cast<std::size_t>(triangles.size)));
    mesh->SetUVs(std::span<const engine::Vector2>(uvs.buffer->data(), static_cast<std::size_t>(uvs.size)));
    meshFilter->SetSharedMesh(mesh);
}
