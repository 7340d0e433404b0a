// Reading a file whole on Windows: a device that a name stands for (NUL, CON, ... in any
// folder) and a folder are refused before anything is read.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

using testing::TempDir;

std::string refusal_of(const std::string& path) {
  try {
    read_regular_file(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(WindowsFileIo, ADeviceOrAFolderIsRefusedBeforeItIsRead) {
  TempDir tmp;
  create_directories(tmp.win("folder.json"));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {tmp.win("folder.json"), "it is a folder, not a file."},
      {tmp.win("NUL"), "it is a device, not a file."},
      {tmp.win("nul.json"), "it is a device, not a file."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.path), "Could not read " + c.path + ": " + c.reason);

  testing::write_file(tmp.host() / "ten", "0123456789");
  EXPECT_EQ(read_regular_file(tmp.win("ten"), 10), "0123456789");
  EXPECT_THROW(read_regular_file(tmp.win("ten"), 9), OsError);
}

}  // namespace
}  // namespace vellumark
