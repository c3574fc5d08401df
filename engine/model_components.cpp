/*
 * Fills model, physics and animation components from the JSON fields of object templates.
 * RegisterModelComponents ties each component name to an Apply function and declares the field
 * names that function reads. The Apply functions pass the component's present value as the
 * fallback, so a missing field leaves the setting as it was. A field of the wrong kind is logged
 * and skipped, and the remaining fields are still applied.
 */
#include "engine/model_components.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/assets/template_fields.h"
#include "engine/debug.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "engine/rendering.h"

namespace engine {

namespace {

using nlohmann::json;
using namespace TemplateFields;

// An asset name, or null for a missing field, a null value or a value of another kind (warned).
template <class T>
std::shared_ptr<T> AssetOf(const json& v, const char* key) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) {
        Debug::LogWarning(std::string("Template field \"") + key + "\" needs an asset name; ignored");
        return nullptr;
    }
    // Find gets the name only once the value is known to be a string; get<std::string> would throw
    // on another kind.
    return TemplateAssets::Find<T>(v.get<std::string>());
}

// An object of the instance, or null for a null value; a reference that finds nothing is left
// empty (TemplateRefs warns).
SceneObject* ObjectOf(const json& v) { return v.is_null() ? nullptr : TemplateRefs::FindObject(v); }

void ApplySkinnedFields(SkinnedMeshRenderer& r, const json& f) {
    // The shared renderer fields go first, then those that only a skinned renderer has.
    ApplyRendererFields(r, f);
    if (auto it = f.find("bones"); it != f.end()) {
        if (it->is_array()) {
            std::vector<Ref<SceneObject>> bones;
            bones.reserve(it->size());
            // A null or unresolved reference still takes its place in the list, so the bones after
            // it keep their indices.
            for (const json& b : *it) bones.emplace_back(ObjectOf(b));
            r.SetBones(std::move(bones));
        } else {
            Debug::LogWarning("Template field \"bones\" needs a list of references; ignored");
        }
    }
    // A null value clears the root bone, while a missing field leaves it alone.
    if (auto it = f.find("rootBone"); it != f.end()) r.SetRootBone(ObjectOf(*it));
    if (auto it = f.find("localBounds"); it != f.end()) {
        if (it->is_object()) {
            // Either half may be left out: {"center": [0, 1, 0]} moves the box and keeps its
            // extents.
            r.localBounds.center = Vector3Of(*it, "center", r.localBounds.center);
            r.localBounds.extents = Vector3Of(*it, "extents", r.localBounds.extents);
        } else {
            Debug::LogWarning("Template field \"localBounds\" needs {\"center\": [x, y, z], \"extents\": [x, y, z]}; ignored");
        }
    }
    // Names are matched to enum values by their place in the list (Bone4 is at index 4), so
    // reordering them would change what existing templates mean.
    r.quality = EnumOf<SkinQuality, 5>(f, "quality", r.quality, {"Auto", "Bone1", "Bone2", "", "Bone4"});
    r.updateWhenOffscreen = BoolOf(f, "updateWhenOffscreen", r.updateWhenOffscreen);
}

void ApplyBoxColliderFields(BoxCollider& c, const json& f) {
    c.center = Vector3Of(f, "center", c.center);
    c.size = Vector3Of(f, "size", c.size);
    // Read through isTrigger() and written through SetTrigger, unlike the plain fields above.
    c.SetTrigger(BoolOf(f, "isTrigger", c.isTrigger()));
}

// A number of constraint bits, or a list of constraint names.
RigidbodyConstraints ConstraintsOf(const json& f, RigidbodyConstraints fallback) {
    auto it = f.find("constraints");
    if (it == f.end()) return fallback;
    static constexpr std::array<std::pair<std::string_view, RigidbodyConstraints>, 10> kNames = {{
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    }};
    // Serves as the mask of permitted bits, so FreezeAll has to cover each single constraint that
    // a number may carry.
    constexpr int kAll = static_cast<int>(RigidbodyConstraints::FreezeAll);
    if (it->is_number_integer()) {
        const auto v = it->get<long long>();
        // Tested as a long long, before the narrowing cast, so a large number cannot lose its high
        // bits and pass. Negative values and bits outside the mask fall through to the warning.
        if (v >= 0 && (v & ~static_cast<long long>(kAll)) == 0) return static_cast<RigidbodyConstraints>(v);
    } else if (it->is_array()) {
        RigidbodyConstraints out = RigidbodyConstraints::None;
        bool ok = true;
        for (const json& n : *it) {
            bool known = false;
            if (n.is_string())
                for (const auto& [name, bits] : kNames)
                    if (name == n.get<std::string>()) {
                        out = out | bits;
                        known = true;
                    }
            // One unknown name or non-string entry spoils the whole list, so a misspelt constraint
            // never leaves a body partly frozen.
            ok = ok && known;
        }
        if (ok) return out;
    }
    // Reached by refused numbers, refused lists and values of other kinds alike; dump() prints the
    // value as JSON, whatever its type.
    Debug::LogWarning("Template field \"constraints\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

void ApplyRigidbodyFields(Rigidbody& b, const json& f) {
    b.isKinematic = BoolOf(f, "isKinematic", b.isKinematic);
    b.useGravity = BoolOf(f, "useGravity", b.useGravity);
    b.constraints = ConstraintsOf(f, b.constraints);
}

void ApplyAnimatorFields(Animator& a, const json& f) {
    // A null or unresolved controller keeps the present one, so a template cannot use null to
    // remove it.
    if (auto it = f.find("controller"); it != f.end())
        if (auto c = AssetOf<AnimatorController>(*it, "controller")) a.SetRuntimeAnimatorController(std::move(c));
    a.SetSpeed(FloatOf(f, "speed", a.speed()));
    a.SetCullingMode(EnumOf<AnimatorCullingMode, 3>(f, "cullingMode", a.cullingMode(),
                                                    {"AlwaysAnimate", "CullUpdateTransforms", "CullCompletely"}));
}

void ApplyAnimationFields(Animation& a, const json& f) {
    if (auto it = f.find("clips"); it != f.end()) {
        if (it->is_array()) {
            // Each clip is added under its own asset name. Entries that yield no clip are skipped,
            // as no later entry depends on their position.
            for (const json& c : *it)
                if (auto clip = AssetOf<AnimationClip>(c, "clips")) a.AddClip(clip, clip->name());
        } else {
            Debug::LogWarning("Template field \"clips\" needs a list of clip names; ignored");
        }
    }
    // Sets the single clip apart from the list above; null leaves the present one in place.
    if (auto it = f.find("clip"); it != f.end())
        if (auto clip = AssetOf<AnimationClip>(*it, "clip")) a.SetClip(std::move(clip));
    // Place in the list is again the enum value: PingPong is 4 and ClampForever 8.
    a.wrapMode = EnumOf<WrapMode, 9>(f, "wrapMode", a.wrapMode,
                                     {"Default", "Once", "Loop", "", "PingPong", "", "", "", "ClampForever"});
    a.playAutomatically = BoolOf(f, "playAutomatically", a.playAutomatically);
    a.cullingType = EnumOf<AnimationCullingType, 2>(f, "cullingType", a.cullingType, {"AlwaysAnimate", "BasedOnRenderers"});
}

}  // namespace

// Used directly for MeshRenderer and as the first step for SkinnedMeshRenderer, so a field added
// here reaches both.
void ApplyRendererFields(Renderer& r, const nlohmann::json& f) {
    if (auto it = f.find("materials"); it != f.end()) {
        if (it->is_array()) {
            std::vector<std::shared_ptr<Material>> materials;
            // Null entries are kept, unlike in the clip list, because a material's position
            // counts: ["A", null, "B"] makes three slots with B at index 2.
            for (const json& m : *it) materials.push_back(AssetOf<Material>(m, "materials"));
            // The list replaces the old one whole, so an empty list leaves the renderer without
            // materials.
            r.SetSharedMaterials(std::move(materials));
        } else {
            Debug::LogWarning("Template field \"materials\" needs a list of material names; ignored");
        }
    }
    r.shadowCastingMode = EnumOf<ShadowCastingMode, 4>(f, "shadowCastingMode", r.shadowCastingMode,
                                                       {"Off", "On", "TwoSided", "ShadowsOnly"});
    r.receiveShadows = BoolOf(f, "receiveShadows", r.receiveShadows);
}

std::vector<std::string> RendererFieldNames(std::vector<std::string> more) {
    // The common names go in front: {"bones"} becomes materials, shadowCastingMode,
    // receiveShadows, bones. Keep them in step with the keys ApplyRendererFields reads.
    more.insert(more.begin(), {"materials", "shadowCastingMode", "receiveShadows"});
    return more;
}

// The declared names repeat the keys used in the Apply functions by hand, so a key added, renamed
// or removed there has to be changed here too.
void RegisterModelComponents() {
    // Registered without an Apply function or declared fields, so no template field here sets its
    // mesh.
    ComponentRegistry::Register<MeshFilter>("MeshFilter");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer", &ApplyRendererFields);
    ComponentRegistry::DeclareFields("MeshRenderer", RendererFieldNames());
    ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", &ApplySkinnedFields);
    // Passes only the skinned extras; RendererFieldNames supplies the rest, matching the call to
    // ApplyRendererFields inside ApplySkinnedFields.
    ComponentRegistry::DeclareFields("SkinnedMeshRenderer",
                                     RendererFieldNames({"bones", "rootBone", "localBounds", "quality", "updateWhenOffscreen"}));
    ComponentRegistry::Register<BoxCollider>("BoxCollider", &ApplyBoxColliderFields);
    ComponentRegistry::DeclareFields("BoxCollider", {"center", "size", "isTrigger"});
    ComponentRegistry::Register<Rigidbody>("Rigidbody", &ApplyRigidbodyFields);
    ComponentRegistry::DeclareFields("Rigidbody", {"isKinematic", "useGravity", "constraints"});
    ComponentRegistry::Register<Animator>("Animator", &ApplyAnimatorFields);
    ComponentRegistry::DeclareFields("Animator", {"controller", "speed", "cullingMode"});
    ComponentRegistry::Register<Animation>("Animation", &ApplyAnimationFields);
    ComponentRegistry::DeclareFields("Animation", {"clips", "clip", "wrapMode", "playAutomatically", "cullingType"});
}

}  // namespace engine
