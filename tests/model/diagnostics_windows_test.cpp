// The diagnostic log on Windows, where a file held open keeps other programs out: the log is
// free between records, so the user may open it in another program, or remove it, while the
// program runs; the next record then starts a new file.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "model/diagnostics.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

TEST(WindowsDiagnosticLog, TheFileIsFreeBetweenRecords) {
  testing::TempDir tmp;
  // The logger before is put back however the test ends, so that later tests do not log into
  // the removed folder.
  struct Restore {
    std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
    ~Restore() { spdlog::set_default_logger(previous); }
  } restore;
  const std::string path = configure_logging(tmp.win("logs"));
  spdlog::info("before");
  ASSERT_TRUE(remove_file(path));
  spdlog::info("after");
  const auto lines = split_lines(read_regular_file(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(24), "INFO root: after");
}

}  // namespace
}  // namespace vellumark
