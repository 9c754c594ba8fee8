// The media the page service offers: every video or audio file under the
// library folders, titled by its file name, found by words without regard to
// case or accents.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vidaria::pages {

struct MediaItem {
  std::string id;     // 11 characters of [A-Za-z0-9_-], stable for a path
  std::string title;  // UTF-8, from the file name without its extension
  std::filesystem::path path;
  std::string mime_type;
};

class MediaLibrary {
 public:
  // Walks the folders (missing ones are skipped); items are sorted by title,
  // numbers in titles by their value ("parte 2" before "parte 10").
  void scan(const std::vector<std::filesystem::path>& folders);
  const std::vector<MediaItem>& items() const { return items_; }

  // Items whose title holds every word of the query (UTF-8), compared
  // without case or accents. An empty query finds nothing.
  std::vector<const MediaItem*> search(std::string_view query) const;
  const MediaItem* find(std::string_view id) const;

 private:
  std::vector<MediaItem> items_;
};

// The MIME type of a media file by its extension; empty for other files.
std::string media_mime_type(const std::filesystem::path& path);
// A file name as a title: UTF-8 in composed form (NFC), a name in an 8-bit
// code page decoded as Windows-1252.
std::string title_text(std::string_view name);
// Lower case without accents, for matching ("Canção" -> "cancao"), also
// when the accents come as combining marks.
std::string fold_for_search(std::string_view utf8);
// The stable identifier of a path.
std::string media_id(const std::filesystem::path& path);

}  // namespace vidaria::pages
