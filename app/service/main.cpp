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

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"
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

  HttpServer server;
  // Generated pages are answered whole, whatever Range a client sends: only
  // media files are served in parts.
  server.get("/youtube/index.php", [&](const HttpRequest& req, HttpResponse& res) {
    const std::string query = req.param("q");
    std::vector<MediaItem> online_items;
    if (online)
      for (OnlineVideo& v : online_source.search(query))
        online_items.push_back({v.id, std::move(v.title), {}, {}});
    std::lock_guard lock(library_lock);
    library.scan(folders);
    std::vector<const MediaItem*> results = library.search(query);
    for (const MediaItem& item : online_items) results.push_back(&item);
    res.content_type = "text/html; charset=utf-8";
    res.body = search_page(query, results);
  });
  server.get("/youtube.php", [&](const HttpRequest& req, HttpResponse& res) {
    const std::string id = video_id_of_watch_address(req.param("video"));
    std::lock_guard lock(library_lock);
    const MediaItem* item = library.find(id);
    const MediaItem online_item{id, {}, {}, {}};
    if (!item && online && valid_online_id(id)) item = &online_item;
    res.content_type = "text/html; charset=utf-8";
    res.body = conversion_page(item);
  });
  server.get("/watch", [&](const HttpRequest& req, HttpResponse& res) {
    const std::string id = req.param("v");
    std::lock_guard lock(library_lock);
    const MediaItem* item = library.find(id);
    if (!item && online && valid_online_id(id)) {
      res.status = 302;
      res.location = online_watch_address(id);
      return;
    }
    res.content_type = "text/html; charset=utf-8";
    res.body = watch_page(item);
  });
  server.get("/redirect.php", [&](const HttpRequest& req, HttpResponse& res) {
    const std::string id = req.param("v");
    std::unique_lock lock(library_lock);
    if (const MediaItem* item = library.find(id)) {
      res.content_type = item->mime_type;
      res.file = item->path;
      return;
    }
    lock.unlock();
    if (const std::string stream = online ? online_source.stream_address(id) : std::string();
        !stream.empty()) {
      res.status = 302;
      res.location = stream;
    } else {
      res.status = 404;
      res.body = "Vídeo não encontrado.\n";
    }
  });

  std::signal(SIGPIPE, SIG_IGN);
  const int bound = server.bind_loopback(port);
  if (bound <= 0) {
    if (port == 0)
      std::fprintf(stderr, "vidaria-paginas: não consegui abrir uma porta em 127.0.0.1\n");
    else
      std::fprintf(stderr, "vidaria-paginas: a porta %d de 127.0.0.1 está ocupada\n", port);
    return 1;
  }
  port = bound;
  if (!port_file.empty()) {  // whole or not at all, for whoever waits for it
    const std::string partial = port_file + ".tmp";
    std::ofstream(partial) << port << "\n";
    std::rename(partial.c_str(), port_file.c_str());
  }
  std::fprintf(stderr, "vidaria-paginas: %zu mídias em http://127.0.0.1:%d/\n", library.items().size(), port);
  server.run();
  return 1;
}
