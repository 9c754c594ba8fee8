/* A stand-in for MBROLA's Windows library with its published functions:
   each phone line written yields 160 samples whose value is the line's
   number in the utterance, so a test can tell what reached it and in what
   order. "fail" as the voice path makes init fail. */
#include <string.h>

#if defined(__i386__)
/* On 32-bit x86 the exports use stdcall, the calling convention of Windows libraries; elsewhere
   the default convention applies. */
#define CALL __attribute__((stdcall))
#else
#define CALL
#endif
#define EXPORT __declspec(dllexport)

/* Counters shared by all the functions: lines grows with each newline written and delivered counts
   samples handed out; flushed and no_error are only stored. */
static int lines, delivered, flushed, initialised, no_error;

EXPORT int CALL init_MBR(char* path) {
  /* Compares the last four characters, or the whole path when it is shorter: "voice_fail" ends in
     "fail" and fails, while "test_voice" does not. */
  if (!path || strcmp(path + (strlen(path) >= 4 ? strlen(path) - 4 : 0), "fail") == 0) return -1;
  initialised = 1;
  lines = delivered = flushed = 0;
  return 0;
}
EXPORT int CALL init_rename_MBR(char* path, char* a, char* b) { (void)a, (void)b; return init_MBR(path); }
/* Each newline counts as one phone line, and the text itself is not parsed. Before init, or after
   close, it returns -1. */
EXPORT int CALL write_MBR(char* text) {
  if (!initialised) return -1;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++lines;
  return (int)strlen(text);
}
EXPORT int CALL flush_MBR(void) { flushed = 1; return 0; }
EXPORT int CALL read_MBR(short* buffer, int wanted) {
  int n = 0;
  /* Sample k of the utterance has the value k / 160 + 1, so samples 0-159 are 1 and 160-319 are 2.
     Once lines × 160 samples are delivered it returns 0, which ends a caller's read loop. */
  while (n < wanted && delivered < lines * 160) {
    buffer[n++] = (short)(delivered / 160 + 1);
    ++delivered;
  }
  return n;
}
EXPORT int CALL readtype_MBR(void* buffer, int wanted, int type) { return type == 0 ? read_MBR((short*)buffer, wanted) : -1; }
EXPORT void CALL close_MBR(void) { initialised = 0; }
/* Clears the counters but keeps initialised, so writing keeps working after a reset. */
EXPORT int CALL reset_MBR(void) { lines = delivered = flushed = 0; return 0; }
EXPORT int CALL lastError_MBR(void) { return 0; }
EXPORT int CALL lastErrorStr_MBR(char* buffer, int size) { if (size > 0) buffer[0] = 0; return 0; }
EXPORT void CALL setNoError_MBR(int value) { no_error = value; }
EXPORT int CALL getNoError_MBR(void) { return no_error; }
EXPORT void CALL setFreq_MBR(int f) { (void)f; }
EXPORT int CALL getFreq_MBR(void) { return 16000; }
EXPORT void CALL setVolumeRatio_MBR(float v) { (void)v; }
EXPORT float CALL getVolumeRatio_MBR(void) { return 1.0f; }
EXPORT void CALL getVersion_MBR(char* buffer, int size) { if (size > 0) buffer[0] = 0; }
EXPORT int CALL getDatabaseInfo_MBR(char* buffer, int size, int index) { (void)index; if (size > 0) buffer[0] = 0; return 0; }
EXPORT int CALL setParser_MBR(void* parser) { (void)parser; return 0; }
EXPORT void* CALL init_Phone(char* name, float length) { (void)name, (void)length; return 0; }
EXPORT void CALL reset_Phone(void* phone) { (void)phone; }
EXPORT void CALL close_Phone(void* phone) { (void)phone; }
EXPORT void CALL appendf0_Phone(void* phone, float position, float hz) { (void)phone, (void)position, (void)hz; }
