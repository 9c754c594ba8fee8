// Accessibility events, the element the script looks at, and the port
// sensor.
#include "automation/accessibility.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "speech/front_end.h"
#include "speech/speech_runtime.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The parallel port's registers.
constexpr uint16_t kDataPort = 888;
constexpr uint16_t kStatusPort = 889;
constexpr uint16_t kControlPort = 890;

constexpr const char* kPortLibraryName = "inpout32.dll";

platform::AccessibilityService& service(AccessibilityState& st) {
  if (!st.service) st.service = platform::make_accessibility_service();
  return *st.service;
}

// Clears what the element told, then reads it again; the area stays until
// another element has one. False when the element is gone.
bool read_properties(AccessibilityState& st) {
  st.name.clear();
  st.role_text.clear();
  st.state_text.clear();
  st.value.clear();
  st.role = 0;
  if (!st.current) return true;
  platform::AccessibleInfo info;
  if (!st.current->read(info)) return false;
  if (info.has_area) {
    st.left = info.left;
    st.top = info.top;
    st.width = info.width;
    st.height = info.height;
  }
  if (info.has_name) st.name = utf8_to_readable_cp1252(info.name);
  if (!info.has_role) return true;
  st.role = info.role;
  if (st.role == 0) return true;
  st.role_text = std::string(role_text(st.role));
  if (info.has_state) {
    if (info.checked) st.state_text = "marcado";
    if (info.unavailable) st.state_text = "indisponível"_cp;
  }
  if (info.has_value) st.value = utf8_to_readable_cp1252(info.value);
  return true;
}

}  // namespace

std::string_view role_text(int32_t role) {
  static constexpr std::string_view kTexts[] = {
      "",
      "barra de título"_cpv,
      "barra de menus",
      "barra de rolagem",
      "alça"_cpv,
      "som",
      "cursor",
      "cursor de texto",
      "alerta",
      "janela",
      "cliente",
      "menu suspenso",
      "item de menu",
      "dica de ferramenta",
      "aplicativo",
      "documento",
      "painel",
      "gráfico"_cpv,
      "caixa de diálogo"_cpv,
      "borda",
      "agrupamento",
      "separador",
      "barra de ferramentas",
      "barra de status",
      "tabela",
      "cabeçalho de coluna"_cpv,
      "cabeçalho de linha"_cpv,
      "coluna",
      "linha",
      "célula"_cpv,
      "link",
      "balão de ajuda"_cpv,
      "caractere",
      "lista",
      "item de lista",
      "estrutura de tópicos"_cpv,
      "item de estrutura de tópicos"_cpv,
      "guia",
      "página de propriedades"_cpv,
      "indicador",
      "imagem",
      "texto",
      "texto editável"_cpv,
      "botão de ação"_cpv,
      "caixa de seleção"_cpv,
      "botão de opção"_cpv,
      "caixa de combinação"_cpv,
      "lista suspensa",
      "barra de progresso",
      "mostrador",
      "campo de tecla de atalho",
      "controle deslizante",
      "botão de rotação"_cpv,
      "diagrama",
      "animação"_cpv,
      "equação"_cpv,
      "botão suspenso"_cpv,
      "botão de menu"_cpv,
      "botão de grade suspensa"_cpv,
      "espaço em branco"_cpv,
      "lista de guias",
      "relógio"_cpv,
      "botão dividido"_cpv,
      "endereço IP"_cpv,
      "botão de estrutura de tópicos"_cpv,
  };
  if (role < 0 || role >= static_cast<int32_t>(std::size(kTexts))) return {};
  return kTexts[role];
}

void access_monitor_start(AccessibilityState& st) {
  if (st.listeners++ == 0) service(st).listen(true);
}

void access_monitor_stop(AccessibilityState& st) {
  st.current.reset();
  if (st.listeners == 0) return;
  if (--st.listeners == 0) service(st).listen(false);
}

void access_pump(ConsoleRuntime& rt, AccessibilityState& st) {
  pump_all_messages(rt);
  if (!st.service) return;
  std::vector<platform::AccessibilityEvent> events;
  st.service->take_events(events);
  if (st.listeners == 0) return;
  for (platform::AccessibilityEvent& e : events) {
    if (e.event != platform::kForegroundChanged && e.event != platform::kFocusChanged) continue;
    st.ring[static_cast<size_t>(st.write)] = {e.event, std::move(e.object)};
    st.write = (st.write + 1) % kEventRingSize;
  }
}

bool access_check(ConsoleRuntime& rt, AccessibilityState& st) {
  access_pump(rt, st);
  if (st.read == st.write) return false;
  RecordedEvent entry = std::move(st.ring[static_cast<size_t>(st.read)]);
  st.ring[static_cast<size_t>(st.read)] = {};
  st.read = (st.read + 1) % kEventRingSize;
  access_pump(rt, st);
  st.current = std::move(entry.object);
  if (!st.current || !read_properties(st)) {
    st.current.reset();
    return false;
  }
  access_pump(rt, st);
  return true;
}

void access_capture(AccessibilityState& st, int x, int y) {
  st.current.reset();
  st.current = service(st).object_at(x, y);
  read_properties(st);
}

int sensor_read(SpeechRuntime& rt, AccessibilityState& st) {
  if (!st.port) {
    std::string error;
    st.port = st.load_port ? st.load_port(error) : platform::load_port_library(kPortLibraryName, error);
    if (!st.port) {
      console_write(rt, "\a");
      write_line_and_speak(rt, "inpout32.dll não disponível."_cpv);
    } else {
      st.port->out(kControlPort, 255);
      delay_pumping(rt, 1);
      st.port->out(kDataPort, 1);
      delay_pumping(rt, 1);
      st.baseline = st.port->in(kStatusPort);
    }
  }
  if (st.port) {
    for (int i = 0; i < 8; ++i) {
      st.port->out(kControlPort, 255);
      delay_pumping(rt, 1);
      st.port->out(kDataPort, static_cast<uint8_t>(~(0x80u >> i)));
      delay_pumping(rt, 1);
      const uint8_t bits = st.port->in(kStatusPort) ^ st.baseline;
      for (int b = 0; b < 4; ++b) st.contacts[static_cast<size_t>(4 * i + b)] = (bits & (0x80u >> b)) != 0;
    }
  }
  for (int k = 0; k < 32; ++k)
    if (st.contacts[static_cast<size_t>(k)]) return k + 1;
  return 0;
}

}  // namespace cantoria
