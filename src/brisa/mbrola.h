// The MBROLA binding: the calls the synthesiser makes, backed by MBROLA's
// own library where one is installed (mbrola.dll on Windows), else by the
// `mbrola` program driven through pipes.
//
// One child runs per utterance: write_MBR starts it when needed and feeds it
// phone lines, read_MBR takes what it has written so far, flush_MBR closes
// its input so that reading then runs to the exact end of that utterance's
// audio, and reset_MBR ends it, dropping whatever it had not delivered. A
// child that crashes costs that utterance only; the next write starts a new
// one. A fresh child is kept ready so an utterance does not wait for the
// program to start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/programs.h"

namespace cantoria::mbrola {

enum ErrorCode : int {
  kOk = 0,
  kNotInitialised = 1,
  kProgramMissing = 2,
  kDatabaseMissing = 3,
  kChildFailed = 4,  // the program reported an error or died
  kChildHung = 5,    // no answer in time: the child was ended
};

// Its input takes phone lines, its output gives raw 16-bit samples, its
// errors stream carries its messages.
struct Child {
  platform::ChildProcess process;
  bool used = false;     // a line was written to it
  bool flushed = false;  // its input is closed
};

// MBROLA's library and its functions, when it was found (mbrola.cpp).
struct Library;

struct State {
  // Set by init_MBR when MBROLA's library is installed: every call goes to
  // it and the program below is not used.
  std::shared_ptr<Library> library;
  std::string program = "mbrola";  // found through PATH unless it holds a "/"
  std::string database;            // file path given to init_MBR
  bool initialised = false;
  bool no_error = false;  // setNoError_MBR: missing diphones become silence
  float volume_ratio = 1.0f;
  int frequency = 16000;
  Child child;
  std::vector<uint8_t> pending;  // audio read from the child, not yet delivered
  std::string messages;          // what the child wrote to its error stream
  int last_error = kOk;
  std::string last_error_text;
  int timeout_ms = 10000;  // a child silent this long is taken as hung
};

// A phone built up with the *_Phone calls; its text is one MBROLA line.
struct Phone {
  std::string name;
  float length_ms = 0;
  std::vector<std::pair<float, float>> targets;  // position %, Hz
};

int init_MBR(State& s, const char* database_path);
int init_rename_MBR(State& s, const char* database_path, const char* rename, const char* clone);
// Sends one line (or several, separated by newlines) of phoneme input.
int write_MBR(State& s, const char* lines);
// Closes the utterance: everything written is synthesised to the end.
int flush_MBR(State& s);
// Copies up to `wanted` samples into buffer; 0 when nothing is ready (or,
// after flush_MBR, when the utterance has ended). Negative on error.
int read_MBR(State& s, int16_t* buffer, int wanted);
// Sample type 0 (linear 16-bit) is the only one offered.
int readtype_MBR(State& s, void* buffer, int wanted, int type);
void close_MBR(State& s);
// Ends the current utterance and drops every sample not yet read.
int reset_MBR(State& s);
int lastError_MBR(State& s);
void lastErrorStr_MBR(State& s, char* buffer, int size);
void setNoError_MBR(State& s, int no_error);
int getNoError_MBR(const State& s);
void setFreq_MBR(State& s, int frequency);
int getFreq_MBR(const State& s);
void setVolumeRatio_MBR(State& s, float ratio);
float getVolumeRatio_MBR(const State& s);
void getVersion_MBR(const State& s, char* buffer, int size);
int getDatabaseInfo_MBR(const State& s, char* buffer, int size, int index);
// The program reads MBROLA's own line format only; other parsers are refused.
int setParser_MBR(State& s, void* parser);
Phone init_Phone(const char* name, float length_ms);
void reset_Phone(Phone& phone);
void close_Phone(Phone& phone);
void appendf0_Phone(Phone& phone, float position, float hz);
// The phone as one line of phoneme input.
std::string phone_line(const Phone& phone);

}  // namespace cantoria::mbrola
