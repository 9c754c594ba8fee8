#include "pages.h"

#include <cstdint>

namespace vidaria::pages {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence at i, or 0 when the bytes there are not one.
size_t utf8_sequence(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252's characters 0x80..0x9F (0 where the code page has none).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string page(std::string_view title, std::string_view body) {
  return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head><meta charset=\"utf-8\"><title>" +
         std::string(title) + "</title></head>\n<body>\n" + std::string(body) + "</body>\n</html>\n";
}

}  // namespace

std::string decode_query_value(std::string_view raw) {
  std::string bytes;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '+') {
      bytes += ' ';
    } else if (raw[i] == '%' && i + 2 < raw.size() && hex_digit(raw[i + 1]) >= 0 &&
               hex_digit(raw[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t n = utf8_sequence(bytes, i)) {
      out.append(bytes, i, n);
      i += n;
      continue;
    }
    const auto b = static_cast<unsigned char>(bytes[i++]);
    const uint32_t cp = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
    if (cp != 0) append_utf8(out, cp);
  }
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A title as the application reads it: raw UTF-8 up to the next "<", so
// the one character that would cut it short becomes a look-alike.
static std::string entry_title(std::string_view title) {
  std::string out;
  for (char c : title) {
    if (c == '<')
      out += "‹";  // single left-pointing angle quotation mark
    else if (c == '\n' || c == '\r')
      out += ' ';  // one entry, one line
    else
      out += c;
  }
  return out;
}

std::string search_page(std::string_view query, const std::vector<const MediaItem*>& results) {
  std::string body = "<h1>Resultados para " + html_escape(query) + "</h1>\n<ul>\n";
  // Each entry on a line of its own; the identifier starts 27 characters
  // after "<li>": <li><a href="watch.php?vid=ID">TITLE</a></li>
  for (const MediaItem* item : results)
    body += "<li><a href=\"watch.php?vid=" + item->id + "\">" + entry_title(item->title) + "</a></li>\n";
  body += "</ul>\n";
  return page("Busca", body);
}

std::string conversion_page(const MediaItem* item) {
  if (!item) return page("Conversão", "<p>Vídeo não encontrado.</p>\n");
  const std::string body = "<h1>" + html_escape(item->title) +
                           "</h1>\n<p><a href=\"redirect.php?v=" + item->id + "\">Baixar</a></p>\n";
  return page("Conversão", body);
}

std::string watch_page(const MediaItem* item) {
  if (!item) return page("Vidaria", "<p>Vídeo não encontrado.</p>\n");
  const std::string body = "<h1>" + html_escape(item->title) +
                           "</h1>\n<video controls autoplay src=\"redirect.php?v=" + item->id +
                           "\"></video>\n";
  return page(html_escape(item->title), body);
}

std::string video_id_of_watch_address(std::string_view address) {
  const size_t query = address.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = address.substr(query + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (pair.starts_with("v=") || pair.starts_with("vid="))
      return std::string(pair.substr(pair.find('=') + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace vidaria::pages
