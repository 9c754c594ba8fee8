// The pages of the local service, in the forms the application's script
// reads: a search page of <li> entries (the video identifier 27 characters
// after "<li>", then "\">" and the title up to "<"), a conversion page
// holding a "redirect.php" link in double quotes, and a watch page for
// browsers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "media_library.h"

namespace vidaria::pages {

// Decodes a query value: "+" is a blank, %XX a byte. Bytes that are not
// UTF-8 are taken as Windows-1252, so the result is always UTF-8.
std::string decode_query_value(std::string_view raw);

// Text made safe inside HTML (and inside a quoted attribute).
std::string html_escape(std::string_view text);

std::string search_page(std::string_view query, const std::vector<const MediaItem*>& results);
// The conversion page of the video whose watch address was given; an
// unknown video gives a page without the link.
std::string conversion_page(const MediaItem* item);
std::string watch_page(const MediaItem* item);

// The video identifier in a watch address ("...watch?v=ID&..."), or empty.
std::string video_id_of_watch_address(std::string_view address);

}  // namespace vidaria::pages
