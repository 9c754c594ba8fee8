/*
 * Parses and runs MCI command strings against media players kept in the automation state's device
 * list. mci_command splits a command into words, runs it through a dispatch on the verb, clips the
 * answer and hands command and answer to the log hook. Before each command, devices opened by a
 * bare "play FILE" that have stopped are dropped. Opening turns the element into a network address
 * or an existing native file, makes a player from the media service (created on first use), and
 * pumps console events until the player is ready or 30 seconds pass. Aliases are stored
 * lower-cased and looked up the same way, so they match in any case.
 */
#include "automation/mci.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "automation/command_line.h"
#include "config/script_files.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"
#include "text/cp1252.h"
#include "text/encoding.h"

namespace cantoria {
namespace {

// How long an open may take: a network stream can be slow to answer.
constexpr auto kOpenTimeLimit = std::chrono::seconds(30);

// Only ASCII A-Z are lowered; bytes from 128 up stay as they are, so aliases differing only in
// accented letters' case stay distinct.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> tokenize(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && text::is_white(command[i])) ++i;
    if (i >= command.size()) break;
    if (command[i] == '"') {
      const size_t close = command.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? command.size() : close;
      words.emplace_back(command.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const size_t start = i;
      while (i < command.size() && !text::is_white(command[i])) ++i;
      words.emplace_back(command.substr(start, i - start));
    }
  }
  return words;
}

// At most 18 characters, so even 18 digits (below 10^18) cannot overflow int64_t. A lone "-", a
// leading "+", blanks or any other non-digit make it false and leave value untouched.
bool parse_number(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = text[0] == '-' ? -v : v;
  return true;
}

// The alias is lowered before comparing, matching how open_device stores it.
MediaDevice* find_device(AutomationState& st, std::string_view alias) {
  const std::string key = lower(alias);
  for (MediaDevice& d : st.devices)
    if (d.alias == key) return &d;
  return nullptr;
}

// Matches by address, so only the very device passed is removed.
void close_device(AutomationState& st, MediaDevice* device) {
  std::erase_if(st.devices, [&](const MediaDevice& d) { return &d == device; });
}

// Devices opened by "play FILE" alone go once they have stopped.
void close_finished(AutomationState& st) {
  // Checked at the start of every mci_command, so an auto-opened device lingers until the next
  // command after it stops.
  std::erase_if(st.devices, [](MediaDevice& d) {
    return d.close_at_end && d.player->mode() == platform::MediaMode::stopped;
  });
}

// The smallest positive id not in use: with ids 1 and 3 open, the next device gets 2; ids freed by
// close are reused.
int free_device_id(const AutomationState& st) {
  for (int id = 1;; ++id) {
    const bool used =
        std::any_of(st.devices.begin(), st.devices.end(), [&](const MediaDevice& d) { return d.id == id; });
    if (!used) return id;
  }
}

// A network address as it is; a file name through the file layer (and it
// must exist, or there is nothing to wait for).
bool media_address(ConsoleRuntime& rt, std::string_view element, std::string& address) {
  // Web addresses are only trimmed and converted to UTF-8; no check that they answer is made here.
  if (is_web_address(element)) {
    address = cp1252_to_utf8(text::trim(element));
    return true;
  }
  // A local file that does not exist fails the open at once instead of waiting out the loading
  // time limit.
  address = to_native_path(rt.config, element);
  return platform::is_file(address);
}

MediaDevice* open_device(ConsoleRuntime& rt, AutomationState& st, std::string element, std::string alias) {
  // "mpegvideo!http://..." names the device type before the element.
  if (const size_t bang = element.find('!'); bang != std::string::npos && bang > 0) {
    const std::string_view type = std::string_view(element).substr(0, bang);
    if (std::all_of(type.begin(), type.end(),
                    [](char c) { return text::is_ascii_letter(c) || text::is_digit(c); }))
      element.erase(0, bang + 1);
  }
  if (element.empty()) return nullptr;
  // Without an alias the element itself names the device, which is how "play FILE" later finds or
  // reopens it.
  if (alias.empty()) alias = element;
  // A second open under an alias already in use, in any case, fails rather than replacing the
  // device.
  if (find_device(st, alias)) return nullptr;
  std::string address;
  if (!media_address(rt, element, address)) return nullptr;
  std::string error;
  std::unique_ptr<platform::MediaPlayer> player = media_service(rt, st).create_player(error);
  if (!player) return nullptr;
  player->open(address);
  const auto give_up = std::chrono::steady_clock::now() + kOpenTimeLimit;
  // Pumps console events every 20 ms so the window stays responsive; stops early when the program
  // is quitting, and anything other than ready afterwards counts as failure.
  while (player->open_state() == platform::MediaOpenState::loading && !rt.quitting &&
         std::chrono::steady_clock::now() < give_up)
    console_wait_event(rt, 20);
  if (player->open_state() != platform::MediaOpenState::ready) return nullptr;
  MediaDevice device;
  // The id is given only after the player is ready, so failed opens consume no number.
  device.id = free_device_id(st);
  device.alias = lower(alias);
  device.player = std::move(player);
  st.devices.push_back(std::move(device));
  return &st.devices.back();
}

std::string do_open(ConsoleRuntime& rt, AutomationState& st, const std::vector<std::string>& w) {
  if (w.size() < 2) return {};
  std::string alias;
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string word = lower(w[i]);
    // "type" and "alias" each swallow the next word; the type's value is ignored. A trailing
    // "alias" with no value falls to the else branch and fails the command.
    if ((word == "alias" || word == "type") && i + 1 < w.size()) {
      if (word == "alias") alias = w[i + 1];
      ++i;
    } else if (word != "shareable" && word != "wait" && word != "notify") {
      return {};
    }
  }
  MediaDevice* device = open_device(rt, st, w[1], alias);
  return device ? std::to_string(device->id) : std::string();
}

// Waits, pumping, while the device plays (the "wait" flag).
void wait_while_playing(ConsoleRuntime& rt, MediaDevice& device) {
  while (!rt.quitting && device.player->mode() == platform::MediaMode::playing) console_wait_event(rt, 50);
}

std::string do_play(ConsoleRuntime& rt, AutomationState& st, const std::vector<std::string>& w) {
  if (w.size() < 2) return {};
  int64_t from = -1;
  bool wait = false;
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string word = lower(w[i]);
    int64_t value = 0;
    // A "from" or "to" without a non-negative number is not consumed and then fails as an unknown
    // word; the "to" value is parsed but never used.
    if ((word == "from" || word == "to") && i + 1 < w.size() && parse_number(w[i + 1], value) && value >= 0) {
      if (word == "from") from = value;
      ++i;
    } else if (word == "wait") {
      wait = true;
    } else if (word != "notify" && word != "fullscreen" && word != "repeat") {
      return {};
    }
  }
  MediaDevice* device = find_device(st, w[1]);
  bool auto_opened = false;
  // A word that is no alias is opened as an element; such a device is marked to close itself once
  // it stops.
  if (!device) {
    device = open_device(rt, st, w[1], {});
    if (!device) return {};
    auto_opened = true;
  }
  // -1, which resume also passes, stands for no starting point given.
  device->player->play(from);
  // Once set, close_at_end is never cleared by a later play of the same alias.
  device->close_at_end = device->close_at_end || auto_opened;
  if (wait) wait_while_playing(rt, *device);
  return {};
}

std::string do_status(MediaDevice& d, const std::vector<std::string>& w) {
  if (w.size() < 3) return {};
  const std::string item = lower(w[2]);
  if (item == "mode") {
    switch (d.player->mode()) {
      case platform::MediaMode::playing:
        return "playing";
      case platform::MediaMode::paused:
        return "paused";
      case platform::MediaMode::stopped:
        return "stopped";
    }
  }
  if (item == "position") return std::to_string(d.player->position_ms());
  if (item == "length") return std::to_string(d.player->length_ms());
  // Devices exist only after their open reached ready, so any found device answers true.
  if (item == "ready") return "true";
  if (item == "time" && w.size() > 3 && lower(w[3]) == "format") return "milliseconds";
  // The mean of both channels: left 1000 and right 0 answer 500.
  if (item == "volume") return std::to_string((d.left_volume + d.right_volume) / 2);
  return {};
}

std::string do_setaudio(MediaDevice& d, const std::vector<std::string>& w) {
  // setaudio A [left|right] volume to N
  size_t i = 2;
  bool left = true, right = true;
  // Choosing one channel leaves the other's stored volume as it was.
  if (i < w.size() && (lower(w[i]) == "left" || lower(w[i]) == "right")) {
    left = lower(w[i]) == "left";
    right = !left;
    ++i;
  }
  int64_t volume = 0;
  // Exactly three words must follow: "setaudio a left volume to 500" has six words with i at 3,
  // and without a channel five words with i at 2.
  if (i + 3 != w.size() || lower(w[i]) != "volume" || lower(w[i + 1]) != "to" ||
      !parse_number(w[i + 2], volume))
    return {};
  // Out-of-range values are clamped, not refused: 1500 becomes 1000 and -5 becomes 0. Both stored
  // volumes are sent each time.
  volume = std::clamp<int64_t>(volume, 0, 1000);
  if (left) d.left_volume = static_cast<int>(volume);
  if (right) d.right_volume = static_cast<int>(volume);
  d.player->set_volume(d.left_volume, d.right_volume);
  return {};
}

std::string run(ConsoleRuntime& rt, AutomationState& st, const std::vector<std::string>& w) {
  const std::string verb = lower(w[0]);
  // Open and play check their own word counts, so they come before the common check that an alias
  // is present.
  if (verb == "open") return do_open(rt, st, w);
  if (verb == "play") return do_play(rt, st, w);
  if (w.size() < 2) return {};
  if (verb == "close" && lower(w[1]) == "all") {
    st.devices.clear();
    return {};
  }
  MediaDevice* d = find_device(st, w[1]);
  if (!d) return {};
  const size_t extra = w.size() - 2;
  // Close ignores any extra words after the alias.
  if (verb == "close") {
    close_device(st, d);
  } else if (verb == "pause" && extra == 0) {
    d->player->pause();
  } else if (verb == "resume" && extra == 0) {
    d->player->play(-1);
  } else if (verb == "stop" && extra == 0) {
    d->player->stop();
  } else if (verb == "seek" && extra == 2 && lower(w[2]) == "to") {
    const std::string where = lower(w[3]);
    int64_t ms = 0;
    if (where == "start")
      ms = 0;
    else if (where == "end")
      ms = d->player->length_ms();
    else if (!parse_number(w[3], ms))
      return {};
    d->player->seek(std::max<int64_t>(ms, 0));
  } else if (verb == "status") {
    return do_status(*d, w);
  } else if (verb == "setaudio") {
    return do_setaudio(*d, w);
  } else if (verb == "window" && extra == 2 && lower(w[2]) == "handle") {
    int64_t handle = 0;
    if (!parse_number(w[3], handle)) return {};
    d->player->embed(static_cast<uintptr_t>(handle));
  } else if (verb == "set" && extra >= 2) {
    const std::string what = lower(w[2]);
    if (what == "audio" && extra == 4 && lower(w[3]) == "all") {
      // Off sends zero to the player but keeps the stored volumes, so on restores them; any word
      // but "on" counts as off.
      const bool on = lower(w[4]) == "on";
      d->player->set_volume(on ? d->left_volume : 0, on ? d->right_volume : 0);
    } else if (what != "time") {
      return {};
    }
  }
  // Unknown verbs, and known verbs with the wrong number of words, fall through to the empty
  // answer.
  return {};
}

}  // namespace

platform::MediaService& media_service(ConsoleRuntime& rt, AutomationState& st) {
  // Options are read from the platform once, on first use; later calls reuse the same service.
  if (!st.media) {
    platform::MediaOptions options;
    options.headless = std::string_view(rt.platform->name) == "headless";
    options.sound_only = !rt.platform->caps.video;
    platform::Window* window = rt.platform->window.get();
    // The service is given a way to wake the console's window; the lambda holds the window pointer
    // taken here.
    options.wake = [window] { window->wake(); };
    st.media = platform::make_media_service(options);
  }
  return *st.media;
}

std::string mci_command(ConsoleRuntime& rt, AutomationState& st, std::string_view command) {
  // Over-long commands are refused before any work, including the cleanup of finished devices and
  // the log.
  if (command.size() > kMciCommandMax) return {};
  close_finished(st);
  const std::vector<std::string> words = tokenize(command);
  if (words.empty()) return {};
  std::string answer = run(rt, st, words);
  if (answer.size() > kMciAnswerMax) answer.resize(kMciAnswerMax);
  if (st.mci_log) st.mci_log(command, answer);
  return answer;
}

// Waiting mode always uses the fixed alias "myfile".
void play_media_file(ConsoleRuntime& rt, AutomationState& st, std::string_view file, bool wait) {
  if (!wait) {
    mci_command(rt, st, "play " + std::string(file));
    return;
  }
  mci_command(rt, st, "open \"" + std::string(file) + "\" alias myfile");
  mci_command(rt, st, "play myfile");
  // The first check comes only after a 100 ms pause, and a waiting key stops the wait before the
  // mode is asked again.
  do {
    delay_pumping(rt, 100);
    if (console_key_waiting(rt)) break;
  } while (!rt.quitting && mci_command(rt, st, "status myfile mode") == "playing");
  while (!rt.quitting && console_key_waiting(rt)) console_read_key(rt);
  // Stop and close run even when the program is quitting.
  mci_command(rt, st, "stop myfile");
  mci_command(rt, st, "close myfile");
}

}  // namespace cantoria
