// Reading a file whole on Linux: only a regular file of bounded size is read; anything else is
// refused before a byte is read and before anything waits.
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A writer of a named pipe that opens it, which waits until someone opens it for reading, and
// closes it at once: a reader that waited for a writer then reads an empty file instead of
// waiting for ever. It ends once someone has opened the pipe for reading.
class PipeWriter {
 public:
  explicit PipeWriter(fs::path path)
      : path_(std::move(path)), thread_([path = path_] {
          const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd >= 0) close(fd);
        }) {}
  ~PipeWriter() {
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (reader >= 0) close(reader);
  }

 private:
  fs::path path_;
  std::thread thread_;
};

// What the reading of each path throws: read in a child whose memory is limited, so that a
// reading that never ends fails there instead of filling this machine's memory.
std::string refusal_of(const std::string& path) {
  return testing::failure_in_child([&] {
    const rlimit memory{std::uint64_t{1} << 30, std::uint64_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
    read_regular_file(path);
  });
}

TEST(FileIo, WhatIsNoRegularFileOrIsTooLargeIsRefusedBeforeItIsRead) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "folder.json");
  ASSERT_EQ(mkfifo((tmp.host() / "pipe.json").c_str(), 0600), 0);
  testing::make_socket(tmp.host() / "socket.json");
  fs::create_symlink("/dev/zero", tmp.host() / "zero.json");
  fs::create_symlink("/dev/null", tmp.host() / "null.json");
  // Sparse: it takes no room on the disk.
  { std::ofstream(tmp.host() / "huge.json"); }
  fs::resize_file(tmp.host() / "huge.json", MAX_READ_BYTES + 1);

  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"folder.json", "it is a folder, not a file."},
      {"pipe.json", "it is a named pipe, not a file."},
      {"socket.json", "it is a socket, not a file."},
      {"zero.json", "it is a device, not a file."},
      {"null.json", "it is a device, not a file."},
      {"huge.json", "it is larger than 256 MB, the most this program reads."},
  };
  for (const auto& c : cases) {
    std::optional<PipeWriter> writer;
    if (c.name == std::string("pipe.json")) writer.emplace(tmp.host() / c.name);
    EXPECT_EQ(refusal_of(tmp.win(c.name)), "Could not read " + tmp.win(c.name) + ": " + c.reason);
  }

  // The limit itself, in a smaller size, is a size a file may have.
  testing::write_file(tmp.host() / "ten", "0123456789");
  testing::write_file(tmp.host() / "eleven", "0123456789A");
  EXPECT_EQ(read_regular_file(tmp.win("ten"), 10), "0123456789");
  EXPECT_THROW(read_regular_file(tmp.win("eleven"), 10), OsError);
  EXPECT_EQ(refusal_of(tmp.win("missing")),
            "Could not read " + tmp.win("missing") + ": No such file or directory");
}

}  // namespace
}  // namespace vellumark
