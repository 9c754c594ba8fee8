/*
 * Builds the HTML pages the local service returns and decodes the request values that lead to
 * them. decode_query_value turns a form-encoded value into UTF-8 text. search_page,
 * conversion_page and watch_page wrap their bodies in the shared shell from page. Headings go
 * through html_escape, while search entries go through entry_title so the script can read them by
 * position. video_id_of_watch_address takes the identifier back out of a watch address.
 */
#include "pages.h"

#include <cstdint>

#include "text/encoding.h"

namespace vidaria::pages {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The title is inserted as given, so callers that pass item text escape it first, as watch_page
// does.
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
      // Two hex digits must follow the '%': "%41" gives 'A' (4*16+1 = 65), while a trailing "%4"
      // or a "%zz" is copied as literal text.
      bytes += static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  // Browsers send UTF-8; an older client may send Windows-1252 bytes.
  return cantoria::looks_like_utf8(bytes) ? bytes : cantoria::cp1252_to_utf8(bytes);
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
  // A null item, meaning an unknown video, still gives a complete page, just without the redirect
  // link.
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
  // The pairs after the first '?' are scanned in order, and the first named v or vid wins. For
  // example, "watch?x=1&v=abc" gives "abc", and "watch?v=&x=1" gives an empty id. The value is not
  // percent-decoded.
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
