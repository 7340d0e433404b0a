#include "ui/wrapping.h"

#include <wx/tokenzr.h>

#include <algorithm>

#include "ui/text_size.h"

namespace vellumark {

namespace {

int widest_line(const wxWindow* window, const wxString& lines) {
  int widest = 0;
  for (const wxString& line : wxSplit(lines, '\n', '\0'))
    widest = std::max(widest, window->GetTextExtent(line).x);
  return widest;
}

// The best size `best` of a control that shows `lines` (the words of `text`), made as narrow as
// its longest word: beyond its widest line it keeps its margins.
wxSize at_narrowest(const wxWindow* window, const wxString& text, const wxString& lines,
                    const wxSize& best) {
  int longest_word = 0;
  wxStringTokenizer words(text, " \t\n");
  while (words.HasMoreTokens())
    longest_word = std::max(longest_word, window->GetTextExtent(words.GetNextToken()).x);
  return {longest_word + std::max(0, best.x - widest_line(window, lines)), best.y};
}

}  // namespace

WidthTold::Outcome WidthTold::tell(int direction, int size, const std::function<void(int)>& wrap) {
  if (direction != wxHORIZONTAL || size < 0) return IGNORED;
  const bool narrowest = size == 0;
  if (narrowest == _narrowest && (narrowest || size == _wrapped_at)) return KEPT;
  _narrowest = narrowest;
  if (!_narrowest && size != _wrapped_at) {
    _wrapped_at = size;
    wrap(size);
  }
  return CHANGED;
}

// ---- WrappingText ----

WrappingText::WrappingText(wxWindow* parent, const wxString& text)
    : wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(text), wxDefaultPosition,
                   wxDefaultSize, wxST_NO_AUTORESIZE),
      _text(text) {}

bool WrappingText::InformFirstDirection(int direction, int size, int) {
  const WidthTold::Outcome told = _width.tell(direction, size, [this](int width) {
    // Wrapping works on the label as it stands: it starts again from the whole text.
    SetLabel(wxControl::EscapeMnemonics(_text));
    Wrap(width);
  });
  if (told == WidthTold::CHANGED) InvalidateBestSize();
  return told != WidthTold::IGNORED;
}

// As the check box's below: found here alone, the toolkit's own best size of the lines as they
// are, whichever way it finds it (on Windows as a client size, which would go past the
// narrowest width found here).
wxSize WrappingText::DoGetBestClientSize() const { return wxDefaultSize; }

wxSize WrappingText::DoGetBestSize() const {
  const wxSize client = wxStaticText::DoGetBestClientSize();
  const wxSize lines =
      client != wxDefaultSize ? client + GetWindowBorderSize() : wxStaticText::DoGetBestSize();
  if (!_width.narrowest()) return lines;
  return at_narrowest(this, _text, wxControl::RemoveMnemonics(GetLabel()), lines);
}

// ---- WrappingCheckBox ----

WrappingCheckBox::WrappingCheckBox(wxWindow* parent, const wxString& label)
    : wxCheckBox(parent, wxID_ANY, label), _text(label) {}

bool WrappingCheckBox::InformFirstDirection(int direction, int size, int) {
  const WidthTold::Outcome told = _width.tell(direction, size, [this](int width) {
    // What the box and its margins take beside the text; on Windows more beside several lines
    // than beside one, which a second wrapping leaves room for.
    const int room = width - std::max(0, DoGetBestSize().x - widest_line(this, _shown()));
    _wrap(room);
    if (const int over = DoGetBestSize().x - width; over > 0) _wrap(room - over);
  });
  if (told == WidthTold::CHANGED) InvalidateBestSize();
  return told != WidthTold::IGNORED;
}

void WrappingCheckBox::_wrap(int room) {
  // The words, a line at a time, as many on each as the room holds (the mnemonic mark takes no
  // room).
  wxString lines, line;
  wxStringTokenizer words(_text, " ");
  while (words.HasMoreTokens()) {
    const wxString word = words.GetNextToken();
    const wxString longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && GetTextExtent(wxControl::RemoveMnemonics(longer)).x > room) {
      lines += line + "\n";
      line = word;
    } else {
      line = longer;
    }
  }
  wxCheckBox::SetLabel(lines + line);
  InvalidateBestSize();
}

wxString WrappingCheckBox::_shown() const {
  return wxControl::RemoveMnemonics(wxCheckBox::GetLabel());
}

// The toolkit's own best size, of the box with its lines as they are, whichever way the toolkit
// finds it; the whole window's, so that it is found here alone.
wxSize WrappingCheckBox::DoGetBestClientSize() const { return wxDefaultSize; }

wxSize WrappingCheckBox::DoGetBestSize() const {
  const wxSize client = wxCheckBox::DoGetBestClientSize();
  const wxSize lines =
      client != wxDefaultSize ? client + GetWindowBorderSize() : wxCheckBox::DoGetBestSize();
  if (!_width.narrowest()) return lines;
  return at_narrowest(this, wxControl::RemoveMnemonics(_text), _shown(), lines);
}

// ---- WrappingRow ----

bool WrappingRow::InformFirstDirection(int direction, int size, int available_other) {
  if (direction != wxHORIZONTAL) return false;
  _width = size;
  // A row inside the row has at most the row's width, all of it on a line of its own.
  for (wxSizerItem* item : m_children)
    if (wxSizer* inner = item->GetSizer())
      inner->InformFirstDirection(direction, size, available_other);
  return true;
}

std::vector<std::vector<wxSizerItem*>> WrappingRow::_lines(int width) const {
  std::vector<std::vector<wxSizerItem*>> lines(1);
  int used = 0;
  for (wxSizerItem* item : m_children) {
    if (!item->IsShown()) continue;
    const int item_width = item->GetMinSizeWithBorder().x;
    // An item that does not fit on the line begun starts the next one.
    if (width >= 0 && !lines.back().empty() && used + item_width > width) {
      lines.emplace_back();
      used = 0;
    }
    lines.back().push_back(item);
    used += item_width;
  }
  return lines;
}

wxSize WrappingRow::CalcMin() {
  for (wxSizerItem* item : m_children)
    if (item->IsShown()) item->CalcMin();
  wxSize room(0, 0);
  for (const auto& line : _lines(_width)) {
    int width = 0, height = 0;
    for (wxSizerItem* item : line) {
      width += item->GetMinSizeWithBorder().x;
      height = std::max(height, item->GetMinSizeWithBorder().y);
    }
    room.x = std::max(room.x, width);
    room.y += height;
  }
  return room;
}

void WrappingRow::RepositionChildren(const wxSize&) {
  int y = m_position.y;
  for (const auto& line : _lines(m_size.x)) {
    int width = 0, height = 0, proportions = 0;
    for (wxSizerItem* item : line) {
      width += item->GetMinSizeWithBorder().x;
      height = std::max(height, item->GetMinSizeWithBorder().y);
      proportions += item->GetProportion();
    }
    int spare = std::max(0, m_size.x - width);
    int x = m_position.x;
    for (wxSizerItem* item : line) {
      const wxSize least = item->GetMinSizeWithBorder();
      int item_width = least.x;
      if (item->GetProportion() > 0 && proportions > 0) {
        const int share = spare * item->GetProportion() / proportions;
        item_width += share;
        spare -= share;
        proportions -= item->GetProportion();
      }
      const int flags = item->GetFlag();
      const int item_height = flags & wxEXPAND ? height : least.y;
      int top = y;
      if (flags & wxALIGN_CENTER_VERTICAL)
        top += (height - item_height) / 2;
      else if (flags & wxALIGN_BOTTOM)
        top += height - item_height;
      item->SetDimension(wxPoint(x, top), wxSize(item_width, item_height));
      x += item_width;
    }
    y += height;
  }
}

// ---- SplitRow ----

void SplitRow::add_side(wxWindow* side, int least, int wanted, int flags, int border) {
  _least = least;
  _wanted = std::max(least, wanted);
  side->SetMinSize(wxSize(_wanted, side->GetMinSize().y));
  _side = Add(side, 0, flags, border);
}

void SplitRow::add_main(wxWindow* main, int flags, int border) {
  _main = Add(main, 1, flags, border);
}

void SplitRow::RepositionChildren(const wxSize& minimum) {
  if (!_side || !_main) return wxBoxSizer::RepositionChildren(minimum);
  // What each part's borders take beside it.
  const auto borders = [](const wxSizerItem* item) {
    return item->GetMinSizeWithBorder().x - item->GetMinSize().x;
  };
  const int left = m_size.x - borders(_side) - borders(_main) - _main_least();
  const int side = std::clamp(left, _least, _wanted);
  wxWindow* window = _side->GetWindow();
  if (window->GetMinSize().x != side) window->SetMinSize(wxSize(side, window->GetMinSize().y));
  wxBoxSizer::RepositionChildren(CalcMin());
}

// ---- The row of a label, a field and its buttons ----

WrappingRow* field_row(wxWindow* label, wxControl* field, const std::vector<wxWindow*>& buttons) {
  field->SetMinSize(wxSize(field_least_width(field), field->GetMinSize().y));
  // The field and its buttons go below the label together, and the buttons below the field
  // only where the field alone fills the line.
  auto* with_buttons = new WrappingRow;
  with_buttons->Add(field, 1, wxEXPAND);
  for (wxWindow* button : buttons) with_buttons->Add(button, 0, wxLEFT, 8);
  auto* row = new WrappingRow;
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  row->Add(with_buttons, 1, wxEXPAND);
  return row;
}

}  // namespace vellumark
