#pragma once
// Where an attached thing sits on a model: the mode, the bone for the bone modes and the offset
// from the bone, the model root or the model position. Binding a model or an object to a bone reads
// the bone name and the offset.
#include <string>

#include "engine/math.h"

class FxStickMode {
public:
    enum class TStickMode {
        Spawn = 0,
        UserBone = 1,
        UserBoneNoRotation = 2,
        UserBoneFixedZeroRotation = 3,
        Follow = 4,
        FollowNoRotation = 5,
        PartFollow = 6,
        BoxColiderTop = 7,
        SpawnNoPerspective = 8,
        FollowNoRotationNoPerspective = 9,
        UserBoneNoFixedLocalScale = 10,
        FollowFixedLocalScale = 11,
        SpawnNoRotation = 12,
        Unknown = 13,
    };

    void Set(TStickMode mode, const std::string& boneName, engine::Vector3 offset) {
        Mode = mode;
        BoneName = boneName;
        Offset = offset;
    }
    void Clone(const FxStickMode& source) { Set(source.Mode, source.BoneName, source.Offset); }
    void Reset() { Set(TStickMode::Unknown, std::string(), engine::Vector3{}); }

    TStickMode Mode = TStickMode::Spawn;
    std::string BoneName;
    engine::Vector3 Offset{};
};
