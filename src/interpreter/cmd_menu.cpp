// MENU: the script's side of the menu form. CRIA, ADICIONA, TERMINA and
// EXECUTA; the drawing, keys and speech are the menu form's.
#include <string>

#include "forms/menu_form.h"
#include "interpreter/handlers.h"
#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {

namespace {

constexpr uint8_t kF1 = 59;
constexpr uint8_t kF12 = 70;

bool menu_exists(InterpreterRuntime& rt) {
  if (rt.forms.menu.exists) return true;
  write_line_and_speak(rt, "Nenhum menu foi criado");
  return false;
}

bool menu_cria(InterpreterRuntime& rt, std::string_view rest) {
  int32_t area[4];
  for (int32_t& value : area) {
    std::string text;
    if (!read_value(rt, rest, text) || !to_integer(text, value)) return false;
  }
  menu_create(rt, area[0], area[1], area[2], area[3]);
  rt.forms.menu.start_item = 1;
  return trim(rest).empty();
}

bool menu_adiciona(InterpreterRuntime& rt, std::string_view rest) {
  std::string text;
  if (!read_value(rt, rest, text) || !menu_exists(rt)) return false;
  if (!menu_add(rt, text)) {
    write_line_and_speak(rt, "O menu já tem o máximo de 59800 itens"_cp);
    return false;
  }
  return trim(rest).empty();
}

bool menu_termina(InterpreterRuntime& rt, std::string_view rest) {
  if (rt.forms.menu.exists) {
    menu_clear_area(rt);
    menu_free(rt);
  }
  return trim(rest).empty();
}

// Runs the menu until a character key or F1-F12 ends it; other extended
// keys (the arrows left and right, Control+F keys) start it again, so they
// never leave the menu.
bool menu_executa(InterpreterRuntime& rt, std::string_view rest) {
  VarSlot number_var, key_var, text_var;
  if (!read_variable(rt, rest, number_var) || !read_variable(rt, rest, key_var) ||
      !read_variable(rt, rest, text_var))
    return false;
  if (!menu_exists(rt)) return false;
  MenuChoice choice;
  for (;;) {
    int32_t start = 0;
    if (to_integer(trim(variable(rt, number_var)), start)) rt.forms.menu.start_item = start <= 0 ? 1 : start;
    choice = menu_run(rt, rt.forms.menu.start_item, true);
    if (choice.key != 0 || (choice.code >= kF1 && choice.code <= kF12)) break;
  }
  variable(rt, number_var) = std::to_string(choice.number);
  variable(rt, key_var) = choice.key != 0 ? key_text(choice.key, false) : key_text(choice.code, true);
  variable(rt, text_var) = menu_item(rt, choice.number);
  return trim(rest).empty();
}

}  // namespace

bool cmd_menu(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  if (read_keyword(rest, "CRIA")) return menu_cria(rt, rest);
  if (read_keyword(rest, "ADICIONA")) return menu_adiciona(rt, rest);
  if (read_keyword(rest, "TERMINA")) return menu_termina(rt, rest);
  if (read_keyword(rest, "EXECUTA")) return menu_executa(rt, rest);
  return false;
}

}  // namespace cantoria
