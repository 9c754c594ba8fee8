// The one object that owns all state of a running system.
//
// There are no mutable globals: every module keeps its state in a plain
// struct held here, and every operation takes the Runtime it works on (as a
// Lua function takes its lua_State). Tests build a fresh Runtime per case.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brisa/brisa.h"
#include "console/bitmap.h"
#include "config/config.h"
#include "console/console.h"
#include "forms/forms_state.h"
#include "forms/line_input.h"
#include "interpreter/file_slots.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/lists.h"
#include "platform/platform.h"
#include "console/transcript.h"
#include "speech/server_switch.h"
#include "speech/speech_state.h"
#include "speech/translator.h"

namespace cantoria {

struct Runtime {
  std::unique_ptr<platform::Platform> platform;

  std::string program_name;           // as given to start_interpreter
  std::vector<std::string> params;    // what SEJA x PARAMS sees (Windows-1252)

  ConfigState config;
  ConsoleState console;
  BitmapOverlay bitmap;
  LineInputState line_input;
  FormsState forms;
  SpeechState speech;
  TranslatorState translator;
  ServerSwitchState server;
  BrisaState brisa;
  InterpreterState interp;
  FileSlots files;
  Lists lists;
  Transcript transcript;

  // Run when the program ends through terminate_program, last added first.
  std::vector<std::function<void()>> exit_hooks;
  int exit_status = 0;
};

// Ends the process: runs the exit hooks (last added first), then exits with
// rt.exit_status. The console's close and Control+Break end the program here.
[[noreturn]] void terminate_program(Runtime& rt);

}  // namespace cantoria
