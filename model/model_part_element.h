#pragma once
// A model described as named parts (body, wing, ...), each with the resource, mesh and material
// it is built from; the template key tells apart looks that differ in any part or in their order.
// Nothing in the client creates these records; they are kept for game code.
#include <string>
#include <string_view>
#include <vector>

class ModelPartElement {
public:
    class PartElement {
    public:
        PartElement(std::string partName, std::string resName, std::string meshName, std::string matName)
            : partName(std::move(partName)), resName(std::move(resName)), meshName(std::move(meshName)),
              matName(std::move(matName)) {}
        std::string partName;
        std::string resName;
        std::string meshName;
        std::string matName;
    };

    void addPartElement(std::string partName, std::string resName, std::string meshName, std::string matName);
    // "part:res " for every part, in order ("" without parts).
    std::string getInfoString() const;
    // Takes the other's root and animation names when set, and its resource, mesh and material
    // for every part of the same name here; parts only the other has are not added.
    void MergePartElement(const ModelPartElement& other);
    // "root_hash" of the parts' names and resources, the animation and the root.
    std::string GetTemplateKey() const;

    std::string rootName;
    std::string animName;
    std::vector<PartElement> partElements;
};
