// Backend constructors for the table in backends.cpp. Each fills the
// services of a Platform it can provide and returns false (with a reason)
// when it cannot start on this machine.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace cantoria::platform {

bool create_headless_platform(Platform& p, const PlatformOptions& options, std::string& error);
bool create_sdl_platform(Platform& p, const PlatformOptions& options, std::string& error);
bool create_terminal_platform(Platform& p, const PlatformOptions& options, std::string& error);

// Real sound through SDL2 audio; null with a reason when no device exists.
std::unique_ptr<AudioOut> create_sdl_audio(EventQueue& events, Window& waker, std::string& error);

// Core defaults and building blocks shared by backends.
std::unique_ptr<Clock> create_posix_clock();
std::unique_ptr<System> create_posix_system();
std::unique_ptr<Clipboard> create_memory_clipboard();
std::unique_ptr<AudioOut> create_silent_audio();  // opens nothing: "no device"
std::unique_ptr<System> create_unknown_system();  // no power information

// The capture sink of the headless backend: plays nothing, drains queued
// blocks by the clock's elapsed time and records every block.
std::unique_ptr<AudioOut> create_headless_audio(EventQueue& events, Window& waker, Clock& clock);

}  // namespace cantoria::platform
