// The part of the runtime the console core sees: the platform, the
// configuration, the grid and key queue, the picture overlay, the
// transcript, and how the program is ending.
//
// Every layer above adds its own state by deriving from the layer below
// (SoundRuntime, BrisaRuntime, SpeechRuntime, FormsRuntime, Runtime), so a
// function takes exactly the layer it needs and can reach nothing above it.
#pragma once

#include <memory>

#include "config/config.h"
#include "console/bitmap.h"
#include "console/console.h"
#include "console/transcript.h"
#include "platform/platform.h"

namespace cantoria {

// Six-key braille typing belongs to the spoken forms; the key translation
// reaches it through this, installed by the forms layer. Without it no key
// is taken for braille.
class BrailleInput {
 public:
  virtual ~BrailleInput() = default;
  virtual int mode() const = 0;  // 0 off, 1 or 2
  virtual void set_mode(int mode) = 0;
  // Offered every key-down and key-up while a mode is on; true when taken.
  virtual bool key_event(const platform::Event& event) = 0;
};

struct ConsoleRuntime {
  // The platform exists for the whole life of the runtime.
  explicit ConsoleRuntime(std::unique_ptr<platform::Platform> chosen_platform);
  ConsoleRuntime(const ConsoleRuntime&) = delete;
  ConsoleRuntime& operator=(const ConsoleRuntime&) = delete;

  std::unique_ptr<platform::Platform> platform;  // declared first: outlives every stream below
  ConfigState config;
  ConsoleState console;
  BitmapOverlay bitmap;
  Transcript transcript;
  BrailleInput* braille = nullptr;

  // The program ends by state: closing the window, Control+Break, a key
  // wanted when no key can ever come, or a start-up that cannot speak set
  // `quitting`; from then on every wait returns at once, the grid and the
  // transcript stay as they were, and the run loop returns to main.
  bool quitting = false;
  int exit_status = 0;
};

}  // namespace cantoria
