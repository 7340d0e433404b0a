#include "ui/wrapping.h"

#include <wx/tokenzr.h>

#include <algorithm>

#include "ui/text_size.h"

namespace vellumark {

// ---- WrappingText ----

WrappingText::WrappingText(wxWindow* parent, const wxString& text)
    : wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(text), wxDefaultPosition,
                   wxDefaultSize, wxST_NO_AUTORESIZE),
      _text(text) {}

bool WrappingText::InformFirstDirection(int direction, int size, int) {
  if (direction != wxHORIZONTAL || size < 0) return false;
  const bool narrowest = size == 0;
  // Told what it was told last, the text keeps its lines and the size they take.
  if (narrowest == _narrowest && (narrowest || size == _wrapped_at)) return true;
  _narrowest = narrowest;
  if (!_narrowest && size != _wrapped_at) {
    _wrapped_at = size;
    // Wrapping works on the label as it stands: it starts again from the whole text.
    SetLabel(wxControl::EscapeMnemonics(_text));
    Wrap(size);
  }
  InvalidateBestSize();
  return true;
}

wxSize WrappingText::DoGetBestSize() const {
  const wxSize lines = wxStaticText::DoGetBestSize();
  if (!_narrowest) return lines;
  int longest_word = 0;
  wxStringTokenizer words(_text, " \t\n");
  while (words.HasMoreTokens())
    longest_word = std::max(longest_word, GetTextExtent(words.GetNextToken()).x);
  // Beyond its widest line the label has its margins.
  int widest_line = 0;
  for (const wxString& line : wxSplit(GetLabel(), '\n', '\0'))
    widest_line = std::max(widest_line, GetTextExtent(line).x);
  return {longest_word + std::max(0, lines.x - widest_line), lines.y};
}

// ---- WrappingRow ----

bool WrappingRow::InformFirstDirection(int direction, int size, int available_other) {
  if (direction != wxHORIZONTAL) return false;
  _width = size;
  // A row inside the row has at most the row's width, all of it on a line of its own.
  for (wxSizerItem* item : m_children)
    if (wxSizer* inner = item->GetSizer()) inner->InformFirstDirection(direction, size, available_other);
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

void SplitRow::add_main(wxWindow* main, int flags, int border) { _main = Add(main, 1, flags, border); }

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
