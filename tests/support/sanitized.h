// Defined in a build with AddressSanitizer, which reserves terabytes of address space
// and needs /proc for its leak check at exit: cases that cap the one or hide the other
// skip.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TESMORO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESMORO_SANITIZED 1
#endif
#endif
