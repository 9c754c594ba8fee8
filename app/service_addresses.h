// The four addresses of outside services the application's script uses.
// They are settings (Sonara.ini, section VIDARIA); the script's lines name
// them by placeholders that the program fills in before adding the lines.
// The defaults point to the local page service on this machine.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace vidaria {

inline constexpr int kDefaultServicePort = 47810;

struct ServiceAddresses {
  std::string search_endpoint;       // ends in "q=": the search words follow
  std::string conversion_page_base;  // ends in "video=": the encoded watch address follows
  std::string conversion_site_base;  // ends in "/": the page's relative link follows
  std::string watch_address;         // ends in "v=": the video identifier follows
  // Not an address: whether the usage hints follow the first search of a
  // session ("1", the default) or never ("0", DICAS=Nao).
  std::string hints = "1";
};

ServiceAddresses default_service_addresses();
// Each setting that is present and not empty replaces its default.
ServiceAddresses read_service_addresses(cantoria::ConfigState& config);

// The watch address as the conversion page's query wants it: ":" "/" "?"
// and "=" percent-encoded, in the form the script decodes again.
std::string encode_watch_address(std::string_view address);

// The scheme, host and port of an address ("http://h:1/a?b" -> "http://h:1/"),
// for messages about a service that did not answer.
std::string service_root(std::string_view address);

// Replaces the placeholders {{BUSCA}}, {{PAGINACONVERSAO}},
// {{SITECONVERSAO}}, {{ASSISTIR}}, {{ASSISTIRCODIFICADO}}, {{SERVIDORBUSCA}},
// {{SERVIDORCONVERSAO}} (the roots of the first two) and {{DICAS}} in one line.
std::string fill_service_addresses(std::string_view line, const ServiceAddresses& addresses);

}  // namespace vidaria
