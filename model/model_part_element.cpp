/*
 * Keeps a model's parts in the order they were added and derives from that list an info text, a
 * merged look and a template key.
 */
#include "model/model_part_element.h"

#include "core/common_const.h"
#include "core/hash_util.h"

void ModelPartElement::addPartElement(std::string partName, std::string resName, std::string meshName,
                                      std::string matName) {
    partElements.emplace_back(std::move(partName), std::move(resName), std::move(meshName), std::move(matName));
}

std::string ModelPartElement::getInfoString() const {
    // The shared buffer still holds its last user's text, hence the clear; the return copies it,
    // so later use leaves the caller's string alone.
    std::string& buffer = CommonConst::StringBuffer;
    buffer.clear();
    for (const PartElement& part : partElements) {
        buffer += part.partName;
        buffer += ':';
        buffer += part.resName;
        buffer += ' ';
    }
    return buffer;
}

void ModelPartElement::MergePartElement(const ModelPartElement& other) {
    if (!other.rootName.empty()) rootName = other.rootName;
    if (!other.animName.empty()) animName = other.animName;
    // The inner loop has no break: every part here of that name is overwritten, and of the other's
    // duplicates the last one wins.
    for (const PartElement& theirs : other.partElements)
        for (PartElement& mine : partElements)
            if (mine.partName == theirs.partName) {
                mine.resName = theirs.resName;
                mine.meshName = theirs.meshName;
                mine.matName = theirs.matName;
            }
}

std::string ModelPartElement::GetTemplateKey() const {
    int hash = HashUtil::cHash;
    for (const PartElement& part : partElements) {
        HashUtil::HashCode(hash, std::string_view(part.partName));
        HashUtil::HashCode(hash, std::string_view(part.resName));
    }
    HashUtil::HashCode(hash, std::string_view(animName));
    HashUtil::HashCode(hash, std::string_view(rootName));
    return rootName + "_" + std::to_string(hash);
}
