#pragma once

#include "platform/program_output.h"

#include <QByteArray>
#include <QString>

// What a program writes when its output is caught, passed on the one way both while its
// task waits and after, when the program is left running: to the log in whole lines, so
// that every entry of the log begins a line, and to its output file as it comes. One
// thread at a time uses it; it may be handed from one to another.
class CaughtOutput {
 public:
  // A line longer than this goes to the log in pieces, each ended as a line, so that a
  // program that never ends one holds no more than this.
  static constexpr int kMaxUnfinishedBytes = 64 * 1024;
  enum Channel { StandardOutput = 0, StandardError = 1 };

  CaughtOutput() = default;
  // An output file not finished goes without its output.
  ~CaughtOutput() { release(); }
  CaughtOutput(const CaughtOutput&) = delete;
  CaughtOutput& operator=(const CaughtOutput&) = delete;

  // Opens the output file, its directory made when missing. A later open of the same path
  // takes it over: this output goes on only to the log from then on. A failure is logged
  // with the reason and makes failed() hold.
  void openFile(const QString& path);

  void passOn(Channel channel, const QByteArray& bytes);
  // The lines begun so far are written, each ended: the waiting time ran out.
  void endLines();
  // The program has ended: its last lines are written, and its output file, when
  // something was written to it and no later open took it over, takes its name. A file
  // that got nothing takes none: what stood there before is gone and nothing replaces it.
  void finish();

  bool written() const { return written_; }
  // A write to the output file failed (logged): the file is left alone from then on.
  bool failed() const { return failed_; }

 private:
  void writeToFile(const QByteArray& bytes);
  void fail(const char* what, int error);
  // Whether a later open of the path took the file over.
  bool takenOver() const;
  void release();

  platform::ProgramOutputFile file_;
  QString path_;
  QString key_;  // the path as the opens of it are known
  quint64 serial_ = 0;  // of the open of path_
  QByteArray unfinished_[2];
  bool written_ = false;
  bool failed_ = false;
};
