#pragma once
// Sizes that follow the size of the text. People with low vision set larger text (on GTK a
// larger font resolution, on Windows a larger display scale), and every window must grow with
// it: a length designed at the standard text size is converted, lists and fields are measured
// in lines and characters of their own font, and the text fields are given the height their
// text needs.
#include <wx/gdicmn.h>

class wxControl;
class wxWindow;

namespace vellumark {

/// `pixels` designed at the standard text size (96 dots per inch, 100 %) as long as they are
/// at the text size `window` shows: on Windows the toolkit's DPI conversion, on GTK in the
/// proportion of the font resolution (GDK_DPI_SCALE included) to the standard one.
int scaled_to_text(const wxWindow* window, int pixels);
wxSize scaled_to_text(const wxWindow* window, const wxSize& pixels);

/// The room of `columns` average characters and `lines` lines of `window`'s font.
wxSize text_cells(const wxWindow* window, int columns, int lines);

/// The characters of its text a field that holds a value to be read (a name, a path) shows at
/// the least, so that a value can be read in it without scrolling through it a few letters at a
/// time.
constexpr int FIELD_LEAST_COLUMNS = 25;

/// The least width of the field `control` (a text field or a drop-down list): FIELD_LEAST_COLUMNS
/// average characters of its font within its frame, or its own least width when that is more.
int field_least_width(const wxControl* control);

/// The height a multi-line field needs to show `lines` lines of its text, within its frame and
/// margins.
int text_lines_height(const wxWindow* field, int lines);

/// The height a list (a ReportList or a list box) needs to show `rows` rows of its text.
int list_rows_height(const wxWindow* list, int rows);

/// Gives the text fields inside `window` what their font needs, once they are all made: a
/// single-line field the height the toolkit itself gives such a field (the best size
/// wxWidgets reports on GTK shrinks as the font grows, and clips the text); a multi-line field
/// a margin between its text and its frame, a frame that shows the focus as a single-line
/// field's does, and scroll bars that are always drawn.
void fit_text_fields(wxWindow* window);

}  // namespace vellumark
