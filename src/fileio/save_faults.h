#pragma once

#include "file_saver.h"

namespace brisolde::save_faults {

// The error number the next call of `step` is to fail with, or 0 to run it.
int Take(SaveStep step);
bool NamedTemporaryForced();
bool PauseBeforeCommit();

}  // namespace brisolde::save_faults
