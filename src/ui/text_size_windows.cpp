#include "ui/text_size.h"

#include <wx/window.h>

namespace vellumark {

// The program declares itself aware of the display's scale (its manifest), so the toolkit works
// in the display's own pixels and converts lengths designed at 96 DPI itself.
int scaled_to_text(const wxWindow* window, int pixels) { return window->FromDIP(pixels); }

// The native edit controls take their height from their font and show the focus themselves.
void fit_text_fields(wxWindow*) {}

}  // namespace vellumark
