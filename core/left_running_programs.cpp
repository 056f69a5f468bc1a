#include "core/left_running_programs.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "platform/file_name_codec.h"
#include "platform/file_system.h"
#include "platform/stop_signals.h"

#include <QFile>
#include <QObject>
#include <QProcess>

#include <iterator>
#include <new>

namespace {

const char kTag[] = "ProcessHelper";

// The thread only reads and passes on; a small stack lets it start in a run under a
// memory limit.
constexpr unsigned kStackBytes = 512 * 1024;

// A line longer than this is passed on in pieces, so that a program that never ends one
// holds no more than this.
constexpr int kMaxUnfinishedBytes = 64 * 1024;

// The length of text without a last UTF-8 character that has not come whole.
int wholeCharacters(const QByteArray& text) {
  const int size = text.size();
  int tail = 0;  // continuation bytes at the end
  while (tail < 3 && tail < size && (static_cast<unsigned char>(text[size - 1 - tail]) & 0xC0) == 0x80) ++tail;
  if (tail == size) return size;
  const unsigned char lead = static_cast<unsigned char>(text[size - 1 - tail]);
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > tail + 1 ? size - tail - 1 : size;
}

void logRaw(const QByteArray& bytes) {
  // By length: Qt 5 decodes a QByteArray only up to its first NUL.
  const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
  if (!text.isEmpty()) logger::makeRawLogClient(logger::LogManager::instance()) << text;
}

}  // namespace

LeftRunningPrograms::LeftRunningPrograms() {
  thread_.setObjectName(QStringLiteral("left running"));
  thread_.setStackSize(kStackBytes);
  platform::startBlockingStopSignals([this] { thread_.start(); });
  if (!thread_.isRunning()) {
    VLOG_WARNING(kTag) << "No thread could be started to read what programs left running write: their output "
                          "waits unread until they are ended.";
    return;
  }
  context_ = new QObject;
  context_->moveToThread(&thread_);
  // Its writes to the log and the console hold their locks: a stop must cut them short.
  QMetaObject::invokeMethod(context_, [] { platform::wakeThisThreadAtStop(); }, Qt::QueuedConnection);
}

LeftRunningPrograms::~LeftRunningPrograms() {
  if (!context_) {
    endAll();
    return;
  }
  QMetaObject::invokeMethod(
      context_,
      [this] {
        endAll();
        platform::stopWakingThisThread();
        // Once the thread's loop has returned.
        context_->deleteLater();
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void LeftRunningPrograms::adopt(std::unique_ptr<QProcess> process,
                                std::unique_ptr<platform::ChildRegistration> registration, Output output) {
  auto program = std::make_unique<Program>();
  program->process = process.release();
  program->registration = std::move(registration);
  program->output = std::move(output);
  if (!context_) {
    programs_.push_back(std::move(*program));
    return;
  }
  program->process->moveToThread(&thread_);
  if (program->output.file) program->output.file->moveToThread(&thread_);
  // Taken there before the destructor's call, which comes after it.
  Program* const given = program.release();
  QMetaObject::invokeMethod(context_, [this, given] { take(given); }, Qt::QueuedConnection);
}

void LeftRunningPrograms::take(Program* given) {
  programs_.push_back(std::move(*given));
  delete given;
  const Programs::iterator it = std::prev(programs_.end());
  QProcess* const process = it->process;
  QObject::connect(process, &QProcess::readyReadStandardOutput, context_,
                   [this, it] { passOn(*it, QProcess::StandardOutput); });
  QObject::connect(process, &QProcess::readyReadStandardError, context_,
                   [this, it] { passOn(*it, QProcess::StandardError); });
  QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), context_,
                   [this, it] { letGo(it); });
  // What came, or ended it, before the signals were connected.
  passOn(*it, QProcess::StandardOutput);
  passOn(*it, QProcess::StandardError);
  if (process->state() == QProcess::NotRunning) letGo(it);
}

void LeftRunningPrograms::passOn(Program& program, int channel) {
  Output& output = program.output;
  // Not caught, the output goes elsewhere: there is nothing to read.
  if (!output.caught) return;
  // Out of memory here, a piece is lost rather than the run.
  try {
    QProcess& process = *program.process;
    const QByteArray bytes =
        channel == QProcess::StandardOutput ? process.readAllStandardOutput() : process.readAllStandardError();
    if (bytes.isEmpty()) return;
    output.written = true;
    if (output.file && !output.failed && output.file->write(bytes) != bytes.size()) {
      // The file is left alone from here; the output still goes to the log.
      output.failed = true;
      VLOG_ERROR(kTag) << "Failed to write file: '" << platform::readableName(output.path) << "': " << output.file->errorString() << ".";
    }
    QByteArray& unfinished = program.unfinished[channel];
    unfinished += bytes;
    int cut = unfinished.lastIndexOf('\n') + 1;
    if (cut == 0 && unfinished.size() >= kMaxUnfinishedBytes) cut = wholeCharacters(unfinished);
    if (cut == 0) return;
    logRaw(unfinished.left(cut));
    unfinished.remove(0, cut);
  } catch (const std::bad_alloc&) {
    program.unfinished[channel].clear();
  }
}

void LeftRunningPrograms::finish(Program& program) {
  passOn(program, QProcess::StandardOutput);
  passOn(program, QProcess::StandardError);
  Output& output = program.output;
  try {
    for (QByteArray& unfinished : program.unfinished) logRaw(unfinished);
    // Only while its path still names the file: a later run may have made one of its own.
    if (output.file && output.removable && !output.written &&
        platform::fileIdOfOpen(output.file->handle()) == fileIdOf(output.path, true)) {
      output.file.reset();
      removeFile(output.path);
    }
  } catch (const std::bad_alloc&) {
  }
  output.file.reset();
  if (program.process->state() == QProcess::NotRunning) program.registration.reset();
}

void LeftRunningPrograms::letGo(Programs::iterator program) {
  QObject::disconnect(program->process, nullptr, context_, nullptr);
  finish(*program);
  // Inside its own signal.
  program->process->deleteLater();
  programs_.erase(program);
}

void LeftRunningPrograms::endAll() {
  for (Program& program : programs_) {
    QProcess* const process = program.process;
    if (context_) QObject::disconnect(process, nullptr, context_, nullptr);
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(-1);
    }
    finish(program);
    delete process;
  }
  programs_.clear();
}
