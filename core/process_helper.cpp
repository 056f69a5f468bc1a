#include "core/process_helper.h"

#include "core/caught_output.h"
#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/left_running_programs.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "platform/stop_signals.h"
#include "platform/whole_file.h"

#include <QThread>

namespace {
const char kTag[] = "ProcessHelper";
}

ProcessHelper::ProcessHelper(QObject* parent) : QObject(parent) {
  QMutexLocker lock(&processMutex_);
  process_ = makeProcess();
}

std::unique_ptr<QProcess> ProcessHelper::makeProcess() {
  auto process = std::make_unique<QProcess>();
  QProcess* p = process.get();
  connect(p, &QProcess::errorOccurred, this, &ProcessHelper::onProcessErrorOccurred);
  connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &ProcessHelper::onProcessFinished);
  connect(p, &QProcess::readyReadStandardError, this, &ProcessHelper::onProcessReadyReadStandardError);
  connect(p, &QProcess::readyReadStandardOutput, this, &ProcessHelper::onProcessReadyReadStandardOutput);
  connect(p, &QProcess::started, this, &ProcessHelper::onProcessStarted);
  connect(p, &QProcess::stateChanged, this, &ProcessHelper::onProcessStateChanged);
  return process;
}

ProcessHelper::~ProcessHelper() {
  stop();
  QMutexLocker lock(&processMutex_);
  // A child that still runs is ended, without QProcess's warning.
  closeProcess();
  collected();
  process_.reset();
  output_.reset();
  leftRunning_.reset();
}

void ProcessHelper::leaveRunning() {
  // Its output is no longer this runner's to pass on.
  process_->disconnect(this);
  // Caught only where its channels come here: not on our own console.
  std::unique_ptr<CaughtOutput> output;
  if (catchOutput_ && (process_->openMode() & QIODevice::ReadOnly)) output = std::move(output_);
  if (!leftRunning_) leftRunning_ = LeftRunningPrograms::shared();
  leftRunning_->adopt(std::move(process_), std::move(registration_), std::move(output));
  process_ = makeProcess();
}

int ProcessHelper::run(int* exitCode, bool* finished, const QString& program,
                       const QStringList& arguments, const QString& workingDirectory, int waitMs,
                       bool show, bool catchOutput, const QString& outputFile,
                       const QProcessEnvironment& environment) {
  if (running_.exchange(true)) {
    VLOG_ERROR(kTag) << "Process already started. " << program;
    return kAlreadyRunning;
  }
  if (stopFlagSet()) {
    running_ = false;
    return reportInterrupted(kTag, "Starting the program");
  }
  stopRequested_ = false;
  endSignal_ = 0;
  closeOnStop_ = waitMs < 0;
  {
    QMutexLocker lock(&commandMutex_);
    command_ = program;
  }
  if (exitCode) *exitCode = 0;
  if (finished) *finished = false;
  catchOutput_ = catchOutput;
  output_.reset();
  outputReady_ = false;

  const QString startError =
      startProcess(program, arguments, workingDirectory, show, catchOutput, environment);
  if (!startError.isNull()) {
    stop();
    VLOG_ERROR(kTag) << "Failed to start process. Command: " << platform::readableName(program)
                     << ". Error: " << startError;
    return kFailedToStart;
  }
  // Only once the program runs: one that could not start changes no file. What it wrote
  // meanwhile waits in its pipes.
  if (catchOutput) {
    output_ = std::make_unique<CaughtOutput>();
    if (!outputFile.isEmpty()) output_->openFile(outputFile);
  }
  outputReady_ = true;
  forwardOutput(QProcess::StandardOutput);
  forwardOutput(QProcess::StandardError);
  waitForEnd(waitMs);

  bool failed = false;
  {
    QMutexLocker lock(&processMutex_);
    const bool ended = process_->state() == QProcess::NotRunning;
    // Qt gives the signal as the exit code of a child that a signal ended.
    if (ended && process_->exitStatus() == QProcess::CrashExit) endSignal_ = process_->exitCode();
    if (exitCode) {
      *exitCode = !ended ? 0 : endSignal_ != 0 ? platform::signalExitStatus(endSignal_) : process_->exitCode();
    }
    if (finished) *finished = ended;
    collected();
    if (ended) {
      forwardOutput(QProcess::StandardOutput);
      forwardOutput(QProcess::StandardError);
    }
    // One without a waiting time that a stop left is closed by stop() below instead.
    if (!ended && !closeOnStop_) {
      if (output_) {
        output_->endLines();
        failed = output_->failed();
      }
      leaveRunning();
    }
  }
  stop();
  if (output_) {
    output_->finish();
    failed = output_->failed();
    output_.reset();
  }
  return failed ? kOutputNotWritten : 0;
}

QString ProcessHelper::startProcess(const QString& program, const QStringList& arguments,
                                    const QString& workingDirectory, bool show, bool catchOutput,
                                    const QProcessEnvironment& environment) {
  QMutexLocker lock(&processMutex_);
  // Every setting is made on each run: the process object keeps them between runs.
  process_->setProcessEnvironment(environment.isEmpty() ? QProcessEnvironment() : environment);
  const QString discard = show && !catchOutput ? QProcess::nullDevice() : QString();
  process_->setProcessChannelMode(show ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
  // A child on our console reads it too, as one in a window of its own would.
  process_->setInputChannelMode(show ? QProcess::ManagedInputChannel : QProcess::ForwardedInputChannel);
  process_->setStandardOutputFile(discard);
  process_->setStandardErrorFile(discard);
  QString directory;
  if (dirExists(workingDirectory)) {
    directory = fileSystemPath(workingDirectory);
  } else if (const int error = lookupError(workingDirectory)) {
    return lookupFailureText(workingDirectory, error);
  }
  // Held until the child is started: past PATH_MAX it enters the directory through it.
  const platform::ChildDirectory childDirectory(directory);
  if (childDirectory.error() != 0)
    return platform::readableName(directory) + QStringLiteral(": ") +
           platform::fileErrorText(static_cast<unsigned>(childDirectory.error()));
  process_->setWorkingDirectory(childDirectory.path());

  registration_ = std::make_unique<platform::ChildRegistration>();
  process_->start(fileSystemPath(program), arguments, QIODevice::ReadWrite);
  registration_->started(process_->processId());
  if (!process_->waitForStarted(kStartTimeoutMs) && process_->state() == QProcess::NotRunning) {
    collected();
    const QString text = process_->errorString();
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
  }
  registration_->confirmed();
  // Nothing is ever written to a child that has its own channels: an end of input lets one
  // that reads it finish instead of waiting for ever.
  if (show) process_->closeWriteChannel();
  return QString();
}

void ProcessHelper::waitForEnd(int waitMs) {
  int elapsed = 0;
  for (;;) {
    if (stopRequested_) return;
    // A stop gives the child the stop's grace to end by the SIGTERM that the stop sends it;
    // a child that is to be closed on a stop is then closed, one left running is left.
    if (stopFlagSet() && (!closeOnStop_ || platform::stopGraceLeftMs() <= 0)) return;
    QMutexLocker lock(&processMutex_);
    if (process_->state() == QProcess::NotRunning) return;
    // Returns as soon as the child ends, and delivers its output meanwhile.
    process_->waitForFinished(kWaitStepMs);
    lock.unlock();
    if (waitMs > 0) {
      elapsed += kWaitStepMs;
      if (elapsed >= waitMs) return;
    }
  }
}

void ProcessHelper::closeProcess() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    // QProcess's own close would wait for it for ever.
    if (!process_->waitForFinished(platform::kEndGraceMs)) {
      process_->disconnect(this);
      (void)process_.release();
      registration_.reset();
      process_ = makeProcess();
      return;
    }
  }
  process_->close();
}

void ProcessHelper::collected() {
  if (registration_ && process_->state() == QProcess::NotRunning) registration_.reset();
}

void ProcessHelper::stop() {
  stopRequested_ = true;
  // A QProcess may only be touched from its own thread: there the request is carried out
  // by the waiting run within one step, which then calls stop() itself.
  if (QThread::currentThread() != thread()) return;
  {
    QMutexLocker lock(&processMutex_);
    if (process_ && closeOnStop_) closeProcess();
  }
  outputReady_ = false;
  {
    QMutexLocker lock(&commandMutex_);
    command_.clear();
  }
  running_ = false;
}

void ProcessHelper::onProcessErrorOccurred(QProcess::ProcessError error) {
  if (stopRequested_ || !catchOutput_) return;
  QString command;
  {
    QMutexLocker lock(&commandMutex_);
    command = command_;
  }
  VLOG_ERROR(kTag) << "Process error occurred. Command: " << platform::readableName(command)
                   << ". Error: " << static_cast<int>(error);
}

void ProcessHelper::onProcessFinished(int, QProcess::ExitStatus) {}
void ProcessHelper::onProcessStarted() {}
void ProcessHelper::onProcessStateChanged(QProcess::ProcessState) {}

void ProcessHelper::onProcessReadyReadStandardError() { forwardOutput(QProcess::StandardError); }
void ProcessHelper::onProcessReadyReadStandardOutput() { forwardOutput(QProcess::StandardOutput); }

void ProcessHelper::forwardOutput(QProcess::ProcessChannel channel) {
  if (stopRequested_ || !catchOutput_ || !outputReady_ || !output_) return;
  QByteArray bytes;
  {
    QMutexLocker lock(&processMutex_);
    if (!process_) return;
    bytes = channel == QProcess::StandardOutput ? process_->readAllStandardOutput()
                                                : process_->readAllStandardError();
  }
  output_->passOn(channel == QProcess::StandardOutput ? CaughtOutput::StandardOutput : CaughtOutput::StandardError,
                  bytes);
}
