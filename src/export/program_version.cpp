/*
 * Hands out the build's BRISOLDE_VERSION text as a string view.
 */
#include "program_version.h"

namespace brisolde {

std::string_view ProgramVersion()
{
    return BRISOLDE_VERSION;
}

}  // namespace brisolde
