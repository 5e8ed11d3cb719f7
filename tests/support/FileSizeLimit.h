#pragma once
// A full disk for the tests that need one, without root or a mount: while a
// FileSizeLimit lives, no file of the process can grow past `bytes` (a write
// across the limit is cut short there, the next one fails with EFBIG, as a
// full disk fails with ENOSPC). The signal such a write raises is ignored
// meanwhile. The limit holds for every thread of the process: keep it to a
// few synchronous calls.

#include <csignal>

#include <sys/resource.h>

namespace vorla::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace vorla::test
