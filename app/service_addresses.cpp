/*
 * Works out the service addresses the script lines need and writes them into those lines.
 * read_service_addresses starts from the local defaults and lets each non-empty VIDARIA setting
 * replace one of them. fill_service_addresses then swaps each placeholder in a line for a stored
 * value, or for a form derived from it by encode_watch_address or service_root.
 */
#include "service_addresses.h"

namespace vidaria {

ServiceAddresses default_service_addresses() {
  const std::string base = "http://127.0.0.1:" + std::to_string(kDefaultServicePort) + "/";
  return {base + "youtube/index.php?q=", base + "youtube.php?video=", base, base + "watch?v="};
}

ServiceAddresses read_service_addresses(cantoria::ConfigState& config) {
  ServiceAddresses a = default_service_addresses();
  auto take = [&config](const char* key, std::string& into) {
    std::string value = cantoria::read_config_value(config, "VIDARIA", key);
    if (!value.empty()) into = std::move(value);
  };
  take("BUSCA", a.search_endpoint);
  take("PAGINACONVERSAO", a.conversion_page_base);
  take("SITECONVERSAO", a.conversion_site_base);
  take("ASSISTIR", a.watch_address);
  const std::string hints = cantoria::read_config_value(config, "VIDARIA", "DICAS");
  // Only a value starting with N or n turns hints off; any other value, or no value, keeps "1".
  if (!hints.empty() && (hints[0] == 'N' || hints[0] == 'n')) a.hints = "0";
  return a;
}

std::string encode_watch_address(std::string_view address) {
  std::string out;
  for (char c : address) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '=':
        out += "%3D";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string service_root(std::string_view address) {
  const size_t scheme = address.find("://");
  const size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t path = address.find('/', host);
  return std::string(address.substr(0, path)) + "/";
}

std::string fill_service_addresses(std::string_view line, const ServiceAddresses& a) {
  // Lines without "{{" come back unchanged, before the encoding and root work that every other
  // line pays for.
  if (line.find("{{") == std::string_view::npos) return std::string(line);
  const std::string encoded_watch = encode_watch_address(a.watch_address);
  const std::string search_root = service_root(a.search_endpoint);
  const std::string conversion_root = service_root(a.conversion_page_base);
  const std::pair<std::string_view, const std::string*> placeholders[] = {
      {"{{BUSCA}}", &a.search_endpoint},
      {"{{PAGINACONVERSAO}}", &a.conversion_page_base},
      {"{{SITECONVERSAO}}", &a.conversion_site_base},
      {"{{ASSISTIRCODIFICADO}}", &encoded_watch},
      {"{{ASSISTIR}}", &a.watch_address},
      {"{{SERVIDORBUSCA}}", &search_root},
      {"{{SERVIDORCONVERSAO}}", &conversion_root},
      {"{{DICAS}}", &a.hints},
  };
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    bool replaced = false;
    for (const auto& [name, value] : placeholders) {
      if (line.substr(i, name.size()) == name) {
        // Replaced text is not scanned again, so a value that itself holds "{{...}}" is inserted
        // as is.
        out += *value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    // Text that matches no placeholder is copied one byte at a time, so an unknown "{{NAME}}"
    // stays in the line.
    if (!replaced) out += line[i++];
  }
  return out;
}

}  // namespace vidaria
