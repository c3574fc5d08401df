#pragma once
// Once the server has put the client into review state, keeps the list of packaged resource
// files and can read a few of them now and then; the data is thrown away.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/singleton.h"

class UselessReqManager : public Singleton<UselessReqManager> {
public:
    UselessReqManager();

    // Takes the keys of the packaged version list.
    void Init();
    // Nothing before Init. Counts down; at 0 reads one or two packaged files picked at random
    // (never the first or the last key) and starts a new count of 3 to 6.
    void Update();

    std::int32_t count = 3;
    bool initStatus = false;
    std::vector<std::string> localFileList;

    // The keys read by the last step that read anything.
    const std::vector<std::string>& lastRead() const { return lastRead_; }

private:
    std::mt19937 random_;
    std::vector<std::string> lastRead_;
};
