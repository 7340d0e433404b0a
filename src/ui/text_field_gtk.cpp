#include "ui/text_field.h"

namespace vellumark {

// GTK's single-line entry holds at most 65,534 bytes of UTF-8 (65,534 letters, 32,767 "é",
// 16,383 emoji) and silently drops the rest, whether the text is set or typed. Its text view
// has no such limit, but it lays out the line that holds the caret anew at every key, in time
// that grows with the line; measured on a shared, busy machine, a key took 0.03 s in a line of
// 64 KB, 0.19 s in 256 KB, 0.42 s in 1 MB and 0.9 s in 2 MB. The same limit keeps every key in
// a multi-line field far below a tenth of a second.
std::size_t longest_editable_line(bool) { return 65534; }

}  // namespace vellumark
