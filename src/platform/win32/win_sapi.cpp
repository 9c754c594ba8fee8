// The system's voices through the Speech API's automation interfaces: the
// voice objects are driven by name through IDispatch, so no interface of
// the Speech API has to be declared here. Type 4 is the oldest Speech API,
// reached through its voice-text automation object (found by its program
// name); type 54 binds the newer voice class, every other type the classic
// one. All speak asynchronously and are polled (the switch asks whether
// they are busy between short waits).
#include <windows.h>
// after windows.h, whose types they use
#include <ole2.h>
#include <oleauto.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech_server.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

constexpr GUID kVoiceClass = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
constexpr GUID kVoiceClass54 = {0xD941651C, 0x44E6, 0x4C17, {0xBA, 0xDF, 0xC3, 0x68, 0x26, 0xFC, 0x34, 0x24}};
constexpr GUID kVoiceAutomation = {
    0x269316D8, 0x57BD, 0x11D2, {0x9E, 0xEE, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};

// IDispatch calls take a null interface id, reserved by COM.
constexpr GUID kNullId = {};

constexpr long kAllEvents = 33790;
constexpr long kSpeakAsync = 1;
constexpr long kPurgeBeforeSpeak = 2;
constexpr long kIsNotXml = 16;

// A VARIANT that clears itself.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// A reference-counted dispatch pointer.
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(IDispatch* p) : p_(p) {}
  Dispatch(Dispatch&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Dispatch& operator=(Dispatch&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~Dispatch() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  IDispatch* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Calls a method or reads or writes a property by name; the arguments in
  // their written order.
  HRESULT call(const wchar_t* name, WORD kind, std::vector<VARIANT> args, VARIANT* result) const {
    if (!p_) return E_POINTER;
    DISPID id = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = p_->GetIDsOfNames(kNullId, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = UINT(reversed.size());
    DISPID put = DISPID_PROPERTYPUT;
    if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    return p_->Invoke(id, kNullId, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr);
  }

 private:
  IDispatch* p_ = nullptr;
};

VARIANT long_arg(long value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Borrowed: the caller keeps the string alive for the call.
VARIANT string_arg(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

VARIANT dispatch_arg(IDispatch* p) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = p;
  return v;
}

class BString {
 public:
  explicit BString(const std::wstring& s) : b_(SysAllocStringLen(s.data(), UINT(s.size()))) {}
  ~BString() { SysFreeString(b_); }
  BString(const BString&) = delete;
  BString& operator=(const BString&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

Dispatch dispatch_result(const Dispatch& on, const wchar_t* name, WORD kind, std::vector<VARIANT> args) {
  Variant r;
  if (FAILED(on.call(name, kind, std::move(args), &r.v)) || r.v.vt != VT_DISPATCH || !r.v.pdispVal) return {};
  IDispatch* p = r.v.pdispVal;
  p->AddRef();
  return Dispatch(p);
}

// The voice-text object of the oldest Speech API. Its automation form
// speaks with the voice chosen for its site in the system's settings (it
// cannot pick an engine mode), so it offers that one voice; it has no pitch
// setting, and its speed is in words a minute.
constexpr wchar_t kVoiceTextProgram[] = L"Speech.VoiceText";
constexpr char kVoiceTextOwnVoice[] = "SAPI 4";
// A neutral statement at normal priority: queued after what is being said.
constexpr long kVoiceTextStatement = 0x1;
constexpr long kVoiceTextNormalPriority = 0x200;
// A text the engine took but has not begun after this long counts as done,
// so no wait hangs on an engine that dropped it.
constexpr ULONGLONG kNeverBeganMs = 2000;

// The current folder as it is now, put back when this goes: some engines
// change it while they load.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    folder_.resize(n);
    if (n == 0 || GetCurrentDirectoryW(n, folder_.data()) == 0) folder_.clear();
  }
  ~KeepCurrentFolder() {
    if (!folder_.empty()) SetCurrentDirectoryW(folder_.c_str());
  }
  KeepCurrentFolder(const KeepCurrentFolder&) = delete;
  KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

 private:
  std::wstring folder_;
};

class VoiceTextConnection final : public SpeechServerConnection {
 public:
  ~VoiceTextConnection() override {
    if (voice_) voice_.call(L"StopSpeaking", DISPATCH_METHOD, {}, nullptr);
    voice_.reset();
    if (com_started_) CoUninitialize();
  }

  bool start(const std::string& client_name, std::string& error) {
    KeepCurrentFolder keep;
    com_started_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    CLSID klass{};
    IDispatch* voice = nullptr;
    if (FAILED(CLSIDFromProgID(kVoiceTextProgram, &klass)) ||
        FAILED(
            CoCreateInstance(klass, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&voice))) ||
        !voice) {
      error = "no voice-text object of the Speech API 4";
      return false;
    }
    voice_ = Dispatch(voice);
    // The local site (an empty name) under this program's name.
    BString site(L"");
    BString application(win32::wide_from_utf8(client_name));
    if (FAILED(voice_.call(L"Register", DISPATCH_METHOD,
                           {string_arg(site.get()), string_arg(application.get())}, nullptr))) {
      voice_.reset();
      error = "the voice-text site refused this program";
      return false;
    }
    return true;
  }

  std::vector<SpeechVoiceInfo> voices() override { return {{kVoiceTextOwnVoice, {}, {}}}; }

  bool set_voice(const std::string& name) override { return name == kVoiceTextOwnVoice; }

  bool set_rate(int rate) override {
    return rate > 0 && SUCCEEDED(voice_.call(L"Speed", DISPATCH_PROPERTYPUT, {long_arg(rate)}, nullptr));
  }

  bool set_pitch(int) override { return false; }

  uint64_t speak(std::string_view utf8) override {
    BString text(win32::wide_from_utf8(utf8));
    if (FAILED(voice_.call(L"Speak", DISPATCH_METHOD,
                           {string_arg(text.get()), long_arg(kVoiceTextStatement | kVoiceTextNormalPriority)},
                           nullptr)))
      return 0;
    const uint64_t id = ++last_id_;
    pending_.push_back(id);
    events_.push_back({id, SpeechEventKind::Begin});
    if (pending_.size() == 1) {
      heard_speaking_ = false;
      handed_at_ = GetTickCount64();
    }
    return id;
  }

  void cancel() override {
    voice_.call(L"StopSpeaking", DISPATCH_METHOD, {}, nullptr);
    for (uint64_t id : pending_) events_.push_back({id, SpeechEventKind::Cancelled});
    pending_.clear();
  }

  // The object tells only whether it is speaking: everything handed over
  // is done once it has spoken and fallen silent (or never began).
  void take_events(std::vector<SpeechServerEvent>& out) override {
    if (!pending_.empty()) {
      if (speaking()) {
        heard_speaking_ = true;
      } else if (heard_speaking_ || GetTickCount64() - handed_at_ > kNeverBeganMs) {
        for (uint64_t id : pending_) events_.push_back({id, SpeechEventKind::End});
        pending_.clear();
      }
    }
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
  }

  bool alive() override { return true; }

 private:
  bool speaking() {
    Variant r;
    if (FAILED(voice_.call(L"IsSpeaking", DISPATCH_PROPERTYGET, {}, &r.v)) ||
        FAILED(VariantChangeType(&r.v, &r.v, 0, VT_I4)))
      return false;
    return r.v.lVal != 0;
  }

  bool com_started_ = false;
  Dispatch voice_;
  uint64_t last_id_ = 0;
  std::vector<uint64_t> pending_;
  bool heard_speaking_ = false;
  ULONGLONG handed_at_ = 0;
  std::deque<SpeechServerEvent> events_;
};

class SapiConnection final : public SpeechServerConnection {
 public:
  ~SapiConnection() override {
    voice_.reset();
    if (com_started_) CoUninitialize();
  }

  bool start(int type, std::string& error) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_started_ = SUCCEEDED(init);
    IDispatch* voice = nullptr;
    const GUID& klass = type == 54 ? kVoiceClass54 : kVoiceClass;
    if (FAILED(CoCreateInstance(klass, nullptr, CLSCTX_ALL, kVoiceAutomation,
                                reinterpret_cast<void**>(&voice))) ||
        !voice) {
      error = "no Speech API voice object";
      return false;
    }
    voice_ = Dispatch(voice);
    // The newer voice class reports nothing; the classic one everything.
    if (FAILED(voice_.call(L"EventInterests", DISPATCH_PROPERTYPUT, {long_arg(type == 54 ? 0 : kAllEvents)},
                           nullptr)) &&
        type != 54) {
      error = "the voice refused its event interests";
      return false;
    }
    return true;
  }

  std::vector<SpeechVoiceInfo> voices() override {
    std::vector<SpeechVoiceInfo> out;
    for_each_voice([&](const Dispatch&, const std::string& name) {
      out.push_back({name, {}, {}});
      return false;
    });
    return out;
  }

  bool set_voice(const std::string& name) override {
    bool set = false;
    for_each_voice([&](const Dispatch& token, const std::string& candidate) {
      if (candidate != name) return false;
      set = SUCCEEDED(voice_.call(L"Voice", DISPATCH_PROPERTYPUTREF, {dispatch_arg(token.get())}, nullptr));
      return true;
    });
    return set;
  }

  // The switch's -100..100 on the voice's -10..10.
  bool set_rate(int rate) override {
    return SUCCEEDED(voice_.call(L"Rate", DISPATCH_PROPERTYPUT, {long_arg(rate / 10)}, nullptr));
  }

  bool set_pitch(int) override { return false; }  // the automation voice has no pitch setting

  uint64_t speak(std::string_view utf8) override {
    BString text(win32::wide_from_utf8(utf8));
    Variant stream;
    if (FAILED(voice_.call(L"Speak", DISPATCH_METHOD,
                           {string_arg(text.get()), long_arg(kSpeakAsync | kIsNotXml)}, &stream.v)))
      return 0;
    const uint64_t id = ++last_id_;
    pending_.push_back(id);
    events_.push_back({id, SpeechEventKind::Begin});
    return id;
  }

  void cancel() override {
    BString blank(L" ");
    voice_.call(L"Speak", DISPATCH_METHOD,
                {string_arg(blank.get()), long_arg(kPurgeBeforeSpeak | kSpeakAsync)}, nullptr);
    for (uint64_t id : pending_) events_.push_back({id, SpeechEventKind::Cancelled});
    pending_.clear();
  }

  void take_events(std::vector<SpeechServerEvent>& out) override {
    if (!pending_.empty() && done()) {
      for (uint64_t id : pending_) events_.push_back({id, SpeechEventKind::End});
      pending_.clear();
    }
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
  }

  bool alive() override { return true; }

 private:
  // Whether everything handed over has been spoken (asked without waiting).
  bool done() {
    Variant r;
    if (FAILED(voice_.call(L"WaitUntilDone", DISPATCH_METHOD, {long_arg(0)}, &r.v))) return true;
    return r.v.vt == VT_BOOL && r.v.boolVal != VARIANT_FALSE;
  }

  // Visits the installed voices in the order the system lists them until
  // `visit` answers true.
  template <typename Visit>
  void for_each_voice(Visit visit) {
    BString none(L"");
    Dispatch tokens = dispatch_result(voice_, L"GetVoices", DISPATCH_METHOD,
                                      {string_arg(none.get()), string_arg(none.get())});
    if (!tokens) return;
    Variant count;
    if (FAILED(tokens.call(L"Count", DISPATCH_PROPERTYGET, {}, &count.v)) ||
        FAILED(VariantChangeType(&count.v, &count.v, 0, VT_I4)))
      return;
    for (long i = 0; i < count.v.lVal; ++i) {
      Dispatch token = dispatch_result(tokens, L"Item", DISPATCH_METHOD, {long_arg(i)});
      if (!token) continue;
      Variant description;
      std::string name;
      if (SUCCEEDED(token.call(L"GetDescription", DISPATCH_METHOD, {}, &description.v)) &&
          description.v.vt == VT_BSTR)
        name = win32::utf8_from_wide(description.v.bstrVal, int(SysStringLen(description.v.bstrVal)));
      if (visit(token, name)) return;
    }
  }

  bool com_started_ = false;
  Dispatch voice_;
  uint64_t last_id_ = 0;
  std::vector<uint64_t> pending_;
  std::deque<SpeechServerEvent> events_;
};

}  // namespace

std::unique_ptr<SpeechServerConnection> open_speech_server(const SpeechServerOptions& options,
                                                           std::string& error) {
  if (options.type == 4) {
    auto voice_text = std::make_unique<VoiceTextConnection>();
    if (!voice_text->start(options.client_name, error)) return nullptr;
    return voice_text;
  }
  auto connection = std::make_unique<SapiConnection>();
  if (!connection->start(options.type, error)) return nullptr;
  return connection;
}

}  // namespace cantoria::platform
