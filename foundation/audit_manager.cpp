#include "foundation/audit_manager.h"

AuditManager* AuditManager::Instance() {
    // Asked on every log line from any thread: a function-local static is created once, safely.
    static AuditManager instance;
    return &instance;
}
