// A runtime on the headless platform for the interactive forms: keys typed
// from the key notation as the form waits, what was heard in the
// transcript, the grid and the magnifier band to look at. Running out of
// keys ends the test program, so every case types the key that ends its form.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"
#include "forms/forms_runtime.h"

namespace cantoria::testing {

// The headless window, recording the magnifier band. A patient typist types
// each key only when the program blocks for one, so reading that stops at a
// key can be heard to its end.
class FormsWindow : public platform::HeadlessWindow {
 public:
  FormsWindow(platform::EventQueue& events, const platform::InputDemand& input, platform::HeadlessClock& clock,
              std::vector<platform::ScriptedKey> keys, bool patient)
      : HeadlessWindow(events, input, clock, std::move(keys)) {
    set_patient(patient);
  }

  void set_magnifier_band(const platform::MagnifierBand* band) override {
    if (band)
      band_ = *band;
    else
      band_.reset();
    ++band_calls_;
  }
  const std::optional<platform::MagnifierBand>& band() const { return band_; }
  int band_calls() const { return band_calls_; }

 private:
  std::optional<platform::MagnifierBand> band_;
  int band_calls_ = 0;
};

enum class Typist { Quick, Patient };

class FormsSession {
 public:
  explicit FormsSession(std::string_view keys, Typist typist = Typist::Quick,
                        std::string_view config_file = {})
      : holder(std::make_unique<FormsRuntime>(make_platform(keys, typist))), rt(*holder) {
    rt.config.file_override = config_file;
    console_module_start(rt);
    ensure_console_window(rt);
    rt.transcript.enabled = true;
  }

  // The transcript lines of the given kinds ("say", "char", "message",
  // "click", "warning", ...), in order.
  std::vector<std::string> heard(const std::vector<std::string_view>& kinds) const {
    return testing::heard(rt, kinds);
  }
  int count(std::string_view line) const {
    int n = 0;
    for (const std::string& l : rt.transcript.lines) n += l == line;
    return n;
  }
  // One grid row (1-based), all 80 characters.
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= kConsoleColumns; ++c) text += static_cast<char>(console_char_at(rt, c, r));
    return text;
  }

  FormsWindow* window = nullptr;
  std::unique_ptr<FormsRuntime> holder;
  FormsRuntime& rt;

 private:
  std::unique_ptr<platform::Platform> make_platform(std::string_view keys, Typist typist) {
    std::vector<platform::ScriptedKey> scripted;
    std::string error;
    EXPECT_TRUE(platform::parse_key_notation(keys, scripted, error)) << error;
    auto p = std::make_unique<platform::Platform>();
    p->name = "headless";
    auto clock = std::make_unique<platform::HeadlessClock>(true);
    auto w = std::make_unique<FormsWindow>(p->events, p->input, *clock, std::move(scripted), typist == Typist::Patient);
    window = w.get();
    p->audio = platform::create_headless_audio(p->events, *w, *clock);
    p->clock = std::move(clock);
    p->window = std::move(w);
    p->clipboard = platform::create_memory_clipboard();
    p->system = platform::create_unknown_system();
    return p;
  }
};

}  // namespace cantoria::testing
