// Status speech on Windows: a UI Automation notification, which the running screen reader
// speaks in its own voice and settings, else the system speech engine (SAPI).
#include "ui/speech.h"

#include <wx/app.h>
#include <wx/msw/ole/oleutils.h>
#include <wx/window.h>

#include <windows.h>
#include <initguid.h>  // defines SAPI's CLSIDs and IIDs here instead of importing them
#include <sapi.h>
#include <uiautomationcore.h>

#include <cstdio>

#include "platform/errors.h"

namespace vellumark {

namespace {

std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Values of UIAutomationCore.h (Windows 10 1709); mingw-w64 declares neither the enums nor the
// function, and its uiautomationcoreapi.h does not compile as C++.
constexpr int NOTIFICATION_KIND_OTHER = 4;
constexpr int PROCESSING_IMPORTANT_ALL = 0;
constexpr int PROCESSING_IMPORTANT_MOST_RECENT = 1;

using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);
using ClientsAreListening = BOOL(WINAPI*)();

class UiaNotificationOutput : public SpeechOutput {
 public:
  explicit UiaNotificationOutput(std::function<wxWindow*()> window) : window_(std::move(window)) {
    // Looked up at run time: older systems lack the function, and a program importing it would
    // not start there.
    library_ = ::LoadLibraryW(L"uiautomationcore.dll");
    if (library_) {
      host_provider_ = reinterpret_cast<HostProviderFromHwnd>(
          reinterpret_cast<void*>(::GetProcAddress(library_, "UiaHostProviderFromHwnd")));
      raise_ = reinterpret_cast<RaiseNotificationEvent>(
          reinterpret_cast<void*>(::GetProcAddress(library_, "UiaRaiseNotificationEvent")));
      listening_ = reinterpret_cast<ClientsAreListening>(
          reinterpret_cast<void*>(::GetProcAddress(library_, "UiaClientsAreListening")));
    }
    if (!host_provider_ || !raise_ || !listening_) {
      if (library_) ::FreeLibrary(library_);
      throw OsError("UI Automation notifications are not available on this system");
    }
  }
  ~UiaNotificationOutput() override { ::FreeLibrary(library_); }
  UiaNotificationOutput(const UiaNotificationOutput&) = delete;
  UiaNotificationOutput& operator=(const UiaNotificationOutput&) = delete;

  void speak(const std::string& text, bool interrupt) override {
    // Without a listener the notification would vanish: the next facility speaks instead.
    if (!listening_()) throw OsError("no screen reader listens to UI Automation");
    wxWindow* window = window_ ? window_() : nullptr;
    if (!window || !window->GetHWND())
      throw OsError("no window to raise the UI Automation notification on");
    IRawElementProviderSimple* provider = nullptr;
    HRESULT result = host_provider_(static_cast<HWND>(window->GetHWND()), &provider);
    if (FAILED(result) || !provider)
      throw OsError("UI Automation has no provider for the window: " + hresult_text(result));
    wxBasicString message(wxString::FromUTF8(text));
    wxBasicString activity(wxString("Vellumark status"));
    result = raise_(provider, NOTIFICATION_KIND_OTHER,
                    interrupt ? PROCESSING_IMPORTANT_MOST_RECENT : PROCESSING_IMPORTANT_ALL,
                    message, activity);
    provider->Release();
    if (FAILED(result)) throw OsError("UI Automation notification failed: " + hresult_text(result));
  }
  void speak(const std::string& text) override { speak(text, false); }

 private:
  std::function<wxWindow*()> window_;
  HMODULE library_ = nullptr;
  HostProviderFromHwnd host_provider_ = nullptr;
  RaiseNotificationEvent raise_ = nullptr;
  ClientsAreListening listening_ = nullptr;
};

class SapiOutput : public SpeechOutput {
 public:
  SapiOutput() {
    // The GUI thread has COM already (wxWidgets starts OLE); the extra reference is balanced in
    // the destructor. A thread in the other apartment model keeps its own.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_started_ = SUCCEEDED(com);
    const HRESULT result = ::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                              reinterpret_cast<void**>(&voice_));
    if (FAILED(result) || !voice_) {
      if (com_started_) ::CoUninitialize();
      throw OsError("the system speech engine is not available: " + hresult_text(result));
    }
  }
  ~SapiOutput() override {
    voice_->Release();
    if (com_started_) ::CoUninitialize();
  }
  SapiOutput(const SapiOutput&) = delete;
  SapiOutput& operator=(const SapiOutput&) = delete;

  void speak(const std::string& text, bool interrupt) override {
    // Asynchronous, so the program never waits for the voice; plain text, never SAPI's XML.
    DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML;
    if (interrupt) flags |= SPF_PURGEBEFORESPEAK;
    const std::wstring wide = wxString::FromUTF8(text).ToStdWstring();
    const HRESULT result = voice_->Speak(wide.c_str(), flags, nullptr);
    if (FAILED(result)) throw OsError("the system speech engine failed: " + hresult_text(result));
  }
  void speak(const std::string& text) override { speak(text, false); }

 private:
  ISpVoice* voice_ = nullptr;
  bool com_started_ = false;
};

class FallbackSpeechOutput : public SpeechOutput {
 public:
  explicit FallbackSpeechOutput(std::vector<std::unique_ptr<SpeechOutput>> outputs)
      : outputs_(std::move(outputs)) {}

  void speak(const std::string& text, bool interrupt) override {
    std::exception_ptr failure;
    for (const auto& output : outputs_) {
      try {
        output->speak(text, interrupt);
        return;
      } catch (...) {
        failure = std::current_exception();
      }
    }
    std::rethrow_exception(failure);
  }
  void speak(const std::string& text) override { speak(text, false); }

 private:
  std::vector<std::unique_ptr<SpeechOutput>> outputs_;  // never empty
};

}  // namespace

std::unique_ptr<SpeechOutput> make_fallback_speech_output(
    const std::vector<SpeechOutputFactory>& factories) {
  std::vector<std::unique_ptr<SpeechOutput>> outputs;
  for (const auto& factory : factories) {
    try {
      if (auto output = factory()) outputs.push_back(std::move(output));
    } catch (...) {
      // this facility is missing here; the next one may not be
    }
  }
  if (outputs.empty()) throw OsError("no speech output is available on this system");
  return std::make_unique<FallbackSpeechOutput>(std::move(outputs));
}

std::unique_ptr<SpeechOutput> make_uia_notification_output(std::function<wxWindow*()> window) {
  return std::make_unique<UiaNotificationOutput>(std::move(window));
}

std::unique_ptr<SpeechOutput> make_sapi_output() { return std::make_unique<SapiOutput>(); }

std::unique_ptr<SpeechOutput> make_system_speech_output() {
  return make_fallback_speech_output({
      [] {
        return make_uia_notification_output(
            [] { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; });
      },
      make_sapi_output,
  });
}

}  // namespace vellumark
