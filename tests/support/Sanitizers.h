#pragma once

// Whether this build runs under the address sanitizer, where a thread's start
// or a window's paint costs many times more: a test may ask for fewer rounds.
#if defined (__SANITIZE_ADDRESS__)
 #define KELVANE_UNDER_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define KELVANE_UNDER_ADDRESS_SANITIZER 1
 #endif
#endif

namespace kelvane::testing
{
#if KELVANE_UNDER_ADDRESS_SANITIZER
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
}
