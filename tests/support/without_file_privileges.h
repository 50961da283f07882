// File-permission faults for tests that may run as root: a permission a file denies holds
// only for users without root's powers over files. While an instance lives, this thread's file
// system identity is an ordinary user's, so a mode of 000 or a read-only folder is refused the
// way it is for every user of the application.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace moxel {

class WithoutFilePrivileges {
 public:
  WithoutFilePrivileges() : previous_(::geteuid()) {
    if (previous_ == 0) ::setfsuid(kNobody);
  }
  ~WithoutFilePrivileges() {
    if (previous_ == 0) ::setfsuid(previous_);
  }
  WithoutFilePrivileges(const WithoutFilePrivileges&) = delete;
  WithoutFilePrivileges& operator=(const WithoutFilePrivileges&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  uid_t previous_;
};

}  // namespace moxel
