// The Windows backends against the real window system (run under Wine on
// Linux): the console window's class and its messages turned into events,
// the waits, the clipboard, the desktop's window list, waveOut, MIDI, the
// voices, pictures and accessibility events.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, whose types it uses
#include <mmsystem.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/jpeg.h"
#include "platform/media.h"
#include "platform/midi.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "platform/speech_server.h"
#include "platform/tls_channel.h"

namespace cantoria::platform {

namespace {

struct WindowFixture : ::testing::Test {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kWin32Backend.create(p, error)) << error;
    WindowSettings settings;
    settings.title = "Cantoria teste";
    settings.char_width = 8;
    settings.char_height = 16;
    settings.maximized = false;
    ASSERT_TRUE(p.window->create(settings));
    hwnd = reinterpret_cast<HWND>(p.window->native_handle());
    ASSERT_NE(hwnd, nullptr);
    drain();
  }

  // Pumps until no more events come, keeping them.
  std::vector<Event> drain() {
    std::vector<Event> out;
    for (int round = 0; round < 5; ++round) {
      p.window->pump(p.events);
      Event e;
      while (p.events.pop(e)) out.push_back(e);
    }
    return out;
  }

  std::vector<Event> of_type(EventType type) {
    std::vector<Event> found;
    for (const Event& e : drain())
      if (e.type == type) found.push_back(e);
    return found;
  }

  Platform p;
  HWND hwnd = nullptr;
};

TEST_F(WindowFixture, TheWindowHasTheConsoleClassAndTitle) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  EXPECT_STREQ(name, L"SnWinCrt");
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Cantoria teste");
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(WindowFixture, MessagesBecomeTheEventsTheConsoleReads) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    Event expected;
  };
  const Case cases[] = {
      {"F1", WM_KEYDOWN, VK_F1, 0, {.type = EventType::KeyDown, .vk = vk::kF1}},
      {"Alt+Left as a system key",
       WM_SYSKEYDOWN,
       VK_LEFT,
       1 << 29,
       {.type = EventType::KeyDown, .vk = vk::kLeft, .system = true}},
      {"key up", WM_KEYUP, 'A', 0, {.type = EventType::KeyUp, .vk = 'A'}},
      {"a letter", WM_CHAR, L'a', 0, {.type = EventType::Char, .ch = 'a'}},
      {"an accented letter", WM_CHAR, 0x00E7, 0, {.type = EventType::Char, .ch = 0xE7}},
      {"the euro sign", WM_CHAR, 0x20AC, 0, {.type = EventType::Char, .ch = 0x80}},
      {"Control+A", WM_CHAR, 1, 0, {.type = EventType::Char, .ch = 1}},
      {"left button",
       WM_LBUTTONDOWN,
       0,
       MAKELPARAM(20, 30),
       {.type = EventType::MouseButton, .button = 1, .x = 20, .y = 30}},
      {"right button", WM_RBUTTONDOWN, 0, 0, {.type = EventType::MouseButton, .button = 2}},
      {"middle button", WM_MBUTTONDOWN, 0, 0, {.type = EventType::MouseButton, .button = 3}},
      {"right button let go",
       WM_RBUTTONUP,
       0,
       MAKELPARAM(5, 6),
       {.type = EventType::MouseRelease, .button = 2, .x = 5, .y = 6}},
      {"a move with the right button held",
       WM_MOUSEMOVE,
       MK_RBUTTON,
       MAKELPARAM(7, 8),
       {.type = EventType::MouseMove, .x = 7, .y = 8}},
      {"wheel away", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, {.type = EventType::MouseWheel, .wheel = 120}},
      {"wheel towards",
       WM_MOUSEWHEEL,
       MAKEWPARAM(0, WORD(-120)),
       0,
       {.type = EventType::MouseWheel, .wheel = -120}},
      {"close", WM_CLOSE, 0, 0, {.type = EventType::Close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PostMessageW(hwnd, c.message, c.wparam, c.lparam));
    const std::vector<Event> got = of_type(c.expected.type);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].vk, c.expected.vk);
    EXPECT_EQ(got[0].ch, c.expected.ch);
    EXPECT_EQ(got[0].system, c.expected.system);
    EXPECT_EQ(got[0].button, c.expected.button);
    EXPECT_EQ(got[0].wheel, c.expected.wheel);
    EXPECT_EQ(got[0].x, c.expected.x);
    EXPECT_EQ(got[0].y, c.expected.y);
  }
  // Closing is the program's to do: the window stays until it is destroyed.
  EXPECT_TRUE(IsWindow(hwnd));
  // A move with no button held means nothing.
  ASSERT_TRUE(PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(9, 9)));
  EXPECT_TRUE(of_type(EventType::MouseMove).empty());
}

TEST_F(WindowFixture, TheMagnifyingGlassEnlargesTheWindowAsItWasAndGoesCleanly) {
  std::vector<uint8_t> chars(80 * 25, ' '), attrs(80 * 25, 0x0F);
  attrs[0] = 0x1F;  // the first cell (8 x 16 pixels) on blue, the rest black
  p.window->attach_grid(chars.data(), attrs.data(), 80, 25);
  drain();
  UpdateWindow(hwnd);
  auto pixel = [&](int x, int y) {
    UpdateWindow(hwnd);
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  };
  ASSERT_EQ(pixel(12, 20), RGB(0, 0, 0));
  // Twice as large around the window's corner: the blue cell covers 16 x 32.
  const MagnifyingGlass glass{.factor = 2, .x = 0, .y = 0};
  p.window->set_magnifying_glass(&glass);
  EXPECT_EQ(pixel(12, 20), RGB(0, 0, 255));
  EXPECT_EQ(pixel(20, 20), RGB(0, 0, 0));
  // Text written meanwhile waits under the glass.
  attrs[1] = 0x1F;
  p.window->invalidate(0, 1, 2);
  EXPECT_EQ(pixel(20, 20), RGB(0, 0, 0));
  p.window->set_magnifying_glass(nullptr);
  EXPECT_EQ(pixel(12, 20), RGB(0, 0, 0));
  EXPECT_EQ(pixel(10, 2), RGB(0, 0, 255));
}

TEST_F(WindowFixture, CharactersOutsideTheCodePageAndZeroWheelTurnsAreDropped) {
  PostMessageW(hwnd, WM_CHAR, 0x4E00, 0);
  PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 0);
  for (const Event& e : drain()) {
    EXPECT_NE(e.type, EventType::Char);
    EXPECT_NE(e.type, EventType::MouseWheel);
  }
}

TEST_F(WindowFixture, WaitsEndOnWakeAndOnMessagesAndHonourTheirTimeOut) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.window->wake();
  });
  p.window->wait(-1);  // would hang without the wake-up
  waker.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

  drain();
  PostMessageW(hwnd, WM_KEYDOWN, VK_F2, 0);
  start = Clock::now();
  p.window->wait(5000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(of_type(EventType::KeyDown).size(), 1u);

  start = Clock::now();
  p.window->wait(60);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
}

TEST_F(WindowFixture, DestroyedBehindTheProgramsBackTheWindowAsksToClose) {
  DestroyWindow(hwnd);
  EXPECT_EQ(of_type(EventType::Close).size(), 1u);
  EXPECT_FALSE(p.window->created());
}

TEST_F(WindowFixture, CellsArePaintedInTheirAttributesColours) {
  std::vector<uint8_t> chars(80 * 25, ' '), attrs(80 * 25, 0x0F);
  attrs[0] = 0x1F;       // white on palette 1
  attrs[80 + 2] = 0x4E;  // yellow on palette 4, row 1 column 2
  p.window->attach_grid(chars.data(), attrs.data(), 80, 25);
  drain();
  UpdateWindow(hwnd);
  HDC dc = GetDC(hwnd);
  const COLORREF first = GetPixel(dc, 2, 2);
  const COLORREF other = GetPixel(dc, 2 * 8 + 2, 16 + 2);
  const COLORREF plain = GetPixel(dc, 5 * 8 + 2, 2);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(first, RGB(0, 0, 255));
  EXPECT_EQ(other, RGB(255, 0, 0));
  EXPECT_EQ(plain, RGB(0, 0, 0));
}

TEST_F(WindowFixture, ClipboardRoundTripKeepsTextOutsideTheCodePage) {
  const std::string text = "A\xc3\xa7\xc3\xa3o \xe2\x82\xac \xe4\xb8\x80";  // UTF-8: Ação € and a CJK letter
  ASSERT_TRUE(p.clipboard->set_text(text));
  std::string back;
  ASSERT_TRUE(p.clipboard->get_text(back));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(p.clipboard->set_text(""));
  ASSERT_TRUE(p.clipboard->get_text(back));
  EXPECT_EQ(back, "");
}

TEST_F(WindowFixture, TheDesktopListsOurOwnWindowWithItsTitleAndState) {
  auto desktop = make_desktop();
  ASSERT_TRUE(desktop->has_windows());
  std::vector<DesktopWindow> windows;
  ASSERT_TRUE(desktop->list_windows(windows));
  const auto id = p.window->native_handle();
  auto it = std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow& w) { return w.id == id; });
  ASSERT_NE(it, windows.end());
  EXPECT_EQ(it->title, "Cantoria teste");
  EXPECT_TRUE(it->visible);
  EXPECT_FALSE(it->minimised);

  ASSERT_TRUE(desktop->command_window(id, WindowCommand::minimise));
  std::string title;
  EXPECT_TRUE(desktop->window_title(id, title));
  EXPECT_TRUE(IsIconic(hwnd));
  ScreenRect rect;
  int frame = -1;
  EXPECT_TRUE(desktop->window_rect(id, rect, frame));
  EXPECT_FALSE(desktop->window_title(0xDEAD0, title));  // not a window
}

// Also run in optimised builds: reading the element once crashed there.
TEST_F(WindowFixture, TheElementAtAPointOfOurWindowIsItsClientArea) {
  auto service = make_accessibility_service();
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT middle{client.right / 2, client.bottom / 2};
  ClientToScreen(hwnd, &middle);
  auto element = service->object_at(middle.x, middle.y);
  ASSERT_TRUE(element);
  AccessibleInfo info;
  ASSERT_TRUE(element->read(info));
  ASSERT_TRUE(info.has_role);
  EXPECT_EQ(info.role, kRoleClient);
  ASSERT_TRUE(info.has_area);
  EXPECT_LE(info.left, middle.x);
  EXPECT_GT(info.left + info.width, middle.x);
  EXPECT_TRUE(service->listen(true));
  EXPECT_TRUE(service->listen(false));
}

bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The hook goes in and out, one per program, and once out it hears
// nothing more.
TEST_F(WindowFixture, TheAccessibilityHookGoesInAndOutOncePerProgram) {
  auto service = make_accessibility_service();
  auto second = make_accessibility_service();
  ASSERT_TRUE(service->listen(true));
  EXPECT_TRUE(service->listen(true));  // already listening
  EXPECT_FALSE(second->listen(true));  // the hook's callback has room for one
  EXPECT_TRUE(service->listen(false));
  EXPECT_TRUE(service->listen(false));  // already out
  std::vector<AccessibilityEvent> events;
  service->take_events(events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(second->listen(true));  // free again
  second.reset();                     // going away takes its hook out
  EXPECT_TRUE(service->listen(true));
  EXPECT_TRUE(service->listen(false));
}

// Another program's window coming to the front is heard (our own windows
// are left out of the hook).
TEST_F(WindowFixture, TheAccessibilityHookHearsAnotherProgramComeToTheFront) {
  // Wine 8 delivers no event of one program to another's hook.
  if (running_under_wine()) GTEST_SKIP() << "Wine passes no event between programs";
  auto service = make_accessibility_service();
  ASSERT_TRUE(service->listen(true));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  wchar_t command[] = L"notepad.exe";
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    GTEST_SKIP() << "no notepad.exe to bring to the front";
  WaitForInputIdle(process.hProcess, 5000);
  std::vector<AccessibilityEvent> events;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < until) {
    p.window->wait(50);
    drain();
    events.clear();
    service->take_events(events);
    heard = std::any_of(events.begin(), events.end(),
                        [](const AccessibilityEvent& e) { return e.event == kForegroundChanged; });
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(heard);
  EXPECT_TRUE(service->listen(false));
}

TEST(Mci, AFileThatCannotOpenFailsAndTheIdlePlayerAnswersCalmly) {
  std::string error;
  auto service = kMciMediaDriver.create(MediaOptions{}, error);
  ASSERT_TRUE(service);
  auto player = service->create_player(error);
  ASSERT_TRUE(player);
  for (const char* address : {"C:\\nada\\faltando.mp3", "com \"aspas\".mp3", ""}) {
    SCOPED_TRACE(address);
    player->open(address);
    EXPECT_EQ(player->open_state(), MediaOpenState::failed);
    player->play(0);
    EXPECT_EQ(player->mode(), MediaMode::stopped);
    EXPECT_EQ(player->position_ms(), 0);
    EXPECT_EQ(player->length_ms(), 0);
  }
}

// The system's TLS starts its handshake over our socket (the first record
// the peer reads is a handshake record) and, when the peer is no TLS server
// (it answers in plain text, or hangs up), the connection fails instead of
// waiting for ever.
TEST(Schannel, APeerThatIsNoTlsServerFailsTheHandshakeWithoutHanging) {
  ASSERT_TRUE(sockets_start());
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers in plain text" : "hangs up");
    const Socket listening = socket_listen(0);
    ASSERT_NE(listening, kNoSocket);
    const Socket client = socket_connect_begin(socket_resolve("127.0.0.1"),
                                               static_cast<uint16_t>(socket_local_port(listening)));
    ASSERT_NE(client, kNoSocket);
    ASSERT_EQ(socket_wait(client, SocketWait::Writable, 5000), 1);
    ASSERT_EQ(socket_connect_error(client), 0);
    Socket server = kNoSocket;
    for (int i = 0; i < 100 && server == kNoSocket; ++i) {
      socket_wait(listening, SocketWait::Readable, 50);
      server = socket_accept(listening);
    }
    ASSERT_NE(server, kNoSocket);

    auto tls = make_tls_channel("");
    tls->inicializassl();
    tls->criacontextossl();
    tls->criasocketssl("localhost");
    tls->conectassl(client);
    std::vector<uint8_t> heard;
    bool replied = false;
    int result = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      result = tls->tentaconectar();
      const int error = tls->obtemerrossl();
      if (result > 0 || (error != kTlsWantRead && error != kTlsWantWrite)) break;
      uint8_t buffer[4096];
      if (socket_wait(server, SocketWait::Readable, 20) == 1) {
        const long n = socket_receive(server, buffer, sizeof buffer);
        if (n > 0) heard.insert(heard.end(), buffer, buffer + n);
      }
      if (!heard.empty() && !replied) {
        replied = true;
        if (answers) {
          const char reply[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
          socket_send(server, reply, sizeof reply - 1);
        }
        socket_close(server);
        server = kNoSocket;
      }
    }
    EXPECT_LE(result, 0);
    EXPECT_NE(tls->obtemerrossl(), kTlsWantRead);
    EXPECT_NE(tls->obtemerrossl(), kTlsWantWrite);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], 0x16);  // a handshake record
    EXPECT_EQ(heard[1], 0x03);  // of TLS
    tls.reset();
    if (server != kNoSocket) socket_close(server);
    socket_close(client);
    socket_close(listening);
  }
}

// One second of 8-bit silence as a WAV file in the temporary folder.
std::string write_second_of_silence() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring wide = std::wstring(folder) + L"cantoria_mci_test.wav";
  const uint32_t rate = 11025, data = rate;
  std::vector<uint8_t> file;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
  tag("RIFF");
  put(36 + data, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(rate, 4);
  put(1, 2);
  put(8, 2);
  tag("data");
  put(data, 4);
  file.insert(file.end(), data, 128);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr);
  CloseHandle(h);
  char narrow[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

TEST(Mci, ASoundFileOpensWithItsLengthAndPlaysToItsEnd) {
  if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no waveOut device here";
  std::string error;
  auto player = kMciMediaDriver.create(MediaOptions{}, error)->create_player(error);
  player->open(write_second_of_silence());
  ASSERT_EQ(player->open_state(), MediaOpenState::ready);
  EXPECT_NEAR(double(player->length_ms()), 1000.0, 50.0);
  player->seek(500);
  EXPECT_NEAR(double(player->position_ms()), 500.0, 50.0);
  EXPECT_NE(player->mode(), MediaMode::playing);
  player->play(-1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool played = false;
  while (std::chrono::steady_clock::now() < until) {
    const MediaMode mode = player->mode();
    if (mode == MediaMode::playing) played = true;
    if (mode != MediaMode::playing && played) break;
    Sleep(20);
  }
  EXPECT_TRUE(played);
}

TEST(Sapi, AVoiceThatStartsSpeaksAndReportsTheEndOfItsText) {
  SpeechServerOptions options;
  std::string error;
  auto voice = open_speech_server(options, error);
  if (!voice) GTEST_SKIP() << "no voice of the Speech API here: " << error;
  const auto voices = voice->voices();
  if (voices.empty()) GTEST_SKIP() << "the Speech API lists no voice";
  EXPECT_TRUE(voice->set_voice(voices[0].name));
  const uint64_t id = voice->speak("teste");
  ASSERT_NE(id, 0u);
  std::vector<SpeechServerEvent> events;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < until) {
    events.clear();
    voice->take_events(events);
    for (const auto& e : events) ended |= e.message == id && e.kind == SpeechEventKind::End;
    Sleep(20);
  }
  EXPECT_TRUE(ended);
}

// The oldest Speech API is rarely installed (never under Wine): its start
// fails with its reason, more than once, and leaves the thread's COM as it
// found it and the current folder where it was.
TEST(Sapi4, WithoutTheVoiceTextObjectTheStartFailsCleanly) {
  SpeechServerOptions options;
  options.type = 4;
  wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);
  for (int round = 0; round < 2; ++round) {
    std::string error;
    auto voice = open_speech_server(options, error);
    if (voice) {
      ASSERT_EQ(round, 0);
      EXPECT_EQ(voice->voices().size(), 1u);
      GTEST_SKIP() << "the Speech API 4 is installed here";
    }
    EXPECT_EQ(error, "no voice-text object of the Speech API 4");
  }
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(before, after);
  // A thread the adapter left in its apartment could not enter another kind.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(com, S_OK);
  if (SUCCEEDED(com)) CoUninitialize();
}

// Whether or not the system has a MIDI device, opening it answers at once:
// a working output, or none with its reason; a file it cannot write.
TEST(Midi, OpeningTheMapperSucceedsOrFailsCleanly) {
  for (int round = 0; round < 2; ++round) {
    std::string error;
    auto out = kWinMidiDriver.open(MidiOptions{}, error);
    if (out) {
      EXPECT_EQ(out->send(0x0040B0), kMidiOk);  // a controller change
    } else {
      EXPECT_EQ(error, "no MIDI output device");
    }
  }
  MidiOptions to_file;
  to_file.render_file = "musica.wav";
  std::string error;
  EXPECT_FALSE(kWinMidiDriver.open(to_file, error));
  EXPECT_EQ(error, "the MIDI mapper cannot write to a file");
}

// The system's decoder reads a small picture (red left half, blue right
// half: the channels come out in RGB order) from a file and from memory,
// and refuses what is not a whole JPEG file.
TEST(Jpeg, TheSystemDecoderReadsAPictureAndRefusesTheRest) {
  const std::string path = CANTORIA_SOURCE_DIR "/tests/unit/platform/win32_fixtures/red_blue_16x8.jpg";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 100u);
  auto close_to = [](const RgbImage& image, int x, int y, int r, int g, int b) {
    const uint8_t* px = &image.rgb[size_t(y * image.width + x) * 3];
    return std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
  };
  for (bool from_file : {true, false}) {
    SCOPED_TRACE(from_file ? "file" : "memory");
    RgbImage image;
    std::string error;
    ASSERT_TRUE(from_file ? decode_jpeg_file(path, image, error) : decode_jpeg(file, image, error)) << error;
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    ASSERT_EQ(image.rgb.size(), 16u * 8 * 3);
    EXPECT_TRUE(close_to(image, 1, 4, 255, 0, 0));
    EXPECT_TRUE(close_to(image, 14, 4, 0, 0, 255));
  }
  const std::vector<uint8_t> cut(file.begin(), file.begin() + 40);
  const std::string text = "not a picture at all";
  const std::vector<uint8_t> words(text.begin(), text.end());
  for (const auto& data : {cut, words, std::vector<uint8_t>{}}) {
    RgbImage image;
    std::string error;
    EXPECT_FALSE(decode_jpeg(data, image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.rgb.empty());
  }
  RgbImage image;
  std::string error;
  EXPECT_FALSE(
      decode_jpeg_file(CANTORIA_SOURCE_DIR "/tests/unit/platform/win32_fixtures/nenhum.jpg", image, error));
}

TEST(Midi, TheMapperTakesShortMessagesWhenThereIsADevice) {
  std::string error;
  auto out = kWinMidiDriver.open(MidiOptions{}, error);
  if (!out) GTEST_SKIP() << error;
  EXPECT_EQ(out->send(0x00643C90), kMidiOk);  // note on, channel 1
  EXPECT_EQ(out->send(0x00003C90), kMidiOk);
  EXPECT_EQ(out->send(0x3C), kMidiOk);  // a lone data byte is no fault
}

TEST(WaveOut, BlocksComeBackAsDoneThroughTheWindowsWait) {
  if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no waveOut device here";
  Platform p;
  std::string error;
  ASSERT_TRUE(kWin32Backend.create(p, error)) << error;
  auto audio = kWaveOutAudioDriver.create(p.events, *p.window, error);
  ASSERT_TRUE(audio) << error;
  auto stream = audio->open({11025, 8, 1}, "");
  if (!stream) GTEST_SKIP() << "the device takes no 8-bit mono";
  std::vector<uint8_t> silence(11025 / 20, 128);
  ASSERT_TRUE(stream->write(silence.data(), uint32_t(silence.size()), 7));
  ASSERT_TRUE(stream->write(silence.data(), uint32_t(silence.size()), 8));
  std::vector<uint32_t> done;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.size() < 2 && std::chrono::steady_clock::now() < until) {
    p.window->wait(200);
    p.window->pump(p.events);
    Event e;
    while (p.events.pop(e))
      if (e.type == EventType::AudioBlockDone) done.push_back(e.tag);
  }
  EXPECT_EQ(done, (std::vector<uint32_t>{7, 8}));

  // Reset hands back what was still queued; closing drops the rest quietly.
  std::vector<uint8_t> long_block(11025 * 5, 128);
  ASSERT_TRUE(stream->write(long_block.data(), uint32_t(long_block.size()), 9));
  stream->reset();
  done.clear();
  const auto reset_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (done.empty() && std::chrono::steady_clock::now() < reset_until) {
    p.window->wait(100);
    p.window->pump(p.events);
    Event e;
    while (p.events.pop(e))
      if (e.type == EventType::AudioBlockDone) done.push_back(e.tag);
  }
  EXPECT_EQ(done, (std::vector<uint32_t>{9}));
  ASSERT_TRUE(stream->write(long_block.data(), uint32_t(long_block.size()), 10));
  stream.reset();
  p.window->pump(p.events);  // a late done message of the closed device is ignored
}

}  // namespace
}  // namespace cantoria::platform
#endif
