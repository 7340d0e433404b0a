#include "ui/message_box.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/host_fs.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {

namespace {

#ifdef __WXGTK__

// wxMessageDialog creates its GtkMessageDialog inside ShowModal, after the modal hooks ran and
// just before it is shown, and GTK names that dialog after its kind. The name is therefore set
// when the dialog is shown: while a box of ours is being shown, an emission hook on "show"
// renames the first message dialog that appears. Boxes can nest (a timer may open one while
// another is up), so the names form a stack, innermost last.
std::vector<std::string> pending_names;
gulong show_hook = 0;
constexpr const char* NAMED_KEY = "vellumark-accessible-name-set";

gboolean on_widget_shown(GSignalInvocationHint*, guint n_params, const GValue* params,
                         gpointer) {
  if (n_params < 1 || pending_names.empty()) return TRUE;
  GObject* object = G_OBJECT(g_value_get_object(&params[0]));
  if (!GTK_IS_MESSAGE_DIALOG(object) || g_object_get_data(object, NAMED_KEY)) return TRUE;
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(object)),
                      pending_names.back().c_str());
  // The message is read as the box opens; as a Tab stop of its own it would be read again, as
  // no native box has it.
  gtk_container_forall(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(object))),
                       [](GtkWidget* child, gpointer) {
                         if (GTK_IS_LABEL(child)) gtk_widget_set_can_focus(child, FALSE);
                       },
                       nullptr);
  g_object_set_data(object, NAMED_KEY, GINT_TO_POINTER(1));
  return TRUE;  // stay installed until the last pending box is gone
}

class PendingName {
 public:
  explicit PendingName(const wxString& name) {
    if (pending_names.empty())
      show_hook = g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0,
                                             on_widget_shown, nullptr, nullptr);
    pending_names.push_back(name.utf8_string());
  }
  ~PendingName() {
    pending_names.pop_back();
    if (pending_names.empty() && show_hook) {
      g_signal_remove_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), show_hook);
      show_hook = 0;
    }
  }
  PendingName(const PendingName&) = delete;
  PendingName& operator=(const PendingName&) = delete;
};

#else

// Elsewhere the native box is already announced by its caption.
struct PendingName {
  explicit PendingName(const wxString&) {}
};

#endif

}  // namespace

int message_box(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                int x, int y) {
  // As wxMessageBox: an icon unless none is asked for, and the answer as wxOK, wxYES, ...
  if (!(style & wxICON_NONE) && !(style & wxICON_MASK))
    style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
  wxMessageDialog dialog(parent, message, caption, style, wxPoint(x, y));
  switch (show_message_dialog(dialog, caption)) {
    case wxID_OK: return wxOK;
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_HELP: return wxHELP;
    default: return wxCANCEL;
  }
}

wxString shown_message(const wxString& message) {
  if (message.length() <= MESSAGE_LINE_LIMIT) return message;
  const std::wstring text = message.ToStdWstring();
  std::wstring shown;
  shown.reserve(std::min(text.size(), std::size_t{1} << 16));
  for (std::size_t start = 0;;) {
    const std::size_t found = text.find(L'\n', start);
    const std::size_t end = found == std::wstring::npos ? text.size() : found;
    if (end - start <= MESSAGE_LINE_LIMIT) {
      shown.append(text, start, end - start);
    } else {
      std::size_t cut = start + MESSAGE_LINE_LIMIT;
      // Where wide characters are UTF-16, a character beyond the BMP is never cut in two.
      if (sizeof(wchar_t) == 2 && text[cut] >= 0xDC00 && text[cut] <= 0xDFFF) --cut;
      shown.append(text, start, cut - start);
      shown += L'\u2026';
    }
    if (found == std::wstring::npos) return wxString(shown);
    shown += L'\n';
    start = found + 1;
  }
}

int show_message_dialog(wxMessageDialog& dialog, const wxString& accessible_name) {
  dialog.SetMessage(shown_message(dialog.GetMessage()));
  dialog.SetExtendedMessage(shown_message(dialog.GetExtendedMessage()));
  dialog.SetName(accessible_name);
  // A box named otherwise than its caption is heard by its name and then its caption, which
  // tells what the box is about ("Help: Installer categories").
  const wxString caption = dialog.GetCaption();
  PendingName name(caption.empty() || caption == accessible_name
                       ? accessible_name
                       : accessible_name + ". " + caption);
  return dialog.ShowModal();
}

std::optional<std::string> path_from_chooser(const wxString& host_path, wxWindow* parent) {
  try {
    return from_host(std::filesystem::path(host_path.utf8_string()));
  } catch (const InvalidValueError& error) {
    message_box(wxString::FromUTF8(error.what()), "Name not supported", wxOK | wxICON_ERROR, parent);
    return std::nullopt;
  }
}

void name_native_dialog(wxWindow* dialog, const wxString& name) {
  dialog->SetName(name);
#ifdef __WXGTK__
  if (GtkWidget* widget = dialog->GetHandle())
    atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
#endif
}

}  // namespace vellumark
