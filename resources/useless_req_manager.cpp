#include "resources/useless_req_manager.h"

#include "resources/file_helper_ex.h"
#include "resources/res_service.h"

UselessReqManager::UselessReqManager() : random_(std::random_device{}()) {}

void UselessReqManager::Init() {
    initStatus = true;
    localFileList = ResService::Instance()->GetLocalFileList();
}

void UselessReqManager::Update() {
    if (!initStatus) return;
    if (count-- > 0) return;
    count = std::uniform_int_distribution<std::int32_t>(3, 6)(random_);
    const int reads = std::uniform_int_distribution<int>(1, 2)(random_);
    // Indexes 1 .. size-2: with fewer than three keys there is nothing to pick.
    if (localFileList.size() < 3) return;
    lastRead_.clear();
    std::uniform_int_distribution<std::size_t> pick(1, localFileList.size() - 2);
    for (int i = 0; i < reads; ++i) {
        const std::string& key = localFileList[pick(random_)];
        (void)FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(key);
        lastRead_.push_back(key);
    }
}
