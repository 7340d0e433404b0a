// The test cases of the window walk, the same on both systems. A system's window-test file
// includes this inside namespace vellumark after it defines the fixture EveryWindowInSight: a
// main window `frame` at its own size, made ready with window_walk::prepare, its dialogs placed
// as the program places them, and put back to its own size after each test.
//
// The 800 x 600 case belongs to the standard text size (the runs at larger sizes leave it out):
// a window that small is no place for larger text.
#pragma once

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
