#pragma once
// Whether AddressSanitizer's allocator stands in for glibc's: as gcc (__SANITIZE_ADDRESS__) and clang
// (__has_feature) say it of an instrumented file, or as the build says it of test code it compiles plain
// beside instrumented libraries (RV_ADDRESS_SANITIZER, cmake/RvTesting.cmake).
#if !defined(RV_ADDRESS_SANITIZER)
#if defined(__SANITIZE_ADDRESS__)
#define RV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RV_ADDRESS_SANITIZER 1
#endif
#endif
#endif
