// Our own interpreter of MCI command strings, the media-control language
// scripts speak: devices opened under an alias, played, paused, sought,
// asked their state, closed. Each device is a player of the media service.
#pragma once

#include <string>
#include <string_view>

#include "automation/automation_state.h"

namespace cantoria {

struct ConsoleRuntime;

// Longest command text and answer, as a fixed 1024-byte buffer holds them.
inline constexpr size_t kMciCommandMax = 1024;
inline constexpr size_t kMciAnswerMax = 1023;

// Runs one command and returns its answer: the device number for open,
// the value asked for by status, the empty text for everything else and
// for every error (an unknown alias, a file that cannot be opened, a word
// we do not know). Commands:
//   open ELEMENT [type T] [alias A] [shareable|wait|notify]  (ELEMENT may be
//        "T!address"); play A [from MS] [to MS] [wait|notify]; pause A;
//   resume A; stop A; seek A to MS|start|end;
//   status A mode|position|length|ready|time format;
//   setaudio A [left|right] volume to N (0-1000); window A handle H;
//   set A time format milliseconds|ms, set A audio all on|off;
//   close A|all. "play FILE" of a file that is no alias opens it, plays
//   it and closes it when it stops.
std::string mci_command(ConsoleRuntime& rt, AutomationState& st, std::string_view command);

// Plays a file: without waiting, "play FILE"; waiting, through the alias
// "myfile", checked every 100 ms until it stops or a key comes (keys that
// came are thrown away), then stopped and closed.
void play_media_file(ConsoleRuntime& rt, AutomationState& st, std::string_view file, bool wait);

// The media service for this runtime, made on first use.
platform::MediaService& media_service(ConsoleRuntime& rt, AutomationState& st);

}  // namespace cantoria
