#include "core/left_running_programs.h"

#include "core/caught_output.h"
#include "core/logger.h"
#include "platform/stop_signals.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <iterator>
#include <list>

namespace {

const char kTag[] = "ProcessHelper";

// The thread only reads and passes on; a small stack lets it start in a run under a
// memory limit.
constexpr unsigned kStackBytes = 512 * 1024;

QMutex g_sharedMutex;
std::weak_ptr<LeftRunningPrograms> g_shared;

int remainingMs(const QDeadlineTimer& deadline) {
  return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

}  // namespace

struct LeftRunningPrograms::Reader {
  struct Program {
    QProcess* process = nullptr;
    std::unique_ptr<platform::ChildRegistration> registration;
    std::unique_ptr<CaughtOutput> output;
  };
  using Programs = std::list<Program>;

  // On the thread, as the rest below.
  void take(Program* given);
  void passOn(Program& program, QProcess::ProcessChannel channel);
  // Its last output and its file, once its end is known; the process object stays.
  void finish(Program& program);
  void letGo(Programs::iterator program);
  void endAll(const QDeadlineTimer& deadline);

  QThread* thread = nullptr;
  QObject* context = nullptr;  // lives on the thread: what is asked of it runs there
  Programs programs;
};

std::shared_ptr<LeftRunningPrograms> LeftRunningPrograms::shared() {
  QMutexLocker lock(&g_sharedMutex);
  std::shared_ptr<LeftRunningPrograms> reader = g_shared.lock();
  if (!reader) {
    reader = std::make_shared<LeftRunningPrograms>();
    g_shared = reader;
  }
  return reader;
}

LeftRunningPrograms::LeftRunningPrograms() : reader_(new Reader) {
  auto thread = std::make_unique<QThread>();
  thread->setObjectName(QStringLiteral("left running"));
  thread->setStackSize(kStackBytes);
  platform::startBlockingStopSignals([&thread] { thread->start(); });
  if (!thread->isRunning()) {
    VLOG_WARNING(kTag) << "No thread could be started to read what programs left running write: their output "
                          "waits unread until they are ended.";
    return;
  }
  reader_->thread = thread.release();
  reader_->context = new QObject;
  reader_->context->moveToThread(reader_->thread);
  // Its writes to the log, the console and output files wait for room: a stop must cut
  // them short.
  QMetaObject::invokeMethod(reader_->context, [] { platform::wakeThisThreadAtStop(); }, Qt::QueuedConnection);
}

LeftRunningPrograms::~LeftRunningPrograms() {
  Reader* const reader = reader_;
  const QDeadlineTimer deadline(platform::kEndGraceMs);
  if (!reader->context) {
    reader->endAll(deadline);
    delete reader;
    return;
  }
  const auto done = std::make_shared<QSemaphore>();
  QMetaObject::invokeMethod(
      reader->context,
      [reader, done, deadline] {
        reader->endAll(deadline);
        platform::stopWakingThisThread();
        // Once the thread's loop has returned.
        reader->context->deleteLater();
        reader->thread->quit();
        done->release();
      },
      Qt::QueuedConnection);
  if (done->tryAcquire(1, remainingMs(deadline)) && reader->thread->wait(static_cast<unsigned long>(remainingMs(deadline)))) {
    delete reader->thread;
    delete reader;
  }
  // Else the thread is still under way and keeps what it uses; the run ends without it.
}

void LeftRunningPrograms::adopt(std::unique_ptr<QProcess> process,
                                std::unique_ptr<platform::ChildRegistration> registration,
                                std::unique_ptr<CaughtOutput> output) {
  auto program = std::make_unique<Reader::Program>();
  program->process = process.release();
  program->registration = std::move(registration);
  program->output = std::move(output);
  if (!reader_->context) {
    reader_->programs.push_back(std::move(*program));
    return;
  }
  program->process->moveToThread(reader_->thread);
  // Taken there before the destructor's call, which comes after it.
  Reader* const reader = reader_;
  Reader::Program* const given = program.release();
  QMetaObject::invokeMethod(reader->context, [reader, given] { reader->take(given); }, Qt::QueuedConnection);
}

void LeftRunningPrograms::Reader::take(Program* given) {
  programs.push_back(std::move(*given));
  delete given;
  const Programs::iterator it = std::prev(programs.end());
  QProcess* const process = it->process;
  QObject::connect(process, &QProcess::readyReadStandardOutput, context,
                   [this, it] { passOn(*it, QProcess::StandardOutput); });
  QObject::connect(process, &QProcess::readyReadStandardError, context,
                   [this, it] { passOn(*it, QProcess::StandardError); });
  QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), context,
                   [this, it] { letGo(it); });
  // What came, or ended it, before the signals were connected.
  passOn(*it, QProcess::StandardOutput);
  passOn(*it, QProcess::StandardError);
  if (process->state() == QProcess::NotRunning) letGo(it);
}

void LeftRunningPrograms::Reader::passOn(Program& program, QProcess::ProcessChannel channel) {
  // Not caught, the output goes elsewhere: there is nothing to read.
  if (!program.output) return;
  QProcess& process = *program.process;
  if (channel == QProcess::StandardOutput)
    program.output->passOn(CaughtOutput::StandardOutput, process.readAllStandardOutput());
  else
    program.output->passOn(CaughtOutput::StandardError, process.readAllStandardError());
}

void LeftRunningPrograms::Reader::finish(Program& program) {
  passOn(program, QProcess::StandardOutput);
  passOn(program, QProcess::StandardError);
  if (program.output) program.output->finish();
  program.output.reset();
  if (program.process->state() == QProcess::NotRunning) program.registration.reset();
}

void LeftRunningPrograms::Reader::letGo(Programs::iterator program) {
  QObject::disconnect(program->process, nullptr, context, nullptr);
  finish(*program);
  // Inside its own signal.
  program->process->deleteLater();
  programs.erase(program);
}

void LeftRunningPrograms::Reader::endAll(const QDeadlineTimer& deadline) {
  for (Program& program : programs) {
    if (context) QObject::disconnect(program.process, nullptr, context, nullptr);
    if (program.process->state() != QProcess::NotRunning) program.process->kill();
  }
  for (Program& program : programs) {
    QProcess* const process = program.process;
    if (process->state() != QProcess::NotRunning) (void)process->waitForFinished(remainingMs(deadline));
    finish(program);
    // One that does not end is given up: its object would wait for it again.
    if (process->state() == QProcess::NotRunning) delete process;
  }
  programs.clear();
}
