// Accessible names, the dialog role and focus on Windows, through MSAA.
//
// A screen reader asks a window for its IAccessible (WM_GETOBJECT). wxWidgets answers with the
// window's wxAccessible when it has one, and every question that object leaves unanswered
// (wxACC_NOT_IMPLEMENTED) goes on to the system's standard proxy of the native control. The
// objects below therefore answer only the name (a static text: the description; a dialog: also
// the role), so the native control keeps its role, states, value and children: a list view its
// rows, a radio box its option buttons.
#include "ui/accessibility.h"

#include <wx/access.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <windows.h>
#include <initguid.h>  // defines the IIDs and CLSIDs of oleacc.h here instead of importing them
#include <oleacc.h>

#include <optional>

namespace vellumark {

namespace {

// What the program decided about one window; the rest is the native control's.
struct AccessibleFacts {
  std::optional<wxString> name;
  std::optional<wxString> description;  ///< a note about the control (read_note_with_control)
  bool dialog = false;
};

// Answers from `facts`. The base is wxAccessible for native controls: wx's own
// wxWindowAccessible would hide the native children. A data view is drawn by wxWidgets and
// has its own accessible class, which its rows come from.
template <class Base>
class ProgramAccessible : public Base {
 public:
  template <class Window>
  explicit ProgramAccessible(Window* window) : Base(window) {}

  AccessibleFacts facts;

  wxAccStatus GetName(int child, wxString* name) override {
    if (child != wxACC_SELF || !facts.name) return Base::GetName(child, name);
    // The status bar is heard by what it shows; its name is its description.
    if (auto* bar = wxDynamicCast(Base::GetWindow(), wxStatusBar)) {
      *name = bar->GetStatusText(0);
      return wxACC_OK;
    }
    // A static text is heard by its content, which the native static control gives.
    if (wxDynamicCast(Base::GetWindow(), wxStaticText)) return Base::GetName(child, name);
    *name = *facts.name;
    return wxACC_OK;
  }

  wxAccStatus GetDescription(int child, wxString* description) override {
    if (child == wxACC_SELF && facts.description) {
      *description = *facts.description;
      return wxACC_OK;
    }
    if (child == wxACC_SELF && facts.name && described_by_name()) {
      *description = *facts.name;
      return wxACC_OK;
    }
    return Base::GetDescription(child, description);
  }

  wxAccStatus GetRole(int child, wxAccRole* role) override {
    if (child == wxACC_SELF && facts.dialog) {
      *role = wxROLE_SYSTEM_DIALOG;
      return wxACC_OK;
    }
    return Base::GetRole(child, role);
  }

 private:
  bool described_by_name() {
    wxWindow* window = Base::GetWindow();
    return wxDynamicCast(window, wxStaticText) || wxDynamicCast(window, wxStatusBar);
  }
};

using NativeAccessible = ProgramAccessible<wxAccessible>;
using DataViewAccessible = ProgramAccessible<wxDataViewCtrlAccessible>;

// The facts of `window`'s accessible object, which is made (and handed to the window, which
// owns it) the first time.
AccessibleFacts& facts_of(wxWindow* window) {
  wxAccessible* current = window->GetAccessible();
  if (auto* accessible = dynamic_cast<NativeAccessible*>(current)) return accessible->facts;
  if (auto* accessible = dynamic_cast<DataViewAccessible*>(current)) return accessible->facts;
  if (auto* view = wxDynamicCast(window, wxDataViewCtrl)) {
    auto* accessible = new DataViewAccessible(view);
    view->SetAccessible(accessible);
    return accessible->facts;
  }
  auto* accessible = new NativeAccessible(window);
  window->SetAccessible(accessible);
  return accessible->facts;
}

// The keyboard focus of an editable combo box is in the edit control inside it, a window of the
// system's own that wxWidgets gives no accessible object: the system's proxy is told its name.
void name_combo_field(wxWindow* control, const wxString& name) {
  auto* combo = wxDynamicCast(control, wxComboBox);
  if (!combo) return;
  HWND field = ::FindWindowExW(static_cast<HWND>(combo->GetHWND()), nullptr, L"Edit", nullptr);
  if (!field) return;
  IAccPropServices* services = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services))))
    return;  // an older system: the proxy names the field after the combo box's label
  const std::wstring text = name.ToStdWstring();
  services->SetHwndPropStr(field, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, text.c_str());
  services->Release();
}

}  // namespace

void apply_accessible_name(wxWindow* control, const wxString& name) {
  control->SetName(name);
  facts_of(control).name = name;
  name_combo_field(control, name);
}

namespace {

// Sees every event of the program before its handlers do; only a focus that Tab brought matters,
// and the focus a dialog or page opens on (focus_on_opening).
// The system's dialog navigation selects the text of a field it moves to, and so does wxWidgets'
// own; a handler that moves the focus itself on Tab (the category list's, into the page) does
// not. So any single-line field that gets the focus while a Tab key press is being handled
// selects its text, and typing replaces it, wherever the focus came from.
class SelectOnTabFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_TAB &&
        !tab_pressed_) {
      // Every key press of a window comes here first; the press is handled once the events
      // waiting now are.
      tab_pressed_ = true;
      wxTheApp->CallAfter([this] { tab_pressed_ = false; });
    } else if (type == wxEVT_SET_FOCUS) {
      // The wait for an opening ends where the focus arrives in the window that opens; a window
      // being shown may first pass it elsewhere (a wizard's default button).
      auto* focused = wxDynamicCast(event.GetEventObject(), wxWindow);
      const bool opened = opening_ && focused &&
                          (focused == opening_.get() || opening_->IsDescendant(focused));
      if (opened) opening_ = nullptr;
      if (tab_pressed_ || opened) select_field_text(event.GetEventObject());
    }
    return Event_Skip;
  }

  /// The focus that next arrives in `window` selects as Tab does.
  void expect_opening(wxWindow* window) { opening_ = window; }

  static void select_field_text(wxObject* object) {
    auto* window = wxDynamicCast(object, wxWindow);
    const auto* field = wxDynamicCast(object, wxTextCtrl);
    const auto* combo = wxDynamicCast(object, wxComboBox);
    if (!(field && !field->IsMultiLine()) && !(combo && !combo->HasFlag(wxCB_READONLY))) return;
    // Once the focus has fully arrived: the control's own handling of it comes after this.
    window->CallAfter([weak = wxWeakRef<wxWindow>(window)] {
      wxWindow* focused = wxWindow::FindFocus();
      if (!weak || focused != weak.get()) return;
      if (auto* text = wxDynamicCast(focused, wxTextCtrl)) text->SelectAll();
      if (auto* box = wxDynamicCast(focused, wxComboBox)) box->SelectAll();
    });
  }

 private:
  bool tab_pressed_ = false;
  wxWeakRef<wxWindow> opening_;
};

SelectOnTabFilter* select_on_tab = nullptr;

}  // namespace

void speak_field_names_on_focus() {
  if (select_on_tab) return;
  select_on_tab = new SelectOnTabFilter;
  wxEvtHandler::AddFilter(select_on_tab);
}

void select_on_opening(wxWindow* window) {
  if (select_on_tab) select_on_tab->expect_opening(window);
}

void focus_on_opening(wxWindow* control) {
  if (wxWindow::FindFocus() == control) {
    // The focus is there already, and no news of it is coming.
    SelectOnTabFilter::select_field_text(control);
    return;
  }
  select_on_opening(control);
  control->SetFocus();
}

void mark_as_dialog(wxTopLevelWindow* window) {
  // Message boxes and the file choosers are the system's own dialogs, with roles of their own;
  // a wxWidgets dialog is a plain window that the proxy calls a client area.
  if (!window || !window->GetHWND()) return;
  facts_of(window).dialog = true;
}

void read_note_with_control(wxWindow* note, wxWindow* control) {
  facts_of(control).description = wxControl::RemoveMnemonics(note->GetLabel());
}

// What these mend on GTK (accessibility.h says what) is no fault of the native controls.
void read_note_with_its_panel(wxWindow*) {}
void select_first_item_when_shown(wxMenu*) {}
void take_close_requests_while_disabled(wxTopLevelWindow*) {}

// A window shown on Windows is active before its first control takes the focus.
void focus_once_active(wxTopLevelWindow* window, std::function<void()> focus) {
  window->CallAfter([focus = std::move(focus)] { focus(); });
}

}  // namespace vellumark
