// State of the interactive forms (the menu form, the screen review, the
// magnifier band, six-key braille typing, the spoken line input), and the
// part of the runtime the forms layer sees. All of it lives for the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/line_input.h"
#include "speech/speech_runtime.h"

namespace cantoria {

// The one menu. Items are numbered from 0 here and from 1 for callers.
struct MenuState {
  bool exists = false;
  int left = 1, top = 1, right = 80, bottom = 25;  // 1-based, inclusive
  std::vector<std::string> items;
  std::vector<uint8_t> marks;  // parallel to items
  int current = 0;             // -1 before the first item, items.size() after the last
  int first_visible = 0;
  int start_item = 1;  // where MENU EXECUTA starts when its number variable is not a number
};

struct ReviewState {
  std::string search_text;  // kept from one search to the next
};

struct MagnifierState {
  int zoom = 0;  // 0 off, 1-10
  int text_colour = 14, background_colour = 6, cursor_colour = 3;
  int start = 1;  // 1-based index of the first character shown
};

struct BrailleState {
  int mode = 0;       // 0 off, 1 plain, 2 with capital and number prefixes
  uint8_t chord = 0;  // dot bits gathered since the first key went down (space = 64)
  uint8_t held = 0;   // braille keys still down
  bool capital_next = false;
  bool capital_lock = false;
  bool number = false;
  // The square-wave tone of the mode signals; null while no tone plays.
  std::shared_ptr<platform::AudioStream> tone;
};

struct FormsState {
  MenuState menu;
  ReviewState review;
  MagnifierState magnifier;
  BrailleState braille;
};

// The braille typing as the console's key translation reaches it.
class FormsBrailleInput : public BrailleInput {
 public:
  explicit FormsBrailleInput(struct FormsRuntime& rt) : rt_(rt) {}
  int mode() const override;
  void set_mode(int mode) override;
  bool key_event(const platform::Event& event) override;

 private:
  FormsRuntime& rt_;
};

struct FormsRuntime : SpeechRuntime {
  explicit FormsRuntime(std::unique_ptr<platform::Platform> chosen_platform);
  LineInputState line_input;
  FormsState forms;
  FormsBrailleInput braille_input{*this};
};

}  // namespace cantoria
