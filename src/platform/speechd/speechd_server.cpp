// The outside speech server on speech-dispatcher, through its client
// library in threaded mode: the library's listener thread delivers the
// begin, end and cancel events, which are only queued here and announced
// through the caller's notify; the program reads them when it pumps.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/speech_server.h"

#if defined(CANTORIA_HAVE_SPEECHD)
#include <libspeechd.h>
#include <poll.h>
#endif

namespace cantoria::platform {

#if defined(CANTORIA_HAVE_SPEECHD)
namespace {

class DispatcherConnection;

// The library's callbacks carry the client number and no pointer of ours,
// so the live connections are found through this table.
struct Registry {
  std::mutex mutex;
  std::map<size_t, DispatcherConnection*> connections;
};

Registry& registry() {
  static Registry r;
  return r;
}

class DispatcherConnection final : public SpeechServerConnection {
 public:
  DispatcherConnection(SPDConnection* connection, std::function<void()> notify)
      : connection_(connection), notify_(std::move(notify)) {}

  ~DispatcherConnection() override {
    if (registered_) {
      std::lock_guard<std::mutex> lock(registry().mutex);
      registry().connections.erase(client_id_);
    }
    spd_close(connection_);  // joins the listener thread
  }

  bool subscribe() {
    const int id = spd_get_client_id(connection_);
    if (id < 0) return false;
    client_id_ = static_cast<size_t>(id);
    {
      std::lock_guard<std::mutex> lock(registry().mutex);
      registry().connections[client_id_] = this;
      registered_ = true;
    }
    connection_->callback_begin = &DispatcherConnection::on_event;
    connection_->callback_end = &DispatcherConnection::on_event;
    connection_->callback_cancel = &DispatcherConnection::on_event;
    return spd_set_notification_on(connection_, SPD_BEGIN) == 0 &&
           spd_set_notification_on(connection_, SPD_END) == 0 &&
           spd_set_notification_on(connection_, SPD_CANCEL) == 0;
  }

  std::vector<SpeechVoiceInfo> voices() override {
    std::vector<SpeechVoiceInfo> out;
    SPDVoice** list = spd_list_synthesis_voices(connection_);
    if (!list) return out;
    for (SPDVoice** v = list; *v; ++v) {
      SpeechVoiceInfo info;
      if ((*v)->name) info.name = (*v)->name;
      if ((*v)->language) info.language = (*v)->language;
      if ((*v)->variant) info.variant = (*v)->variant;
      out.push_back(std::move(info));
    }
    free_spd_voices(list);
    return out;
  }

  bool set_voice(const std::string& name) override {
    return spd_set_synthesis_voice(connection_, name.c_str()) == 0;
  }
  bool set_rate(int rate) override { return spd_set_voice_rate(connection_, rate) == 0; }
  bool set_pitch(int pitch) override { return spd_set_voice_pitch(connection_, pitch) == 0; }

  uint64_t speak(std::string_view utf8) override {
    const std::string text(utf8);
    const int id = spd_say(connection_, SPD_MESSAGE, text.c_str());
    return id > 0 ? static_cast<uint64_t>(id) : 0;
  }

  void cancel() override { spd_cancel(connection_); }

  void take_events(std::vector<SpeechServerEvent>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
  }

  // The server closing its end of the socket is the one sign that its
  // texts will never end; the listener thread reads the socket, so only
  // its state is looked at here.
  bool alive() override {
    pollfd p{connection_->socket, POLLRDHUP, 0};
    if (poll(&p, 1, 0) < 0) return true;
    return (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) == 0;
  }

 private:
  static void on_event(size_t message, size_t client, SPDNotificationType type) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().connections.find(client);
    if (it == registry().connections.end()) return;
    SpeechEventKind kind = SpeechEventKind::End;
    if (type == SPD_EVENT_BEGIN)
      kind = SpeechEventKind::Begin;
    else if (type == SPD_EVENT_CANCEL)
      kind = SpeechEventKind::Cancelled;
    else if (type != SPD_EVENT_END)
      return;
    it->second->post(message, kind);
  }

  void post(size_t message, SpeechEventKind kind) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back({static_cast<uint64_t>(message), kind});
    }
    if (notify_) notify_();
  }

  SPDConnection* connection_;
  std::function<void()> notify_;
  size_t client_id_ = 0;
  bool registered_ = false;
  std::mutex mutex_;
  std::vector<SpeechServerEvent> events_;
};

}  // namespace

std::unique_ptr<SpeechServerConnection> open_speech_server(const SpeechServerOptions& options,
                                                           std::string& error) {
  char* why = nullptr;
  SPDConnection* c = spd_open2(options.client_name.c_str(), "main", nullptr, SPD_MODE_THREADED, nullptr,
                               /*autospawn=*/1, &why);
  if (!c) {
    error = why ? why : "speech-dispatcher is not reachable";
    free(why);
    return nullptr;
  }
  free(why);
  auto connection = std::make_unique<DispatcherConnection>(c, options.notify);
  if (!connection->subscribe()) {
    error = "speech-dispatcher refused its events";
    return nullptr;
  }
  return connection;
}

#else

std::unique_ptr<SpeechServerConnection> open_speech_server(const SpeechServerOptions&, std::string& error) {
  error = "this build has no speech-dispatcher client";
  return nullptr;
}

#endif

}  // namespace cantoria::platform
