#pragma once
// A file descriptor of our own, and the loop that writes a whole buffer to
// one. The writers of the state files, the export folder and the file
// transfers go to descriptors directly, so that a full disk shows as a failed
// write or close rather than as a buffer dropped later.
//
// - FileDescriptor: closes what it holds when it goes; `close` closes at once
//   and says whether that succeeded (some file systems report a full disk
//   only there); `reset` takes another descriptor, closing the old one.
// - writeFully: all `length` bytes at `data`, written again after an
//   interrupted or partial write; 0 when all are written, else the error
//   (ENOSPC when the file system takes nothing more).
// - systemErrorText: "what: " and the system's text of `error`.
//
// Any thread; a descriptor belongs to one thread at a time.

#include <QString>

#include <cstddef>

namespace vorla {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1);
    bool close();

  private:
    int fd_;
};

int writeFully(int fd, const char* data, std::size_t length);
QString systemErrorText(const char* what, int error);

}  // namespace vorla
