/*
 * Gives a download its spoken side. SpokenDownload receives the downloader's callbacks and reads
 * the keys already waiting on each progress call, then answers whether to go on.
 * http_progress_report speaks the sizes. Keys are read only while the console reports some
 * pending, so progress does not wait for the user. Escape's confirmation question is the one place
 * that waits for a key.
 */
#include "net/download_voice.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "speech/front_end.h"
#include "speech/speech_runtime.h"
#include "text/literal.h"

namespace cantoria::net {
namespace {

constexpr uint8_t kEnter = 13, kEscape = 27, kSpace = 32;
// One click per this many bytes, at most.
constexpr int64_t kClickEvery = 4096;

// "General" format with three significant digits, the exponent dropped
// (the numbers told are never that small or large), the decimal comma of
// Portuguese.
std::string three_digits(double value) {
  char buffer[64];
  // 12.345 gives "12.3", and then "12,3".
  std::snprintf(buffer, sizeof buffer, "%.3G", value);
  std::string out(buffer);
  if (const size_t e = out.find('E'); e != std::string::npos) out.erase(e);
  for (char& c : out)
    if (c == '.') c = ',';
  return out;
}

// True when the user chose to stop.
bool ask_to_stop(SpeechRuntime& rt) {
  write_line_and_speak(rt, "Deseja parar o download?");
  const uint8_t key = read_key_and_say(rt);
  console_write(rt, std::string(1, static_cast<char>(key)) + "\r\n");
  // Any key other than S or s goes on, unless the runtime is quitting, which always counts as
  // stopping.
  if (key != 'S' && key != 's' && !rt.quitting) return false;
  write_line_and_speak(rt, "O download foi interrompido.");
  return true;
}

}  // namespace

void http_progress_report(SpeechRuntime& rt, std::string_view file, int64_t resume_offset, int64_t length,
                          int64_t written) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  const int64_t current = resume_offset + written;
  if (length != 0) {
    // The whole file is the part already on disk plus the announced rest. A 1 MB part with 3 MB
    // announced, before new bytes, says "25% de 4MB.". The unit sizes are truncated by integer
    // division.
    const int64_t total = length + resume_offset;
    speak(rt, "Recebidos: ");
    speak(rt, three_digits(total > 0 ? double(current) / double(total) * 100.0 : 0.0) + "% de ");
    if (total >= kGB)
      speak(rt, std::to_string(total / kGB) + "GB.");
    else if (total >= kMB)
      speak(rt, std::to_string(total / kMB) + "MB.");
    else if (total >= kKB)
      speak(rt, std::to_string(total / kKB) + "KB.");
    else
      speak(rt, std::to_string(total) + "Bytes.");
  } else {
    speak(rt, std::to_string(current) + " bytes escritos em disco.");
  }
  if (current >= kGB)
    speak(rt, three_digits(double(current) / double(kGB)) + " GigaBytes gravados.");
  else if (current >= kMB)
    speak(rt, three_digits(double(current) / double(kMB)) + " MegaBytes gravados.");
  else if (current >= kKB)
    speak(rt, three_digits(double(current) / double(kKB)) + " KBytes gravados.");
  else
    speak(rt, std::to_string(current) + " Bytes gravados.");
  speak(rt, "Arquivo: " + std::string(file));
  speak(rt, "");
}

void SpokenDownload::resuming() {
  write_line_and_speak(rt_, "Retomando download");
}

bool SpokenDownload::progress(const DownloadProgress& where) {
  // Drains every waiting key; keys other than Enter, space and Escape are dropped.
  while (rt_.console.key_count > 0 && !rt_.quitting) {
    const uint8_t key = console_read_key(rt_);
    if (key == kEnter) {
      http_progress_report(rt_, where.file, where.resume_offset, where.length, where.written);
    } else if (key == kSpace) {
      beep_ = !beep_;
    } else if (key == kEscape && ask_to_stop(rt_)) {
      return false;
    }
  }
  // Bytes written below the last click mean the count started again, so clicking restarts from
  // zero.
  if (where.written < clicked_at_) clicked_at_ = 0;  // a new answer began
  // A click comes at the first call with 4096 or more bytes since the last one, so one large piece
  // gives a single click.
  if (beep_ && where.written - clicked_at_ >= kClickEvery) {
    clicked_at_ = where.written;
    tick_sound(rt_);
  }
  // Quitting the runtime ends the download even without Escape.
  return !rt_.quitting;
}

void SpokenDownload::failed(std::string_view reason) {
  write_line_and_speak(rt_, reason);
}

}  // namespace cantoria::net
