#pragma once
// The box that tells the user a text was not put into a field (ui/text_field), as the window
// tests of every system expect it.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

namespace vellumark::testing {

/// Expects the box "Text not inserted" telling that a line would have been `characters` long
/// ("2,000,003", as the box writes it), answers it and sets `seen`.
class ExpectRefusal : public wxExpectModalBase<wxMessageDialog, ExpectRefusal> {
 public:
  ExpectRefusal(std::string characters, bool& seen) : characters_(std::move(characters)), seen_(&seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *seen_ = true;
    EXPECT_EQ(dialog->GetCaption(), "Text not inserted");
    EXPECT_EQ(dialog->GetMessage(),
              "The text was not inserted: a line of this field would be " + characters_ +
                  " characters long, more than the field can edit. The field is as it was.");
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "the box \"Text not inserted\""; }

 private:
  std::string characters_;
  bool* seen_;
};

}  // namespace vellumark::testing
