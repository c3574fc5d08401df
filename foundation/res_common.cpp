/*
 * Hands out one process-wide ResCommon, built on the first call.
 */
#include "foundation/res_common.h"

ResCommon* ResCommon::instance() {
    static ResCommon inst;
    return &inst;
}
