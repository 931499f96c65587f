#pragma once

// Whether the tests run under AddressSanitizer, which needs far more address
// space than a limit set to provoke running out of memory leaves.
#if defined(__SANITIZE_ADDRESS__)
#define BRISOLDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRISOLDE_ASAN 1
#endif
#endif
