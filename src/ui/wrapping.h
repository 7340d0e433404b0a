#pragma once
// Texts and rows that wrap at the width their layout gives them, whatever the size of the text,
// instead of running past the edge of their window or squeezing what they hold: a sentence
// (a note, an instruction) wraps its words, a check box its label, a row of buttons puts the
// buttons that do not fit on further lines. Each asks for the height it takes at the width it
// is told first; at its narrowest a text is as wide as its longest word and a row as its
// widest item. A row of a side part beside a main part does not wrap: the side part gives way
// instead.
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/sizer.h>

#include <functional>
#include <vector>

namespace vellumark {

/// What a text that wraps was told of its width by its layout, the width first (wxHORIZONTAL):
/// a width of 0 asks how narrow it can be and leaves its lines as they are; told what it was
/// told last, it keeps its lines and the size they take.
class WidthTold {
 public:
  enum Outcome { IGNORED, KEPT, CHANGED };
  /// Takes what the layout tells; `wrap` is called with a width the lines must be wrapped at.
  Outcome tell(int direction, int size, const std::function<void(int)>& wrap);
  /// Whether the last width told asked for the narrowest form.
  bool narrowest() const { return _narrowest; }

 private:
  int _wrapped_at = -1;     // the width the lines are wrapped at, -1 while they are not
  bool _narrowest = false;  // asked for the narrowest width, not yet for a real one
};

class WrappingText : public wxStaticText {
 public:
  /// A text showing `text` as written: an "&" is no mnemonic prefix.
  WrappingText(wxWindow* parent, const wxString& text);

  /// The text as given, without the line breaks its wrapping adds.
  const wxString& text() const { return _text; }

  /// The layout tells the width first (wxHORIZONTAL): the words are wrapped at `size` pixels.
  /// A width of 0 asks how narrow the text can be, and leaves the lines as they are.
  bool InformFirstDirection(int direction, int size, int available_other) override;

 protected:
  wxSize DoGetBestClientSize() const override;
  wxSize DoGetBestSize() const override;

 private:
  wxString _text;
  WidthTold _width;
};

/// A check box whose label wraps at the width its layout gives it, as a WrappingText's words do,
/// rather than running past the edge of a narrow page; at its narrowest it is as wide as the
/// box and its longest word. Its label, as asked for, stays the text it was given.
class WrappingCheckBox : public wxCheckBox {
 public:
  /// A check box showing `label` (in which "&" marks a mnemonic, as in any label).
  WrappingCheckBox(wxWindow* parent, const wxString& label);

  wxString GetLabel() const override { return _text; }
  /// The layout tells the width first (wxHORIZONTAL): the label is wrapped at `size` pixels.
  /// A width of 0 asks how narrow the check box can be, and leaves the lines as they are.
  bool InformFirstDirection(int direction, int size, int available_other) override;

 protected:
  wxSize DoGetBestClientSize() const override;
  wxSize DoGetBestSize() const override;

 private:
  /// Wraps the label's words in lines `room` pixels wide at the most.
  void _wrap(int room);
  /// The label's lines as shown, without their mnemonic mark.
  wxString _shown() const;

  wxString _text;
  WidthTold _width;
};

/// A horizontal row whose items go onto further lines where the width is too small for them
/// all, each line as high as its highest item. Within a line the items share the width left
/// over by their proportions, and are aligned and expanded up and down by their flags, as in a
/// horizontal box.
class WrappingRow : public wxBoxSizer {
 public:
  WrappingRow() : wxBoxSizer(wxHORIZONTAL) {}

  /// The layout tells the width first (wxHORIZONTAL); 0 asks for the narrowest lines. A row
  /// inside the row is told the same width.
  bool InformFirstDirection(int direction, int size, int available_other) override;
  /// The room the items take on the lines they fill at the width last told (all on one line
  /// while no width was told).
  wxSize CalcMin() override;
  void RepositionChildren(const wxSize& minimum) override;

 private:
  /// The shown items, line by line, as they fill lines of `width` pixels (-1: one line).
  std::vector<std::vector<wxSizerItem*>> _lines(int width) const;

  int _width = -1;
};

/// A row of a side part (a list to choose from) and a main part beside it (what is chosen, which
/// takes the room that is left): where the row is too narrow for both at their own widths, the
/// side part gives way, down to its least width, so that the main part gets the least width it
/// needs (`main_least`, asked at each layout). Narrower still, the main part has less, and
/// scrolls.
class SplitRow : public wxBoxSizer {
 public:
  explicit SplitRow(std::function<int()> main_least)
      : wxBoxSizer(wxHORIZONTAL), _main_least(std::move(main_least)) {}

  /// Adds the side part: `wanted` pixels wide where there is room, `least` at the least.
  void add_side(wxWindow* side, int least, int wanted, int flags = 0, int border = 0);
  /// Adds the main part, which takes the rest of the width.
  void add_main(wxWindow* main, int flags = 0, int border = 0);

  void RepositionChildren(const wxSize& minimum) override;

 private:
  std::function<int()> _main_least;
  wxSizerItem* _side = nullptr;
  wxSizerItem* _main = nullptr;
  int _least = 0, _wanted = 0;
};

/// The row of a label, the field it names and the buttons that act on the field (a Browse
/// button): all on one line where there is room, the field taking what the label and the
/// buttons leave; else the label above the field and its buttons, and narrower still the
/// buttons below the field. The field keeps its least width (field_least_width) at any width.
WrappingRow* field_row(wxWindow* label, wxControl* field,
                       const std::vector<wxWindow*>& buttons = {});

}  // namespace vellumark
