/*
 * Supplies the bundle content that the tests write and then compare with what they load.
 * SampleWriter fills a writer with assets that refer to each other by name, and B and S turn
 * strings into bytes and back for payloads and checks. The tests repeat its names, order and
 * values, so they must change together with it.
 */
#pragma once
#include <cstdint>
#include <string>

#include "engine/assets/bundle_writer.h"

namespace bundle_test {

inline engine::Bytes B(const std::string& s) { return engine::Bytes(s.begin(), s.end()); }
inline std::string S(const engine::Bytes& b) { return std::string(b.begin(), b.end()); }

// One asset of every type, with references between them.
inline engine::BundleWriter SampleWriter(const std::string& bundleName) {
    namespace bf = engine::bundle_format;
    engine::BundleWriter w(bundleName);
    w.AddText("readme", B("hello bundle"));
    w.AddTexture("pixels", 2, 1, engine::TextureFormat::RGBA32, false, {1, 2, 3, 4, 5, 6, 7, 8});
    // The hex escape ends after 89 because P is not a hex digit; a letter from A to F there would
    // become part of it.
    w.AddEncodedTexture("photo", B("\x89PNG not really"), 64, 32);
    w.AddShader("Test/Unlit", true, 300);
    bf::MaterialData m;
    m.shader = "Test/Unlit";
    m.keywords = {"WET_ON"};
    m.floats = {{"_Cutoff", 0.25f}};
    m.colors = {{"_Color", {1, 0.5f, 0, 1}}};
    m.vectors = {{"_Offset", {1, 2, 3, 4}}};
    m.textures = {{"_MainTex", "pixels"}};
    w.AddMaterial("mat", m);
    w.AddFont("font", "mat", B("ttf-bytes"));
    bf::SpriteData sprite;
    sprite.texture = "pixels";
    sprite.rect = {0, 0, 1, 1};
    w.AddSprite("dot", sprite);
    bf::AtlasData atlas;
    atlas.texture = "pixels";
    atlas.sprites = {{"left", "", {0, 0, 1, 1}, {0, 0}, {}}, {"right", "", {1, 0, 1, 1}, {1, 1}, {1, 2, 3, 4}}};
    w.AddSpriteAtlas("atlas", atlas);
    w.AddAnimationClip("idle", 1.5f, 24.0f);
    w.AddAnimationClip("run", 0.5f);
    w.AddAnimatorController("ctl", {"idle", "run"});
    w.AddAudioClip("beep", 4410, 2, 44100, B("RIFF...."));
    engine::TemplateNode root;
    root.name = "Root";
    engine::TemplateNode child;
    child.parent = 0;
    child.name = "Child";
    // The child's parent index 0 refers to root's place in this list, so root must come first.
    w.AddTemplate("view", {root, child});
    w.SetMainAsset("view");
    return w;
}

}  // namespace bundle_test
