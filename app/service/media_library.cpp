/*
 * Builds and queries the list of media files. scan walks each folder recursively and keeps regular
 * files whose extension has a MIME type. Each kept file gets a hash of its path as id and a title
 * from its file name; a repeated id is dropped. Items are then sorted by folded title, with digit
 * runs compared by value. search and the sort both use fold_for_search, which lowercases ASCII and
 * strips Latin accents, so matching and ordering ignore case and accents; find looks an id up in
 * the same list.
 */
#include "media_library.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "text/encoding.h"

#if defined(VIDARIA_HAVE_ICU)
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#endif

namespace vidaria::pages {
namespace {

struct Extension {
  const char* ext;
  const char* mime;
};
// Extensions are compared after ASCII lowercasing, so ".MP4" matches. A file with an unlisted
// extension never enters the library.
constexpr Extension kMediaExtensions[] = {
    {".mp4", "video/mp4"},        {".m4v", "video/mp4"},       {".webm", "video/webm"},
    {".mkv", "video/x-matroska"}, {".avi", "video/x-msvideo"}, {".mov", "video/quicktime"},
    {".ogv", "video/ogg"},        {".mp3", "audio/mpeg"},      {".m4a", "audio/mp4"},
    {".ogg", "audio/ogg"},        {".oga", "audio/ogg"},       {".opus", "audio/ogg"},
    {".flac", "audio/flac"},      {".wav", "audio/wav"},
};

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The base letter of an accented Latin letter (U+00C0..U+00FF), or 0.
char base_letter(uint32_t cp) {
  static const char* const kBase =
      // C0..DF
      "aaaaaaeceeeeiiiidnooooo*ouuuuyts"
      // E0..FF
      "aaaaaaeceeeeiiiidnooooo/ouuuuyty";
  // Code points outside U+00C0..U+00FF, and table slots marked '*' or '/', give 0, so
  // fold_for_search copies those bytes unchanged.
  if (cp < 0xC0 || cp > 0xFF) return 0;
  const char c = kBase[cp - 0xC0];
  return (c == '*' || c == '/') ? 0 : c;
}

// Compares runs of digits as numbers, so "parte 2" comes before "parte 10".
bool natural_less(std::string_view a, std::string_view b) {
  // For "parte 2" and "parte 10", the text matches up to the digits, and then "2" has fewer digits
  // than "10", so it comes first. Other bytes compare as unsigned, and a string that is a prefix
  // of the other comes first.
  size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
      // Leading zeros are already gone, so fewer digits means a smaller number, and equal lengths
      // compare as text in numeric order.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      if (ei - i != ej - j) return ei - i > ej - j;  // "007" before "7": both equal as numbers
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // Fewer characters left means the shorter string. Equal remainders give false, which keeps the
  // ordering strict.
  return a.size() - i < b.size() - j;
}

// Any ASCII byte other than a-z and 0-9 splits words, while bytes at or above 0x80 count as
// letters, so non-Latin UTF-8 stays inside words. The input must already be folded, since A-Z
// would act as separators.
std::vector<std::string> words_of(std::string_view folded) {
  std::vector<std::string> words;
  std::string word;
  for (char c : folded) {
    const bool letter =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    if (letter) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string media_mime_type(const std::filesystem::path& path) {
  const std::string ext = lower_ascii(path.extension().string());
  for (const Extension& e : kMediaExtensions)
    if (ext == e.ext) return e.mime;
  return {};
}

// Decodes only two-byte UTF-8 sequences. An accented Latin letter becomes its base letter, and a
// combining accent in U+0300..U+036F is dropped, so a decomposed "ção" folds just like the
// composed form.
std::string fold_for_search(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
      ++i;
      continue;
    }
    // Two-byte sequences hold the accented Latin letters and the combining
    // accents of decomposed text (dropped); longer ones are kept as they are.
    if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      const uint32_t cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      if (const char base = base_letter(cp)) {
        out += base;
        i += 2;
        continue;
      }
      if (cp >= 0x300 && cp <= 0x36F) {
        i += 2;
        continue;
      }
    }
    // Continuation bytes, lead bytes of longer sequences and a lead byte cut off at the end are
    // all copied unchanged.
    out += static_cast<char>(b);
    ++i;
  }
  return out;
}

// Text that does not look like UTF-8 is converted from Windows-1252. With ICU the result is
// composed to NFC, and any ICU failure keeps the uncomposed text.
std::string title_text(std::string_view name) {
  // Names written by older systems in an 8-bit code page: Windows-1252,
  // which holds Latin-1.
  std::string utf8 = cantoria::looks_like_utf8(name) ? std::string(name) : cantoria::cp1252_to_utf8(name);
#if defined(VIDARIA_HAVE_ICU)
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    const icu::UnicodeString composed = nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    if (U_SUCCESS(status)) {
      utf8.clear();
      composed.toUTF8String(utf8);
    }
  }
#endif
  return utf8;
}

// The id depends only on the path's bytes, so the same path always gives the same id. Each
// character is picked by the low 6 bits of the hash, least significant first.
std::string media_id(const std::filesystem::path& path) {
  // FNV-1a, 64 bits, written with a URL-safe alphabet: no quote, blank or
  // other character that a page or an address would have to escape.
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path.string()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::string id;
  for (int i = 0; i < 11; ++i) {
    id += kAlphabet[h & 63];
    h >>= 6;
  }
  return id;
}

// Clears items_ first, so each scan replaces the whole list. A missing folder is skipped, and an
// iteration error ends that folder's walk but keeps the items already found.
void MediaLibrary::scan(const std::vector<std::filesystem::path>& folders) {
  namespace fs = std::filesystem;
  items_.clear();
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string mime = media_mime_type(it->path());
      if (mime.empty()) continue;
      const std::string id = media_id(it->path());
      // The first path seen keeps the id, for example when one listed folder lies inside another.
      if (find(id)) continue;  // the same file under two folders
      items_.push_back({id, title_text(it->path().stem().string()), it->path(), std::move(mime)});
    }
  }
  // Titles are folded on every comparison, and equal folded titles fall back to path order, so the
  // result does not depend on the walk order.
  std::sort(items_.begin(), items_.end(), [](const MediaItem& a, const MediaItem& b) {
    const std::string fa = fold_for_search(a.title), fb = fold_for_search(b.title);
    if (fa != fb) return natural_less(fa, fb);
    return a.path < b.path;
  });
}

// The query passes through the same title_text and fold_for_search as the titles. Each word must
// then appear as a substring, not as a whole word, so "can" finds "Canção".
std::vector<const MediaItem*> MediaLibrary::search(std::string_view query) const {
  std::vector<const MediaItem*> found;
  const std::vector<std::string> wanted = words_of(fold_for_search(title_text(query)));
  if (wanted.empty()) return found;
  for (const MediaItem& item : items_) {
    const std::string title = fold_for_search(item.title);
    const bool all = std::all_of(wanted.begin(), wanted.end(), [&title](const std::string& w) {
      return title.find(w) != std::string::npos;
    });
    if (all) found.push_back(&item);
  }
  return found;
}

// Linear search. The returned pointer stays valid only until the next scan clears items_.
const MediaItem* MediaLibrary::find(std::string_view id) const {
  for (const MediaItem& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace vidaria::pages
