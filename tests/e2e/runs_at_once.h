#pragma once

// Runs of the real program that work at the same time: the first task of each job waits
// at a gate (a file whose lock the test holds), and the test opens the gate once every
// run waits there, so that what the runs do next overlaps.

#include "platform/file_lock.h"
#include "varkel_run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace runs_at_once {

// The task that waits at the gate, for the start of a job's tasks.
inline QString gateTask(const QString& gate) {
  return "<exec exe='flock' show='no'><arg value='-s'/><arg value='" + gate + "'/><arg value='true'/></exec>\n";
}

// How many processes wait for a lock of the file now.
inline int waitersOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(st.st_ino)) + ' ';
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return 0;
  int count = 0;
  for (const QByteArray& line : locks.readAll().split('\n'))
    if (line.contains("-> ") && line.contains(inode)) ++count;
  return count;
}

// Starts every run on its "job.xml", opens the gate once all of them wait there (or
// when one has ended before), and gives their results in order.
inline std::vector<RunResult> runTogether(const std::vector<std::unique_ptr<VarkelRun>>& runs, const QString& gate) {
  QFile held(gate);
  if (!held.open(QIODevice::ReadWrite) || platform::tryWriterTurn(held.handle()) != 0)
    ADD_FAILURE() << "cannot hold the gate " << gate.toStdString();
  std::vector<std::unique_ptr<QProcess>> processes;
  for (const auto& run : runs) {
    processes.push_back(std::make_unique<QProcess>());
    run->start(*processes.back(), {"-job", "job.xml"});
  }
  const auto anyEnded = [&processes] {
    for (const auto& p : processes)
      if (p->state() == QProcess::NotRunning) return true;
    return false;
  };
  QElapsedTimer timer;
  timer.start();
  // Nothing tells of a wait: looked at again every 10 ms.
  while (waitersOf(gate) < static_cast<int>(runs.size()) && !anyEnded() && !timer.hasExpired(kRunTimeoutMs))
    QThread::msleep(10);
  held.close();
  std::vector<RunResult> results;
  for (std::size_t i = 0; i < runs.size(); ++i) results.push_back(runs[i]->finish(*processes[i]));
  return results;
}

}  // namespace runs_at_once
