// vidaria-paginas: the local service behind Vidaria-light. It serves, on
// 127.0.0.1 only, the search page, the conversion page, the media itself
// (with byte ranges, so downloads resume and players seek) and a watch page
// for browsers, from the media library folders of this machine.
//
//   vidaria-paginas [--port N] [--library DIR]... [--port-file FILE]
//                   [--online [--yt-dlp PROGRAM]]
//
// Without --library the folders are the user's videos and music folders
// (XDG) and the demo library of the working folder (~/vidaria-light/biblioteca).
// With --online, and yt-dlp installed, searches also bring videos of the
// video service, whose stream addresses yt-dlp finds when they are played.

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media_library.h"
#include "online.h"
#include "pages.h"
#include "platform/programs.h"
#include "service_addresses.h"

namespace fs = std::filesystem;
using namespace vidaria::pages;

namespace {

std::string home() {
  const char* h = std::getenv("HOME");
  return h ? h : ".";
}

// The folder an XDG user-dirs key names (XDG_VIDEOS_DIR...), from
// ~/.config/user-dirs.dirs; empty when it is not set there.
fs::path xdg_user_dir(const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path file = fs::path(config && *config ? config : home() + "/.config") / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key + "=")) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) value = home() + value.substr(5);
    return value;
  }
  return {};
}

std::vector<fs::path> default_folders() {
  std::vector<fs::path> folders;
  for (const char* key : {"XDG_VIDEOS_DIR", "XDG_MUSIC_DIR"})
    if (fs::path p = xdg_user_dir(key); !p.empty() && p != fs::path(home())) folders.push_back(p);
  for (const char* name : {"Videos", "Music", "Vídeos", "Músicas", "Música"})
    folders.push_back(fs::path(home()) / name);
  folders.push_back(fs::path(home()) / "vidaria-light" / "biblioteca");
  return folders;
}

void usage(std::FILE* out) {
  std::fputs(
      "uso: vidaria-paginas [--port N] [--library PASTA]... [--port-file ARQUIVO]\n"
      "                       [--online [--yt-dlp PROGRAMA]]\n",
      out);
}

// The media file with byte ranges (the server answers 206 to a Range).
void serve_media(const MediaItem& item, httplib::Response& res) {
  auto file = std::make_shared<std::ifstream>(item.path, std::ios::binary);
  std::error_code ec;
  const auto size = fs::file_size(item.path, ec);
  if (!*file || ec) {
    res.status = 404;
    return;
  }
  res.set_content_provider(static_cast<size_t>(size), item.mime_type,
                           [file](size_t offset, size_t length, httplib::DataSink& sink) {
                             char buffer[64 * 1024];
                             file->clear();
                             file->seekg(static_cast<std::streamoff>(offset));
                             const size_t n = std::min(length, sizeof buffer);
                             file->read(buffer, static_cast<std::streamsize>(n));
                             const auto got = file->gcount();
                             if (got <= 0) return false;
                             return sink.write(buffer, static_cast<size_t>(got));
                           });
}

}  // namespace

int main(int argc, char** argv) {
  // A client that goes mid-answer must fail that answer, not end the service.
  cantoria::platform::ignore_broken_pipe_signal();
  int port = vidaria::kDefaultServicePort;
  std::vector<fs::path> folders;
  std::string port_file;
  bool online_wanted = false;
  std::string yt_dlp = "yt-dlp";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--port") {
      const char* v = value();
      if (!v) return usage(stderr), 2;
      port = std::atoi(v);
    } else if (arg == "--library") {
      const char* v = value();
      if (!v) return usage(stderr), 2;
      folders.emplace_back(v);
    } else if (arg == "--port-file") {
      const char* v = value();
      if (!v) return usage(stderr), 2;
      port_file = v;
    } else if (arg == "--online") {
      online_wanted = true;
    } else if (arg == "--yt-dlp") {
      const char* v = value();
      if (!v) return usage(stderr), 2;
      yt_dlp = v;
    } else if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "vidaria-paginas: opção desconhecida: %s\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }
  if (folders.empty()) folders = default_folders();
  const OnlineSource online_source(yt_dlp);
  const bool online = online_wanted && online_source.available();
  if (online_wanted && !online)
    std::fprintf(stderr, "vidaria-paginas: %s não respondeu; só a biblioteca local será usada\n",
                 yt_dlp.c_str());

  // The library is read again at each search, so new files show up without
  // a restart; the lock keeps the media requests off a half-read list.
  MediaLibrary library;
  std::mutex library_lock;
  library.scan(folders);

  httplib::Server server;
  server.Get("/youtube/index.php", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string query = decode_query_value(req.get_param_value("q"));
    std::vector<MediaItem> online_items;
    if (online)
      for (OnlineVideo& v : online_source.search(query))
        online_items.push_back({v.id, std::move(v.title), {}, {}});
    std::lock_guard lock(library_lock);
    library.scan(folders);
    std::vector<const MediaItem*> results = library.search(query);
    for (const MediaItem& item : online_items) results.push_back(&item);
    res.set_content(search_page(query, results), "text/html; charset=utf-8");
  });
  server.Get("/youtube.php", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string id = video_id_of_watch_address(req.get_param_value("video"));
    std::lock_guard lock(library_lock);
    const MediaItem* item = library.find(id);
    const MediaItem online_item{id, {}, {}, {}};
    if (!item && online && valid_online_id(id)) item = &online_item;
    res.set_content(conversion_page(item), "text/html; charset=utf-8");
  });
  server.Get("/watch", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("v");
    std::lock_guard lock(library_lock);
    const MediaItem* item = library.find(id);
    if (!item && online && valid_online_id(id)) return res.set_redirect(online_watch_address(id));
    res.set_content(watch_page(item), "text/html; charset=utf-8");
  });
  server.Get("/redirect.php", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("v");
    std::unique_lock lock(library_lock);
    if (const MediaItem* item = library.find(id)) {
      serve_media(*item, res);
      return;
    }
    lock.unlock();
    if (const std::string stream = online ? online_source.stream_address(id) : std::string();
        !stream.empty()) {
      res.set_redirect(stream);
    } else {
      res.status = 404;
      res.set_content("Vídeo não encontrado.\n", "text/plain; charset=utf-8");
    }
  });

  // Port 0 asks the system for a free one (tests); the port file tells it.
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      std::fprintf(stderr, "vidaria-paginas: não consegui abrir uma porta em 127.0.0.1\n");
      return 1;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    std::fprintf(stderr, "vidaria-paginas: a porta %d de 127.0.0.1 está ocupada\n", port);
    return 1;
  }
  if (!port_file.empty()) std::ofstream(port_file) << port << "\n";
  std::fprintf(stderr, "vidaria-paginas: %zu mídias em http://127.0.0.1:%d/\n", library.items().size(), port);
  return server.listen_after_bind() ? 0 : 1;
}
