#include "ui/text_field.h"

namespace vellumark {

// A Windows edit control takes any length that is set into it (its 30,000-character default
// limits only typing, and wxWidgets raises it whenever typing reaches it), so a single-line
// field keeps 100,000 characters and more, typing included. What limits both kinds is time,
// measured under wine on a shared, busy machine: a key took 0.43 s at the end of a single line
// of 2 MB, and 0.1 s at 256 KB. A multi-line field rewraps the whole line at every change,
// in time that grows with the square of a run of letters with no blank in it: 0.5 s to show a
// run of 16 KB, 2 s for 32 KB, 0.17 s per key at its start for 8 KB, 0.5 s for 16 KB.
std::size_t longest_editable_line(bool multiline) { return multiline ? 8192 : 262144; }

}  // namespace vellumark
