// The model's material scheme: the single renderer's shared materials are saved once per bound
// object, the model edits copies of its own, and SetNormalEffect puts the saved ones back. Plain
// multi-mesh objects are edited through their renderers' own materials, which makes the object
// unique (it is destroyed on release instead of going back to the look's pool).
#include <string>

#include "engine/mesh.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "model/model_material_effects.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

int ModelObject::PropId(const std::string& name) { return engine::Shader::PropertyToID(name); }

// Can be called before each edit: the originals are saved once, the copies are made once, and
// later calls return early, so edits pile up on the same copies.
void ModelObject::TrySaveRawMats() {
    engine::Renderer* r = GetSingleRender();
    if (r == nullptr) {
        mRawMatPropertyBlock.reset();
        mCurrentMatsState = false;
        return;
    }
    // Filled just once per binding. By the next call the renderer already carries the copies, and
    // reading them again would lose the originals that SetNormalEffect needs.
    if (mRawMats.empty()) {
        mRawMats = r->sharedMaterials();
        // The property block belongs to the renderer as a whole and is kept for single-material
        // renderers, the case that ChangeMaterialAlpha2 fades through a block.
        if (mRawMats.size() == 1) {
            if (!mRawMatPropertyBlock) mRawMatPropertyBlock.emplace();
            r->GetPropertyBlock(*mRawMatPropertyBlock);
        }
    }
    if (!mCurrentMats.empty()) return;
    mCurrentMatsState = false;
    // Slot 0 stands for the whole list: if it is dead, no copies are made and the renderer keeps
    // what it has.
    if (mRawMats.empty() || !engine::IsAlive(mRawMats[0])) {
        QLog::LogError("Model TrySaveRawMats failed, raw material is null. {0}", mResName);
        return;
    }
    MaterialList copies;
    copies.reserve(mRawMats.size());
    // A dead original leaves a null in its slot instead of being dropped, so the copies keep the
    // same indices as the renderer's submeshes. The loops over these lists therefore test for
    // null.
    for (const MaterialPtr& m : mRawMats) copies.push_back(engine::IsAlive(m) ? std::make_shared<engine::Material>(*m) : nullptr);
    r->SetMaterials(copies);
    mCurrentMats = std::move(copies);
    // Tells ChangeMaterialAlpha2 that the single material is already a private copy, so a fade
    // edits that copy instead of the property block.
    if (mRawMats.size() == 1) mCurrentMatsState = true;
}

// Returns a reference, hence the static empty list for a model with no renderer. Until copies
// exist this is the renderer's shared list, so changing those materials reaches every other user
// of them; _EditMaterials calls TrySaveRawMats first for that reason.
const ModelObject::MaterialList& ModelObject::GetCurrentMaterials() {
    static const MaterialList kNone;
    if (!mCurrentMats.empty()) return mCurrentMats;
    mCurrentMatsState = false;
    engine::Renderer* r = GetSingleRender();
    return r != nullptr ? r->sharedMaterials() : kNone;
}

// With the flag off, a later ChangeMaterialAlpha2 on a single material goes through the property
// block again.
void ModelObject::SetCurrentMaterials(MaterialList mats) {
    engine::Renderer* r = GetSingleRender();
    if (r == nullptr) return;
    r->SetMaterials(mats);
    mCurrentMats = std::move(mats);
    mCurrentMatsState = false;
}

// Destroys the materials this model holds, but the renderer still points at them afterwards, so a
// caller has to assign others straight away, as SetNormalEffect does.
void ModelObject::ClearCurrentMats() {
    for (const MaterialPtr& m : mCurrentMats)
        if (m) engine::DestroyAsset(m.get());
    mCurrentMats.clear();
    mCurrentMatsState = false;
}

void ModelObject::SetNormalEffect() {
    // Nothing saved, nothing to put back: a release must not pay for finding the renderer.
    if (mRawMats.empty()) return;
    engine::Renderer* r = GetSingleRender();
    if (r == nullptr) return;
    // Checked before anything is destroyed: with a dead original the model keeps showing its
    // copies instead of being left with nothing to draw.
    if (!engine::IsAlive(mRawMats[0])) {
        QLog::LogError("Model SetNormalEffect failed. raw material is null. {0}", mResName);
        return;
    }
    ClearCurrentMats();
    // The saved list itself is kept, so the next edit copies from the same originals without
    // reading the renderer again.
    r->SetSharedMaterials(mRawMats);
    if (mRawMatPropertyBlock) r->SetPropertyBlock(*mRawMatPropertyBlock);
}

// A new object is bound: what was saved belongs to the old one.
void ModelObject::_ForgetMaterials() {
    mRawMats.clear();
    mCurrentMats.clear();
    mCurrentMatsState = false;
    mRawMatPropertyBlock.reset();
    mRawMatPropertyBlockColor = {1, 1, 1, 1};
}

// ---- edits ----

void ModelObject::_EditMaterials(const std::function<void(engine::Material&)>& edit) {
    // With a valid skin the edit lands on the private copies and the object stays reusable,
    // because SetNormalEffect can undo it.
    if (_IsSkinRenderValid()) {
        TrySaveRawMats();
        for (const MaterialPtr& m : GetCurrentMaterials())
            if (m) edit(*m);
        return;
    }
    // Nothing to edit, so the object is not marked as changed either.
    if (!_IsInstanceObjValid() || mInstance.MeshRenders().empty()) return;
    for (const auto& ref : mInstance.MeshRenders()) {
        engine::MeshRenderer* r = ref.Get();
        if (r == nullptr) continue;
        for (const MaterialPtr& m : r->materials())
            if (m) edit(*m);
    }
    mCanCacheInstance = false;
}

// Reads the shared materials, so asking neither creates copies nor affects caching. One material
// with the property is enough, on whichever mesh renderer it sits.
bool ModelObject::MaterialHasProperty(int propertyId) {
    auto any = [propertyId](const engine::Renderer* r) {
        if (r == nullptr) return false;
        for (const MaterialPtr& m : r->sharedMaterials())
            if (m && m->HasProperty(propertyId)) return true;
        return false;
    };
    if (_IsSkinRenderValid()) return any(mInstance.Renderer());
    if (!_IsInstanceObjValid()) return false;
    for (const auto& ref : mInstance.MeshRenders())
        if (any(ref.Get())) return true;
    return false;
}

void ModelObject::ChangeMaterialShader(const std::shared_ptr<engine::Shader>& shader) {
    _EditMaterials([&](engine::Material& m) { m.SetShader(shader); });
}

void ModelObject::ChangeMaterialTexture(int propertyId, const std::shared_ptr<engine::Texture>& texture) {
    _EditMaterials([&](engine::Material& m) { m.SetTexture(propertyId, texture); });
}

void ModelObject::ChangeMaterialColor(int propertyId, engine::Color color) {
    _EditMaterials([&](engine::Material& m) { m.SetColor(propertyId, color); });
}

namespace {
void TransparentAlpha(engine::Material& m, float value) {
    // The shader is swapped first, so the colour property is looked up on the shader that will
    // draw. With no transparent version the shader stays and the alpha is still written.
    if (auto transparent = ShaderManager::Instance()->GetTransparentVersion(m.shader())) m.SetShader(transparent);
    if (!m.HasProperty(ShaderManager::ColorId)) return;
    engine::Color c = m.GetColor(ShaderManager::ColorId);
    c.a = value;
    m.SetColor(ShaderManager::ColorId, c);
}
}  // namespace

void ModelObject::ChangeMaterialAlpha(float value) {
    _EditMaterials([value](engine::Material& m) { TransparentAlpha(m, value); });
}

// Picks the cheap route when it can: a skinned model with one material that has not been copied
// yet fades through the property block. With several materials, an existing copy or no skin it
// falls through to ChangeMaterialAlpha, which copies and may swap the shader.
void ModelObject::ChangeMaterialAlpha2(float value) {
    if (_IsSkinRenderValid()) {
        engine::Renderer* r = GetSingleRender();
        if (r != nullptr && !mCurrentMatsState && r->sharedMaterials().size() == 1) {
            // One material fades through the block: no copy, the shader stays.
            const MaterialPtr& m = r->sharedMaterials()[0];
            if (!mRawMatPropertyBlock) mRawMatPropertyBlock.emplace();
            if (!m || !m->HasProperty(ShaderManager::ColorId)) return;
            // The colour comes from the material, not from the block, so repeated fades start from
            // the same red, green and blue and differ in alpha alone.
            mRawMatPropertyBlockColor = m->GetColor(ShaderManager::ColorId);
            mRawMatPropertyBlockColor.a = value;
            // Read back before the colour is set, so other overrides already on the renderer
            // survive the write.
            r->GetPropertyBlock(*mRawMatPropertyBlock);
            mRawMatPropertyBlock->SetColor(ShaderManager::ColorId, mRawMatPropertyBlockColor);
            r->SetPropertyBlock(*mRawMatPropertyBlock);
            return;
        }
    }
    ChangeMaterialAlpha(value);
}

void ModelObject::ChangeMaterialFloat(int propertyId, float value) {
    _EditMaterials([&](engine::Material& m) { m.SetFloat(propertyId, value); });
}

void ModelObject::ChangeMaterialVector(int propertyId, engine::Vector4 value) {
    _EditMaterials([&](engine::Material& m) { m.SetVector(propertyId, value); });
}

void ModelObject::ChangeMaterialTextureArg(const std::string& propertyName, engine::Vector2 scale,
                                           engine::Vector2 offset) {
    // Tiling and offset live where shaders read them: "<texture>_ST".
    const int st = PropId(propertyName + "_ST");
    // Scale (2, 2) with offset (0.5, 0) on "_MainTex" writes {2, 2, 0.5, 0} to "_MainTex_ST".
    _EditMaterials([&](engine::Material& m) { m.SetVector(st, engine::Vector4{scale.x, scale.y, offset.x, offset.y}); });
}

// The key may match any part of a material's name, and the first hit wins. It makes no copies
// itself: before the first edit the result is the shared material.
ModelObject::MaterialPtr ModelObject::GetPartElementMat(const std::string& keyName) {
    if (!_IsSkinRenderValid()) return nullptr;
    for (const MaterialPtr& m : GetCurrentMaterials())
        if (engine::IsAlive(m) && m->name().find(keyName) != std::string::npos) return m;
    return nullptr;
}

// No value means there is no valid skin, which a caller can tell apart from an empty list.
std::optional<ModelObject::MaterialList> ModelObject::GetAllElementMat() {
    if (!_IsSkinRenderValid()) return std::nullopt;
    return GetCopyMaterials();
}

// Walks the renderers under the object that are active at the time, not the saved lists; parts
// hidden now keep their old queue.
void ModelObject::SetMaterialRenderQueue(int renderQueue) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) return;
    for (engine::Renderer* r : object->GetComponentsInChildren<engine::Renderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        for (const MaterialPtr& m : r->materials())
            if (m) m->SetRenderQueue(renderQueue);
    }
}

// The offset is added to the present queue, so calls accumulate: 3000 with offset 10 becomes 3010,
// then 3020.
void ModelObject::SetMaterialRenderQueueOffset(int offset, int maxQueue) {
    engine::SceneObject* object = GetInstanceObj();
    if (object == nullptr) return;
    for (engine::Renderer* r : object->GetComponentsInChildren<engine::Renderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        // The first shared material decides for the whole renderer. With maxQueue 3000 a renderer
        // at 3100 is skipped, while one at exactly 3000 is still moved.
        if (MaterialPtr shared = r->sharedMaterial(); shared && shared->renderQueue() > maxQueue) continue;
        for (const MaterialPtr& m : r->materials())
            if (m) m->SetRenderQueue(m->renderQueue() + offset);
    }
}
