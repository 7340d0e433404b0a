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
#include <commctrl.h>
#include <initguid.h>  // defines the IIDs and CLSIDs of oleacc.h here instead of importing them
#include <oleacc.h>
#include <oleidl.h>

#include <optional>
#include <string>
#include <unordered_map>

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

// The accessible object of an edit control that wxWidgets gives none (the field inside an
// editable combo box): the system's standard object for it, answering every question itself but
// the name.
class NamedField final : public IAccessible, public IOleWindow {
 public:
  NamedField(IAccessible* standard, std::wstring name)
      : standard_(standard), name_(std::move(name)) {}
  NamedField(const NamedField&) = delete;
  NamedField& operator=(const NamedField&) = delete;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
      *object = static_cast<IAccessible*>(this);
    else if (iid == IID_IOleWindow)
      *object = static_cast<IOleWindow*>(this);
    else
      return standard_->QueryInterface(iid, object);  // its children's enumeration, for one
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleWindow: the window a screen reader asks for (WindowFromAccessibleObject)
  STDMETHODIMP GetWindow(HWND* window) override {
    IOleWindow* ole = nullptr;
    if (FAILED(standard_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole))))
      return E_FAIL;
    const HRESULT result = ole->GetWindow(window);
    ole->Release();
    return result;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* wrong) override {
    return standard_->Invoke(id, iid, locale, flags, params, result, exception, wrong);
  }

  // IAccessible: the name of the field itself is ours.
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return standard_->get_accName(child, name);
    if (!name) return E_POINTER;
    *name = ::SysAllocString(name_.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  STDMETHODIMP get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** result) override {
    return standard_->get_accChild(child, result);
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                           VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~NamedField() { standard_->Release(); }

  IAccessible* standard_;
  std::wstring name_;
  ULONG references_ = 1;
};

// The names of the fields given one, by window.
std::unordered_map<HWND, std::wstring> field_names;

// Answers a screen reader's question for the field's accessible object (WM_GETOBJECT) with a
// NamedField; everything else goes on to the field's own handling.
LRESULT CALLBACK answer_for_field(HWND field, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR) {
  const auto name = field_names.find(field);
  if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT &&
      name != field_names.end()) {
    IAccessible* standard = nullptr;
    if (SUCCEEDED(::CreateStdAccessibleObject(field, OBJID_CLIENT, IID_IAccessible,
                                              reinterpret_cast<void**>(&standard)))) {
      auto* answer = new NamedField(standard, name->second);
      const LRESULT result =
          ::LresultFromObject(IID_IAccessible, wparam, static_cast<IAccessible*>(answer));
      answer->Release();  // the result holds its own reference
      return result;
    }
  } else if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(field, answer_for_field, id);
    field_names.erase(field);
  }
  return ::DefSubclassProc(field, message, wparam, lparam);
}

// The keyboard focus of an editable combo box is in the edit control inside it, a window of the
// system's own that wxWidgets gives no accessible object, and that the system's proxy names after
// nothing: it is given the combo box's name.
void name_combo_field(wxWindow* control, const wxString& name) {
  auto* combo = wxDynamicCast(control, wxComboBox);
  if (!combo) return;
  HWND field = ::FindWindowExW(static_cast<HWND>(combo->GetHWND()), nullptr, L"Edit", nullptr);
  if (!field) return;
  const bool answered = field_names.count(field) > 0;
  field_names[field] = name.ToStdWstring();
  if (!answered && !::SetWindowSubclass(field, answer_for_field, 1, 0)) field_names.erase(field);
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
