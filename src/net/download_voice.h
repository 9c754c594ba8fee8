// What the user hears and types during a download: the spoken side that
// TRAZDAREDE gives the downloader (net/http.h). A click marks every 4096
// bytes (never holding the transfer back), Enter tells the progress, the
// space bar switches the clicks, Escape asks whether to stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/http.h"

namespace cantoria {

struct SpeechRuntime;

namespace net {

// What Enter tells during a download: the file's size now (resume_offset +
// written) against the announced length (0: unannounced), piece by piece.
void http_progress_report(SpeechRuntime& rt, std::string_view file, int64_t resume_offset, int64_t length,
                          int64_t written);

class SpokenDownload final : public DownloadObserver {
 public:
  SpokenDownload(SpeechRuntime& rt, bool beep) : rt_(rt), beep_(beep) {}
  void resuming() override;
  bool progress(const DownloadProgress& where) override;
  void failed(std::string_view reason) override;

 private:
  SpeechRuntime& rt_;
  bool beep_;
  int64_t clicked_at_ = 0;  // bytes written at the last click
};

}  // namespace net
}  // namespace cantoria
