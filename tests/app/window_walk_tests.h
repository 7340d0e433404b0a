// The test cases of the window walk, the same on both systems. A system's window-test file
// includes this inside namespace vellumark, before any other test case of its own, after it
// defines the fixtures EveryWindowInSightAtStart (no window yet, the dialogs placed as the
// program places them) and EveryWindowInSight: a main window `frame` at its own size, made
// ready with window_walk::prepare, its dialogs placed as the program places them, and put back
// to its own size after each test.
//
// Runs where the main window's own size is 800 x 600 already (a screen of that size), or where
// another run takes the 800 x 600 case at the same text size, leave it out.
#pragma once

// At the program's start, before any other window: the window manager has framed no window of
// the program yet, so nothing is known of the frame it will put around the first one. The
// first case of the program, so that no window opened before.
TEST_F(EveryWindowInSightAtStart, TheRecoveryAndStartUpDialogs) {
  if (!wxTopLevelWindows.empty()) GTEST_SKIP() << "a window of the tests opened before";
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_start_up_dialogs()));
}

TEST_F(EveryWindowInSight, EveryPageAtTheWindowsOwnSize) {
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_pages(frame, "the window's own size")));
}

TEST_F(EveryWindowInSight, EveryPageAt800By600) {
  const wxSize small = frame->FromDIP(wxSize(800, 600));
  EXPECT_LE(frame->GetMinSize().x, small.x);
  EXPECT_LE(frame->GetMinSize().y, small.y);
  frame->SetSize(small);
  window_walk::wait_until_idle();
  ASSERT_EQ(frame->GetSize(), small);
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_pages(frame, "800 x 600")));
}

TEST_F(EveryWindowInSight, EveryEntryEditor) {
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_editors(frame)));
}

TEST_F(EveryWindowInSight, EveryPageOfTheWizard) {
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_wizard(frame)));
}

TEST_F(EveryWindowInSight, TheStartUpAndRecoveryDialogs) {
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_start_up_dialogs()));
}

TEST_F(EveryWindowInSight, TheReportThePreviewAndTheErrorView) {
  EXPECT_TRUE(window_walk::nothing_wrong(window_walk::walk_views(frame)));
}
