/*
 * Runs a qmake build as a task and then copies the project's outputs. build reads the run settings
 * and sets the current configuration, target and platform variables for the texts it expands. It
 * then either skips the tools (already processed, already built or skip requested) or looks up the
 * qmake and make paths. Every output file set is expanded before any tool runs. runTools checks
 * its inputs, then runs qmake and make in the output build directory, and pumpProcessOutput
 * streams their merged output into the log. Finally the file sets are copied and the run is marked
 * processed, then built.
 */
#include "build/task_build_qmake.h"

#include "build/log_block.h"
#include "build/result_codes.h"
#include "core/file_set_copy.h"
#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/logger.h"
#include "core/os_info.h"
#include "core/path_utils.h"
#include "core/text_limit.h"
#include "core/tool_paths.h"
#include "platform/file_name_codec.h"
#include "platform/process_tree.h"
#include "project/iproject.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

using namespace build_codes;

namespace {

// The task name; it is also the log category of every message here.
const QLatin1String kName("qmake.build");
// Set by build for the length of a run so that expanded texts can refer to the current
// configuration, target and platform.
const QLatin1String kConfigurationVar("internal.current.build.configuration");
const QLatin1String kTargetVar("internal.current.build.target");
const QLatin1String kPlatformVar("internal.current.build.platform");
// Labels passed to runTool; they appear in each banner around that tool's output.
const QLatin1String kRunQmake("Run qmake");
const QLatin1String kRunMake("Run make");

// Frames a piece of tool output in the log, e.g. banner("START", 7, "Run qmake") gives CRLF, 20
// dashes, " START. Task ID: 7. Run qmake ", 20 dashes, CRLF; with an empty label the ". label"
// part is left out.
QString banner(const char* what, std::uint64_t id, const QString& label) {
  const QString dashes(20, QLatin1Char('-'));
  QString text = QLatin1String("\r\n") + dashes + QLatin1Char(' ') + QLatin1String(what) +
                 QLatin1String(". Task ID: ") + QString::number(id);
  if (!label.isEmpty()) text += QLatin1String(". ") + label;
  return text + QLatin1Char(' ') + dashes + QLatin1String("\r\n");
}

// The tools see the program's own environment with the task's entries added or
// replaced: without PATH and the rest qmake finds no compiler.
QProcessEnvironment toolEnvironment(const QProcessEnvironment& entries) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(entries);
  return environment;
}

// Something that can be run: a directory or a plain data file cannot.
bool isExecutableFile(const QString& path) {
  const QFileInfo info(fileSystemPath(path));
  // A missing path gives false as well as a directory, so runTools reports kQmakeNotFound for
  // both.
  return info.isFile() && info.isExecutable();
}

}  // namespace

TaskBuildQmake::TaskBuildQmake(std::uint64_t id, ITask* parent) : TaskBuildImpl(id, kName, parent) {}

TaskBuildQmake::~TaskBuildQmake() { markInterrupted(); }

// For example "Release", "x64" and an empty toolset give
// "{configuration:Release;platform:x64;toolset:;qmake}".
QString TaskBuildQmake::buildStateKey(const QString& configuration, const QString& platform,
                                      const QString& platformToolset) const {
  return QLatin1String("{configuration:") + configuration + QLatin1String(";platform:") + platform +
         QLatin1String(";toolset:") + platformToolset + QLatin1String(";qmake}");
}

QString TaskBuildQmake::projectBuildStateKey(const QString& configuration, const QString& platform,
                                             const QString& platformToolset, const QString& outputDir) const {
  // There is no separator before the directory: output "/out" turns the key above into
  // "...;qmake}/out".
  return buildStateKey(configuration, platform, platformToolset) + outputDir;
}

int TaskBuildQmake::preStart(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter*,
                             IConditionHandler* handler, INotifications*) {
  // The dependences are children of the build task, not of this builder.
  passOutSubdirToDependences(expander, getter, handler, logger::FilterTaskBuild, actingFor());
  // The result of passing the subdirectory on is not checked; preStart never fails.
  return kOk;
}

int TaskBuildQmake::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                          IConditionHandler* handler, INotifications*) {
  // Created before any expansion so that it covers every text that start and build expand.
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  // The result variable and the fail-on-error flag are read before build sets its variables, so
  // they cannot depend on them.
  return finishStart(build(expander, getter, setter, handler, texts), setter, resultVar, failOnError);
}

int TaskBuildQmake::build(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                          IConditionHandler* handler, const TextLimitWatch& texts) {
  BuildRun run;
  int code = readBuildRun(expander, getter, run);
  // A text left as written may have shown above as a project or directory not found.
  if (const int refused = refuseTooLongTexts(texts)) return refused;
  if (code != kOk) return code;
  // The texts below may name these.
  VariablesPutBack variables(getter, setter);
  variables.set(kConfigurationVar, run.configuration);
  variables.set(kTargetVar, run.target);
  variables.set(kPlatformVar, run.platform);
  // Used at each point where a run may end after the variables were set: on a refusal the
  // variables are put back before the code is returned.
  const auto refused = [&] {
    const int refusal = refuseTooLongTexts(texts);
    if (refusal != kOk) variables.putBack();
    return refusal;
  };

  // A project already processed for this run returns kOk unless a text logged here was too long.
  if (isAlreadyProcessed(run)) {
    logBuildInfo(QStringLiteral("This project has been already processed"), run, expander, getter);
    return refused();
  }
  // Every text is expanded before the tools run: a refused one stops the build before it
  // begins, not before the copy.
  Tools tools;
  bool runsTools = false;
  // An already built or skipped project runs no tool but still has its outputs copied and its
  // state marked.
  if (isAlreadyBuilt(run)) {
    logBuildInfo(QStringLiteral("This project has been already built"), run, expander, getter);
  } else if (isSkipBuild(expander)) {
    logBuildInfo(QStringLiteral("Building of the project will be skipped"), run, expander, getter);
  } else {
    logBuildInfo(QStringLiteral("Try to build the project"), run, expander, getter);
    tools = findTools(run, expander, getter);
    runsTools = true;
  }
  const std::vector<ExpandedFileSet> outputs = expandOutputs(run, expander, getter);
  if (const int refusal = refused()) return refusal;

  // The texts were expanded above, so a refusal has already returned before either tool starts.
  if (runsTools) {
    code = runTools(run, tools);
    if (code != kOk) return code;
  }
  // The interrupt flag lets a stop end the copy as well.
  code = copyFileSets(outputs, run.output, run.rootDir, run.configuration, handler, interruptFlag());
  if (code != kOk) {
    VLOG_ERROR(kName) << "Failed to copy project files. Project name: '" << run.projectName << "'. Output: '"
                      << platform::readableName(run.output) << "'. Task ID: " << getId();
    return code;
  }
  // markBuilt runs only when markProcessed succeeded, and the first failing code is returned.
  code = markProcessed(run);
  if (code == kOk) code = markBuilt(run);
  return code;
}

TaskBuildQmake::Tools TaskBuildQmake::findTools(const BuildRun& run, IVariablesExpander* expander,
                                                IVariablesGetter* getter) {
  Tools tools;
  // Both paths are looked up for the operating system this program runs on, with the run's
  // platform and toolset and the task's properties.
  tools.qmake = qmakePath(kOwnOsCode, run.platform, run.platformToolset, expander, getter, getProperties());
  tools.make = makeToolPath(kOwnOsCode, run.platform, run.platformToolset, expander, getter, getProperties());
  tools.entries = getProcessEnvironment(expander);
  return tools;
}

int TaskBuildQmake::runTools(const BuildRun& run, const Tools& tools) {
  const std::uint64_t id = getId();
  const QString& qmake = tools.qmake;
  const QString& make = tools.make;
  // Each check returns its own code, in this order: project file, qmake, make, build directory.
  if (run.projectFile.isEmpty()) {
    VLOG_ERROR(kName) << "Project file not defined. Project name: '" << run.projectName << "'. Task ID: " << id;
    return kNoProjectFile;
  }
  if (!isExecutableFile(qmake)) {
    VLOG_ERROR(kName) << "Qmake file not found! Qmake path: '" << platform::readableName(qmake) << "'. Project name: '"
                      << run.projectName << "'. Task ID: " << id;
    return kQmakeNotFound;
  }
  // make is only required to be non-empty; a path that cannot be run shows up later as a failed
  // start in runTool.
  if (make.isEmpty()) {
    VLOG_ERROR(kName) << "Make command not defined! Project name: '" << run.projectName << "'. Task ID: " << id;
    return kNoMakeCommand;
  }
  // A directory that already exists is accepted even when makePath reports failure.
  if (!makePath(run.outputBuildDir) && !dirExists(run.outputBuildDir)) {
    VLOG_ERROR(kName) << "Output build directory is not found! Path: '" << platform::readableName(run.outputBuildDir)
                      << "'. Project name: '" << run.projectName << "'. Task ID: " << id;
    return kNoOutputBuildDir;
  }

  const QProcessEnvironment& entries = tools.entries;
  if (!entries.isEmpty()) {
    VLOG_CAT(logger::LogInfo, logger::FilterTaskBuild, kName)
        << "Task ID: " << id << ". Environment variables: " << environmentToText(entries);
  }
  const QProcessEnvironment environment = toolEnvironment(entries);
  QStringList arguments;
  // extraParam is added as a single argument ahead of the project file, even when it contains
  // spaces.
  if (!run.extraParam.isEmpty()) arguments << run.extraParam;
  arguments << run.projectFile;
  {
    // This line is for the log only: each argument is shown in readable form and followed by a
    // space.
    QString line = QLatin1String("Task ID: ") + QString::number(id) + QLatin1String(". Try to run: \"") +
                   platform::readableName(qmake) + QLatin1String("\" ");
    for (const QString& argument : arguments) line += platform::readableName(argument) + QLatin1Char(' ');
    VLOG_CAT(logger::LogInfo, logger::FilterTaskBuild, kName) << line;
  }
  // A stop that came since the build began starts no further tool.
  if (isInterrupted()) return reportInterrupted(kName, "The build", id);
  if (!runTool(qmake, arguments, environment, kRunQmake, run)) return kQmakeFailed;
  if (isInterrupted()) return reportInterrupted(kName, "The build", id);
  // make gets no arguments and runs in the same build directory where qmake was run.
  if (!runTool(make, QStringList(), environment, kRunMake, run)) return kMakeFailed;
  return kOk;
}

bool TaskBuildQmake::runTool(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, const QString& label, const BuildRun& run) {
  QProcess process;
  // stderr is merged into stdout so that the log shows both streams in one interleaved order.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(fileSystemPath(run.outputBuildDir));
  process.setProcessEnvironment(environment);
  platform::ChildRegistration registration;
  process.start(fileSystemPath(program), arguments, QIODevice::ReadWrite);
  registration.started(process.processId());
  pumpProcessOutput(process, registration, label);
  registration.collected();

  // A tool that never ran or died has no exit code worth the name: it failed all the same.
  const bool ran = process.error() != QProcess::FailedToStart && process.exitStatus() == QProcess::NormalExit;
  // The -1 only appears in the log line below. A crash, for example, logs the process error, then
  // "Exit code: -1".
  const int exitCode = ran ? process.exitCode() : -1;
  if (ran && exitCode == 0) return true;
  if (!ran) {
    VLOG_ERROR(kName) << "Failed to run '" << platform::readableName(program) << "': " << process.errorString()
                      << ". Task ID: " << getId();
  }
  // Every failure logs this line, and a failed start logs it after its own line.
  VLOG_ERROR(kName) << "Failed to build. Exit code: " << exitCode << ". Project name: '" << run.projectName
                    << "'. Output: '" << platform::readableName(run.output) << "'. Task ID: " << getId();
  return false;
}

void TaskBuildQmake::pumpProcessOutput(QProcess& process, platform::ChildRegistration& registration,
                                       const QString& label) {
  // Closed input: a tool that reads it ends instead of waiting for ever.
  if (process.waitForStarted(kStartTimeoutMs)) {
    registration.confirmed();
    process.closeWriteChannel();
  }
  const QString start = banner("START", getId(), label);
  const QString end = banner("END", getId(), label);
  // One decoder for the whole run: a character split between two reads stays whole.
  const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("UTF-8")->makeDecoder());
  // Output is passed on as it arrives, so that a talkative tool's output never piles up
  // in the process object; what one step of kFinishWaitMs brings stands between one pair
  // of banners, as if it had been read at once.
  QElapsedTimer step;
  bool inStep = false;
  // Drains what has arrived in chunks of at most kChunkBytes. A chunk that decodes to nothing,
  // such as a partial character, writes nothing. The start banner and the step timer begin only
  // with the first text of a step, so a silent tool leaves no banners.
  const auto pass = [&] {
    while (process.bytesAvailable() > 0) {
      const QString text = decoder->toUnicode(process.read(kChunkBytes));
      if (text.isEmpty()) continue;
      if (!inStep) {
        logger::makeRawLogClient(logger::LogManager::instance()) << start;
        inStep = true;
        step.start();
      }
      logger::makeRawLogClient(logger::LogManager::instance()) << text;
    }
  };
  const auto endStep = [&] {
    if (inStep) logger::makeRawLogClient(logger::LogManager::instance()) << end;
    inStep = false;
  };
  while (process.state() != QProcess::NotRunning) {
    // For example, 320 ms into a step the wait is 180 ms, and past 500 ms it is 0; outside a step
    // it is the full kFinishWaitMs.
    const int wait = inStep ? static_cast<int>(qMax<qint64>(0, kFinishWaitMs - step.elapsed())) : kFinishWaitMs;
    // Returns with the first output that arrives, or when the tool ends.
    if (process.bytesAvailable() > 0 || process.waitForReadyRead(wait)) pass();
    // A step closes 500 ms after its first text, and the next text opens a new pair of banners.
    if (inStep && step.elapsed() >= kFinishWaitMs) endStep();
  }
  // Reads output still buffered after the tool ended, then closes any open step.
  pass();
  endStep();
}

std::vector<ExpandedFileSet> TaskBuildQmake::expandOutputs(const BuildRun& run, IVariablesExpander* expander,
                                                           IVariablesGetter* getter) {
  // The project's outputs are stored on the task when it has none, so later starts reuse that list
  // with its "." entries untouched.
  std::vector<FileSetInfo> fileSets = getFileSets();
  if (fileSets.empty()) {
    fileSets = run.project->getOutputs();
    setFileSets(fileSets);
  }
  // "." means the build directory of this start, in a working copy: another start may
  // build elsewhere.
  FileSetSubdirs subdirs;
  for (FileSetInfo& set : fileSets) {
    // An empty directory is treated like ".".
    if (set.dir.isEmpty() || set.dir == QLatin1String(".")) set.dir = run.outputBuildDir;
    // A set without an id gets no subdirectory entry.
    if (set.id.isEmpty()) continue;
    const QString subdir = getFileSetOutSubdir(run.projectName, expander, getter, set.id);
    VLOG_CAT(logger::LogInfo, logger::FilterTaskBuild, kName)
        << logBlock(QStringLiteral("File set subdirectory info. "),
                    {{"Project name", run.projectName},
                     {"Output directory", platform::readableName(run.output)},
                     {"File set directory", platform::readableName(set.dir)},
                     {"File set ID", set.id},
                     {"File set subdirectory", platform::readableName(subdir)}},
                    getId());
    subdirs[set.id] = subdir;
  }
  return expandFileSets(fileSets, expander, subdirs);
}
