// Files on Windows: reading one whole, where a device that a name stands for (NUL, CON, ... in
// any folder) and a folder are refused before anything is read; replacing one, which keeps its
// access control list.
#include <windows.h>
#include <sddl.h>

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

// The access control list of the file at `path` in the system's text form; "" when it has none
// to tell.
std::wstring access_list(const std::string& path) {
  DWORD size = 0;
  const std::wstring host = to_host(path).wstring();
  GetFileSecurityW(host.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::string descriptor(size, '\0');
  if (size == 0 || !GetFileSecurityW(host.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size))
    return L"";
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, nullptr))
    return L"";
  std::wstring list(text);
  LocalFree(text);
  return list;
}

// A replaced file, and the backup copied from it, keep its access control list: one protected
// from what the folder hands down, which lets only the administrators in, is neither opened to
// the folder's users nor closed to anyone by a save. (wine keeps what it can of a list in the
// file's Unix mode, and tells the list that mode stands for.)
TEST(WindowsFileIo, AReplacedFileAndItsBackupKeepItsAccessControlList) {
  TempDir tmp;
  const std::string path = tmp.win("app.json");
  testing::write_file(tmp.host() / "app.json", "earlier");
  testing::write_file(tmp.host() / "new.json", "new");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  const bool set = SetFileSecurityW(to_host(path).wstring().c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  ASSERT_TRUE(set);
  const std::wstring before = access_list(path);
  if (before.empty() || before == access_list(tmp.win("new.json")))
    GTEST_SKIP() << "this system keeps no access control list of a file";

  FileReplacement file(path);
  file.keep_backup(path + ".bak");
  file.write("new");
  file.commit();
  EXPECT_EQ(testing::read_file(tmp.host() / "app.json"), "new");
  EXPECT_EQ(testing::read_file(tmp.host() / "app.json.bak"), "earlier");
  EXPECT_TRUE(access_list(path) == before);
  EXPECT_TRUE(access_list(path + ".bak") == before);
}

}  // namespace
}  // namespace vellumark
