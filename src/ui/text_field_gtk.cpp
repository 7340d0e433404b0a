#include "ui/text_field.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace vellumark {

// GTK's single-line entry holds at most 65,534 bytes of UTF-8 (65,534 letters, 32,767 "é",
// 16,383 emoji) and silently drops the rest, whether the text is set or typed. Its text view
// has no such limit, but it lays out the line that holds the caret anew at every key, in time
// that grows with the line; measured on a shared, busy machine, a key took 0.03 s in a line of
// 64 KB, 0.19 s in 256 KB, 0.42 s in 1 MB and 0.9 s in 2 MB. The same limit keeps every key in
// a multi-line field far below a tenth of a second.
std::size_t longest_editable_line(bool) { return 65534; }

namespace {

std::size_t length_of(const gchar* text, gint length) {
  return length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
}

std::size_t characters_of(const gchar* text, std::size_t bytes) {
  return static_cast<std::size_t>(g_utf8_strlen(text, static_cast<gssize>(bytes)));
}

// Every insertion into an entry comes through its "insert-text" signal, before it is made:
// typing, a paste by keys, menu or middle button, a drop, and the program's own.
void before_entry_insert(GtkEditable* editable, const gchar* text, gint length, gint*,
                         gpointer field) {
  const gchar* held = gtk_entry_get_text(GTK_ENTRY(editable));
  const std::size_t bytes = length_of(text, length);
  if (std::strlen(held) + bytes <= longest_editable_line(false)) return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  tell_text_refused(static_cast<wxWindow*>(field),
                    characters_of(held, std::strlen(held)) + characters_of(text, bytes));
}

// The same for a text view's buffer: the line the text goes into, and each line the text
// makes, must fit.
void before_buffer_insert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length,
                          gpointer field) {
  const std::size_t limit = longest_editable_line(true);
  const std::size_t bytes = length_of(text, length);
  GtkTextIter line_end = *location;
  if (!gtk_text_iter_ends_line(&line_end)) gtk_text_iter_forward_to_line_end(&line_end);
  const auto before = static_cast<std::size_t>(gtk_text_iter_get_line_index(location));
  const auto after = static_cast<std::size_t>(gtk_text_iter_get_line_index(&line_end)) - before;
  if (before + bytes + after <= limit) return;
  const auto before_characters = static_cast<std::size_t>(gtk_text_iter_get_line_offset(location));
  const auto after_characters =
      static_cast<std::size_t>(gtk_text_iter_get_line_offset(&line_end)) - before_characters;
  std::size_t longest = 0;  // characters of the longest line too long
  for (std::size_t start = 0; start <= bytes;) {
    const void* found = std::memchr(text + start, '\n', bytes - start);
    const std::size_t end = found ? static_cast<std::size_t>(static_cast<const gchar*>(found) - text)
                                   : bytes;
    std::size_t line_bytes = end - start;
    std::size_t line_characters = characters_of(text + start, line_bytes);
    if (start == 0) {
      line_bytes += before;
      line_characters += before_characters;
    }
    if (end == bytes) {
      line_bytes += after;
      line_characters += after_characters;
    }
    if (line_bytes > limit) longest = std::max(longest, line_characters);
    start = end + 1;
  }
  if (longest == 0) return;
  g_signal_stop_emission_by_name(buffer, "insert-text");
  tell_text_refused(static_cast<wxWindow*>(field), longest);
}

}  // namespace

void refuse_lines_too_long(wxWindow* field, bool multiline) {
  GtkWidget* widget = field->GetConnectWidget();
  if (multiline && GTK_IS_TEXT_VIEW(widget)) {
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), "insert-text",
                     G_CALLBACK(before_buffer_insert), field);
  } else if (GTK_IS_ENTRY(widget)) {
    g_signal_connect(widget, "insert-text", G_CALLBACK(before_entry_insert), field);
  }
}

}  // namespace vellumark
