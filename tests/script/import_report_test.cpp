/*
 * Tests fix the exact text of ImportReport::summary: a heading line and counts of distinct mapped
 * and preserved section names, then optional blocks, each after one blank line. Mapped and
 * preserved names are deduplicated case-sensitively and sorted by byte value, while warnings keep
 * their given order and duplicates. A block with nothing in it is left out.
 */
#include "script/import_report.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(ImportReportSummary, EmptyReportHasOnlyTheCounts) {
  EXPECT_EQ(ImportReport{}.summary(),
            "Import completed.\nMapped 0 section types.\nPreserved 0 section types.");
}

// Five mapped names give 4 distinct ones, since "Files" and "files" differ. Byte order puts
// capitals first, so the list reads Code, Files, Setup, files.
TEST(ImportReportSummary, CountsDistinctNamesCaseSensitivelyAndSortsByCharacterCode) {
  ImportReport report;
  report.mapped_sections = {"Setup", "files", "Files", "Setup", "Code"};
  report.preserved_sections = {"files", "MyStuff", "files"};
  EXPECT_EQ(report.summary(),
            "Import completed.\n"
            "Mapped 4 section types.\n"
            "Preserved 2 section types.\n"
            "\n"
            "Mapped sections:\n"
            "- Code\n"
            "- Files\n"
            "- Setup\n"
            "- files\n"
            "\n"
            "Preserved as advanced content:\n"
            "- MyStuff\n"
            "- files");
}

TEST(ImportReportSummary, WarningsKeepOrderAndDuplicatesAndFollowMappedBlockDirectly) {
  // Aggregate order is mapped, preserved, warnings. The preserved block is left out, so
  // "Warnings:" comes one blank line after the mapped list.
  ImportReport report{{"Setup"}, {}, {"second", "first", "second"}};
  EXPECT_EQ(report.summary(),
            "Import completed.\n"
            "Mapped 1 section types.\n"
            "Preserved 0 section types.\n"
            "\n"
            "Mapped sections:\n"
            "- Setup\n"
            "\n"
            "Warnings:\n"
            "- second\n"
            "- first\n"
            "- second");
}

TEST(ImportReportSummary, NonAsciiNamesSortAfterAscii) {
  ImportReport report;
  // std::string comparison treats bytes as unsigned char, so a lead byte above 0x7F sorts after
  // every ASCII name.
  report.preserved_sections = {"\xC3\x84rger", "Zeta", "alpha"};  // "Ärger"
  EXPECT_EQ(report.summary(),
            "Import completed.\nMapped 0 section types.\nPreserved 3 section types.\n\n"
            "Preserved as advanced content:\n- Zeta\n- alpha\n- \xC3\x84rger");
}

}  // namespace
}  // namespace vellumark
