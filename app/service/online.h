// Online search and stream addresses through yt-dlp, when the user asks for
// them (vidaria-paginas --online) and the program is installed. The local
// library stays the default: it works without a network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidaria::pages {

struct OnlineVideo {
  std::string id;  // the video service's identifier (11 characters)
  std::string title;
};

class OnlineSource {
 public:
  // program: the yt-dlp to run (found on PATH when empty).
  explicit OnlineSource(std::string program = "yt-dlp") : program_(std::move(program)) {}

  bool available() const;
  std::vector<OnlineVideo> search(std::string_view query, int max_results = 10) const;
  // The address a player can open for the video, or empty.
  std::string stream_address(std::string_view id) const;

 private:
  std::string program_;
};

// An identifier of the video service: 11 characters of [A-Za-z0-9_-].
bool valid_online_id(std::string_view id);
// The public watch page of an online video.
std::string online_watch_address(std::string_view id);

}  // namespace vidaria::pages
