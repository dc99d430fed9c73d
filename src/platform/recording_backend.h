#pragma once
// A backend that passes everything through to another one and writes the input the program was
// given as a script of the headless runner: the settings (screen modes, mouse, command line,
// time of day at the start), then each pointer move, button press and release and key at the
// time the program could first see it. Replayed by quorvinta-headless, the script plays the
// same game, so a player can send a session along with a bug report.
//
// What is written is the mouse as the program samples it, after the inner backend's own rules
// (a held-back tap, the shortest click), not the raw events of the window system: the replay
// then needs none of those rules.

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/backend.h"

namespace qv {

class RecordingBackend : public Backend {
 public:
  // `title` goes into the script's first comment line.
  RecordingBackend(Backend& inner, std::ostream& out, const std::string& title);
  // Writes the wait up to the end of the session, so that the replay runs as long, unless
  // Finish() has.
  ~RecordingBackend() override;
  // Writes that wait at the end of the session and returns 0 when the whole script reached `out`,
  // else the errno of the first write that failed (EIO when the stream gave none). The session
  // goes on after a failed write; only the script is lost.
  int Finish();
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  bool DisplayOffers(int mode) override { return inner_.DisplayOffers(mode); }
  bool MousePresent() override { return inner_.MousePresent(); }
  std::string CommandLine() override { return inner_.CommandLine(); }
  std::int64_t NowMs() override { return inner_.NowMs(); }
  bool ClockRunsWhileComputing() override { return inner_.ClockRunsWhileComputing(); }
  double SecondsSinceMidnight() override { return inner_.SecondsSinceMidnight(); }

  void Poll(std::int64_t deadline_ms) override;
  void WaitUntil(std::int64_t deadline_ms) override;
  bool QuitRequested() override { return inner_.QuitRequested(); }

  PointerState& Pointer() override { return inner_.Pointer(); }
  void PointerPositionRead() override;
  void WarpPointer(int x, int y) override;
  int PeekKey() override { return inner_.PeekKey(); }
  int TakeKey() override;

  void Present(const Frame& frame) override { inner_.Present(frame); }
  void Beep() override { inner_.Beep(); }
  void TextLine(const std::string& line) override { inner_.TextLine(line); }

  // A key as the script's `key` command names it; empty for one the script cannot give.
  static std::string KeyName(int key);

 private:
  // Takes note of the press counts before the inner backend takes in input ...
  void Before();
  // ... and writes what changed in the mouse since it last looked.
  void After();
  void Write(const std::string& command);
  void WriteButton(bool left, int presses, bool down);
  // Hands what was written to the stream's file, taking note of the first failure.
  void Flush();
  void WriteEnd();

  Backend& inner_;
  std::ostream& out_;
  std::int64_t written_ms_ = 0;  // the time the last command took effect
  // The mouse as the replay has it so far.
  int x_ = 0;
  int y_ = 0;
  bool left_down_ = false;
  bool right_down_ = false;
  int left_presses_before_ = 0;
  int right_presses_before_ = 0;
  bool finished_ = false;
  int write_error_ = 0;
};

}  // namespace qv
