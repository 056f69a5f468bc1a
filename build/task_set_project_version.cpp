/*
 * Writes a version number into one of a project's version files as a task. setVersion expands the
 * project name, version id, version and auto-stamp setting, and falls back to a global variable
 * when no version is given. It stamps the version unless stamping is turned off, picks the file
 * with selectVersionFile and writes it with updateVersionFile. Each failure returns its own build
 * code, which start passes to finishStart with the result variable.
 */
#include "build/task_set_project_version.h"

#include "build/h_version_file_parser.h"
#include "build/log_block.h"
#include "build/net_version_file_parser.h"
#include "build/result_codes.h"
#include "build/version_file_text.h"
#include "core/file_utils.h"
#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables.h"
#include "core/version_utils.h"
#include "platform/file_name_codec.h"
#include "project/iproject.h"
#include "project/project_paths.h"

namespace {

const QLatin1String kName("SetProjectVersion");
const QLatin1String kVersionId("versionId");
const QLatin1String kVersion("version");
const QLatin1String kAutoStamp("autoStamp");

// A version that uses only the separator `from` (after its first character) gets `to`.
QString withSeparator(const QString& version, QChar from, QChar to) {
  if (version.contains(to) || version.indexOf(from) <= 0) return version;
  QString converted = version;
  return converted.replace(from, to);
}

}  // namespace

TaskSetProjectVersion::TaskSetProjectVersion(std::uint64_t id, ITask* parent) : TaskProject(id, kName, parent) {}

TaskSetProjectVersion::~TaskSetProjectVersion() { markInterrupted(); }

int TaskSetProjectVersion::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                                 IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(setVersion(expander, getter, texts), setter, resultVar, failOnError);
}

int TaskSetProjectVersion::setVersion(IVariablesExpander* expander, IVariablesGetter* getter,
                                      const TextLimitWatch& texts) {
  const QString name = getProjectName(expander);
  const QString versionId = expandedTrimmed(expander, propertyText(kVersionId));
  QString version = expandedTrimmed(expander, propertyText(kVersion));
  const QString autoStamp = expandedTrimmed(expander, propertyText(kAutoStamp));
  // The texts are checked before they are logged and tested for emptiness.
  if (const int code = refuseTooLongTexts(texts)) return code;
  VLOG_INFO(getName()) << logBlock(QStringLiteral("Try to set version. "),
                                   {{"Project name", name},
                                    {"Version ID", versionId},
                                    {"Version", version},
                                    {"Auto stamp", autoStamp}},
                                   getId());
  if (name.isEmpty()) {
    VLOG_ERROR(getName()) << "Project name not defined! Task ID: " << getId();
    return build_codes::kNoProjectName;
  }
  IProject* project = getProject(name);
  if (!project) {
    VLOG_ERROR(getName()) << "Project with name '" << name << "' not found. Task ID: " << getId();
    return build_codes::kUnknownProject;
  }
  const QString inProject = QLatin1String("Project: '") + name + QLatin1String("'. Task ID: ");

  // The fallback needs a getter; without one an empty version fails with kNoVersion.
  if (version.isEmpty() && getter) {
    // Project "app" gives "app.version", or "app.core.version" for version id "core".
    const QString key = versionId.isEmpty() ? QStringLiteral("version") : versionId + QLatin1String(".version");
    const QString variable = name + QLatin1Char('.') + key;
    VLOG_INFO(getName()) << "Version not defined. Try to find the version number from global variables by name '"
                         << variable << "'. " << inProject << getId();
    QString value;
    // A non-zero result means the variable was not found; that is only a warning here, and the
    // empty version then fails below.
    if (getter->get(variable, value) != 0) {
      VLOG_WARNING(getName()) << "Version number is not found (variable name: '" << variable << "'). "
                              << inProject << getId();
    } else {
      // The value is expanded, so it may itself refer to other variables, and it is checked
      // against the text limit again.
      version = expandedTrimmed(expander, value);
      if (const int code = refuseTooLongTexts(texts)) return code;
      VLOG_INFO(getName()) << "Version from the list of variables: '" << version << "' was received. "
                           << inProject << getId();
    }
  }
  if (version.isEmpty()) {
    VLOG_ERROR(getName()) << "Version not defined! Task ID: " << getId();
    return build_codes::kNoVersion;
  }

  // Stamping is the default: only a value that isFalse accepts turns it off.
  if (!isFalse(autoStamp)) {
    QString stamped;
    const int code = stampVersion(version, stamped);
    if (code != build_codes::kOk) {
      VLOG_ERROR(getName()) << "Failed to generate file version. Error: " << code << ". " << inProject << getId();
      return code;
    }
    version = stamped;
  }

  QString file;
  const QString ids = QLatin1String("Version ID: '") + versionId + QLatin1String("'. ");
  int code = selectVersionFile(project, versionId, expander, file);
  if (const int refused = refuseTooLongTexts(texts)) return refused;  // the file's path
  if (code != build_codes::kOk) {
    VLOG_ERROR(getName()) << "Version file not defined. Error: " << code << ". " << ids << inProject << getId();
    return code;
  }
  if (!fileExists(file)) {
    // A non-zero lookup error separates a path that could not be examined, reported as
    // kCannotOpenFile, from one that is simply missing.
    if (const int error = lookupError(file)) {
      VLOG_ERROR(getName()) << lookupFailureText(file, error) << ". Error: " << build_codes::kCannotOpenFile << ". "
                            << ids << inProject << getId();
      return build_codes::kCannotOpenFile;
    }
    VLOG_ERROR(getName()) << "Version file not found. File: '" << platform::readableName(file) << "'. Error: " << build_codes::kFileNotFound
                          << ". " << ids << inProject << getId();
    return build_codes::kFileNotFound;
  }
  const QString fileAndVersion = QLatin1String("File: '") + platform::readableName(file) +
                                 QLatin1String("'. Version: '") + version + QLatin1String("'. ");
  code = updateVersionFile(file, version);
  if (code != build_codes::kOk) {
    VLOG_ERROR(getName()) << "Failed to update version. " << fileAndVersion << "Error: " << code << ". "
                          << inProject << getId();
    return code;
  }
  VLOG_INFO(getName()) << "Version was changed. " << fileAndVersion << inProject << getId();
  return build_codes::kOk;
}

int TaskSetProjectVersion::selectVersionFile(IProject* project, const QString& versionId,
                                             IVariablesExpander* expander, QString& file) {
  file.clear();
  if (!project) return build_codes::kNullArgument;
  const int count = project->getVersionFileCount();
  // A project without version files fails, whatever id is given.
  if (count <= 0) return build_codes::kNoVersionFiles;
  VersionFileInfo info;
  if (versionId.isEmpty()) {
    // With no id the first file is used, and failing to read it is an error.
    if (project->getVersionFileAt(0, info) != 0) return build_codes::kVersionFileUnreadable;
    file = info.file;
  } else {
    for (int i = 0; i < count; ++i) {
      // With an id, entries that cannot be read are skipped, and the first case-insensitive match
      // wins.
      if (project->getVersionFileAt(i, info) == 0 && info.id.compare(versionId, Qt::CaseInsensitive) == 0) {
        file = info.file;
        break;
      }
    }
  }
  // An id that matches no entry leaves the file empty and still returns kOk; the caller's
  // existence check then decides the outcome.
  if (!file.isEmpty()) file = resolveProjectPath(file, project, expander);
  return build_codes::kOk;
}

int TaskSetProjectVersion::updateVersionFile(const QString& file, const QString& version) {
  // The existence check is repeated here, so this method does not rely on its caller's check.
  if (!fileExists(file)) return build_codes::kFileNotFound;
  // NetVersionFileParser is given the version with dots, and HVersionFileParser with commas,
  // converted by withSeparator.
  if (isNetVersionFile(file))
    return NetVersionFileParser().writeVersion(file, withSeparator(version, QLatin1Char(','), QLatin1Char('.')));
  return HVersionFileParser().writeVersion(file, withSeparator(version, QLatin1Char('.'), QLatin1Char(',')));
}
