#pragma once
// The widget library's mesh effects for texts. A text's mesh has one quad per character: four
// vertices, six in the triangle stream, where stream positions 0, 1 and 5 lie on the character's
// top edge and 2, 3 and 4 on its bottom edge, and positions 0, 1, 2 and 4 are the quad's mesh
// vertices 0 to 3.
//
//   TextBoldEffect                 every glyph drawn again under itself, once per Strength step
//                                  (each step doubles the stream), in the text's colour with its
//                                  alpha scaled by Alpha;
//   TextColorGradientEffect        topColor on each character's top edge, bottomColor on its
//                                  bottom, whatever its height;
//   TextSpaceEffect                character k of each line moved right by k x textSpace;
//   TextSpaceColorGradientEffect   both, spacing first.
//
// The spacing counts one quad per character of the text, line breaks included, in text order.
// Stateless between rebuilds: a changed field shows at the next rebuild. The gradient and
// spacing effects keep a pooled working list from wake to destruction; the bold effect makes a
// new list at every rebuild.
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "ui/graphic_mesh_effects.h"

namespace UILib {
class Text;
}

class TextBoldEffect : public engine::BaseMeshEffect {
public:
    float Alpha = 1.0f;
    int Strength = 1;

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<UILib::Text> m_Text;
};

class TextColorGradientEffect : public PooledMeshEffect {
public:
    engine::Color topColor{1, 0, 0, 1};
    engine::Color bottomColor{0, 0, 1, 1};

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class TextSpaceEffect : public PooledMeshEffect {
public:
    // One line of the text in the triangle stream: its first and last position and their count.
    class Line {
    public:
        // length in characters.
        Line(int startVertexIndex, int length)
            : startVertexIndex_(startVertexIndex), endVertexIndex_(startVertexIndex + 6 * length - 1), vertexCount_(6 * length) {}
        int StartVertexIndex() const { return startVertexIndex_; }
        int EndVertexIndex() const { return endVertexIndex_; }
        int VertexCount() const { return vertexCount_; }

    private:
        int startVertexIndex_, endVertexIndex_, vertexCount_;
    };

    float textSpace = 1.0f;

    void ModifyMesh(engine::VertexHelper& vh) override;

    // The lines of `text` split at every "\n" (empty pieces included): every line but the last
    // counts its line break as a character, and a text of one line counts one more than it has.
    static void BuildLines(std::string_view text, std::vector<Line>& lines);

protected:
    void Awake() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<UILib::Text> textComponent;
    std::vector<Line> lines_;
};

class TextSpaceColorGradientEffect : public PooledMeshEffect {
public:
    using Line = TextSpaceEffect::Line;

    float textSpace = 1.0f;
    engine::Color topColor{1, 0, 0, 1};
    engine::Color bottomColor{0, 0, 1, 1};

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<UILib::Text> textComponent;
    std::vector<Line> lines_;
};
