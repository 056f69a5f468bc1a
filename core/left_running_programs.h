#pragma once

#include "platform/process_tree.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <list>
#include <memory>

class QFile;
class QObject;
class QProcess;

// The programs that a runner left running after their waiting time. What they write goes
// on to the log and to their output file, as while the task waited, until they end or the
// run ends them. The run's thread has no event loop, so a thread of this object's own
// reads it, started with the first program. The log gets their output in whole lines, so
// that it never breaks into a line of the run's own; the file gets it as it comes.
class LeftRunningPrograms {
 public:
  // The output of a program, as its run left it.
  struct Output {
    bool caught = false;          // passed on at all
    std::unique_ptr<QFile> file;  // open; null when there is none
    QString path;
    bool removable = false;  // a file, not a device: one that gets no output at all is removed
    bool written = false;    // something came while the task waited
    bool failed = false;     // a write to the file failed: the file is left alone
  };

  LeftRunningPrograms();
  // Ends the programs that still run (SIGKILL), passes on their last output and returns
  // once they are let go.
  ~LeftRunningPrograms();
  LeftRunningPrograms(const LeftRunningPrograms&) = delete;
  LeftRunningPrograms& operator=(const LeftRunningPrograms&) = delete;

  // From the thread of the process object, whose signals are connected to nothing else:
  // the program goes on here. Without a thread of its own (it could not be started) the
  // program only waits here, unread, to be ended with this object.
  void adopt(std::unique_ptr<QProcess> process, std::unique_ptr<platform::ChildRegistration> registration,
             Output output);

 private:
  struct Program {
    QProcess* process = nullptr;
    std::unique_ptr<platform::ChildRegistration> registration;
    Output output;
    QByteArray unfinished[2];  // the last line of each channel, while it has no end
  };
  using Programs = std::list<Program>;

  // On the thread, as the rest below.
  void take(Program* program);
  void passOn(Program& program, int channel);
  // Its last output and its file, once its end is known; the process object stays.
  void finish(Program& program);
  void letGo(Programs::iterator program);
  void endAll();

  QThread thread_;
  QObject* context_ = nullptr;  // lives on the thread: what is asked of it runs there
  Programs programs_;
};
