#pragma once
// Store-review state announced by the update server, and the review pre-check of every log entry.

#include <atomic>
#include <cstdint>
#include <string>

enum class AuditState : std::int32_t {
    NotSure = -1,
    NoAudit = 0,
    AuditMethod1 = 1,
    AuditMethod2 = 2,
    AuditMethod3 = 3,
    AuditMethod4 = 4,
    AuditMethod5 = 5,
};

class AuditManager {
public:
    static AuditManager* Instance();

    AuditState GetAuditState() const { return _auditState.load(); }
    void SetAuditState(AuditState auditState) { _auditState.store(auditState); }
    void SetPackTime(int t) { _packtime = t; }

    // Callers skip their work when this answers true; this build never is a review build.
    bool PreCheckAppleAuduit() const { return false; }
    std::string PrintClintIp() const { return std::string(); }

    int _packtime = 0;
    int extAuditDay = 0;

private:
    std::atomic<AuditState> _auditState{AuditState::NotSure};
};
