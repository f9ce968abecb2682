#pragma once
// Root is let past file permissions by two capabilities (CAP_DAC_OVERRIDE to write and read anything,
// CAP_DAC_READ_SEARCH to read and list anything). While a TWithoutRootOverride lasts, the calling thread
// works without them, so a read-only folder or a file without read permission refuses root as it refuses
// anyone: the refusal tests run, and refuse, where the suite runs as root (CI). They leave the effective
// set only, and come back at the end of the scope. Per thread: a save that ran on another thread would
// keep them, and the test would see no refusal.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TWithoutRootOverride {
 public:
  TWithoutRootOverride() {
    if (syscall(SYS_capget, &FHeader, FOld) != 0) return;
    __user_cap_data_struct now[2] = {FOld[0], FOld[1]};
    now[0].effective &= ~kOverrides;
    FLowered = (FOld[0].effective & kOverrides) != 0 && syscall(SYS_capset, &FHeader, now) == 0;
  }
  ~TWithoutRootOverride() {
    if (FLowered) syscall(SYS_capset, &FHeader, FOld);
  }
  TWithoutRootOverride(const TWithoutRootOverride&) = delete;
  TWithoutRootOverride& operator=(const TWithoutRootOverride&) = delete;

  // True where this thread has no override left: file modes hold for it, whoever runs the test.
  static bool ModesHold() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & kOverrides) == 0;
  }

 private:
  static constexpr __u32 kOverrides = CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH);
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FOld[2]{};
  bool FLowered = false;
};
