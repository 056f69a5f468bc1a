/*
 * Sets up the manager's global variables and loads property files into them. init resets the run
 * settings under settingsMutex_, stores the built-in variables, then loads the default property
 * file beside the executable, or the base file when the default is missing. Any failure is kept
 * for initResult. After each loaded file, the global variables are copied into projectVariables_
 * so project expansion sees them. loadExtraPropertyFile adds a file named by the user, skipping
 * those two files.
 */
#include "manager/build_manager.h"

#include "core/account_queries.h"
#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/properties_file.h"
#include "core/result_codes.h"
#include "core/run_variables.h"
#include "core/text_helpers.h"
#include "core/variables_expander.h"
#include "manager/result_codes.h"
#include "platform/file_name_codec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMutexLocker>

using namespace manager_codes;
namespace rv = run_variables;

namespace {

// Taken before main runs, so the time variables stay the same for the whole run.
const QDateTime kStartTime = QDateTime::currentDateTime();

// Gives the month without padding followed by a two-digit day: March 7 gives "307", December 25
// gives "1225", and an invalid time gives empty text.
QString versionBuildNumber(const QDateTime& time) {
  if (!time.isValid()) return QString();
  const QDate date = time.date();
  return QString::number(date.month()) + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace

int BuildManager::init() {
  {
    QMutexLocker lock(&settingsMutex_);
    stopOnError_ = true;
    propertiesFilePath_.clear();
    scanDirectory_.clear();
    jobFilePath_.clear();
    initResult_ = kOk;
  }
  const int code = guarded([this] {
    (void)initGlobalVariables();  // infallible
    return loadDefaultPropertyFile();
  });
  if (code != kOk) {
    VLOG_ERROR(kLogTag) << "[Init] Failed to load property file. Error: " << code;
    QMutexLocker lock(&settingsMutex_);
    // The failure is kept so initResult can report it after init has returned.
    initResult_ = code;
  }
  return code;
}

// Finding neither file is not an error: the run goes on with the built-in variables only.
int BuildManager::loadDefaultPropertyFile() {
  QString path = getDefaultPropertiesFilePath();
  if (!fileExists(path)) {
    path = getBasePropertiesFilePath();
    if (!fileExists(path)) return kOk;
  }
  return loadPropertyFile(path);
}

int BuildManager::initResult() {
  QMutexLocker lock(&settingsMutex_);
  return initResult_;
}

QString BuildManager::getApplicationDirectory() { return QCoreApplication::applicationDirPath(); }

QString BuildManager::getDefaultPropertiesFilePath() {
  QString path = getApplicationDirectory();
  return combinePath(path, QStringLiteral("varkel.properties"));
}

QString BuildManager::getBasePropertiesFilePath() {
  QString path = getApplicationDirectory();
  return combinePath(path, QStringLiteral("varkel.properties.base"));
}

// Stores the built-in variables in table order and copies them into projectVariables_; it always
// returns kOk.
int BuildManager::initGlobalVariables() {
  const QString computer = getComputerName();
  QString user, domain, sid;
  const int userCode = getUserInformation(user, domain, sid);
  // A failed query clears all three values, so no partial user identity is stored.
  if (userCode != 0) {
    VLOG_ERROR(kLogTag) << "Failed to get user information. Error: " << userCode << ".";
    user.clear();
    domain.clear();
    sid.clear();
  }

  VariableFlags readOnly;
  readOnly.readOnly = true;
  // Default flags, unlike readOnly, leave these entries open to later changes such as a property
  // file's.
  VariableFlags writable;
  struct Builtin {
    QLatin1String name;
    QString value;
    enum { ReadOnly, Plain, Writable } kind;
  };
  const QString on = QStringLiteral("1");
  const Builtin builtins[] = {
      {rv::kSymbolCr, QStringLiteral("\r"), Builtin::ReadOnly},
      {rv::kSymbolLf, QStringLiteral("\n"), Builtin::ReadOnly},
      {rv::kSymbolCrLf, QStringLiteral("\r\n"), Builtin::ReadOnly},
      {rv::kSymbolQuote, QStringLiteral("\""), Builtin::ReadOnly},
      {rv::kSymbolSingleQuote, QStringLiteral("'"), Builtin::ReadOnly},
      {rv::kSymbolLeftAngleBracket, QStringLiteral("<"), Builtin::ReadOnly},
      {rv::kSymbolRightAngleBracket, QStringLiteral(">"), Builtin::ReadOnly},
      {rv::kInterruptTasksOnError, trueString(), Builtin::Plain},
      {rv::kInterruptTasks, falseString(), Builtin::Plain},
      {rv::kPlaySoundWhenComplete, trueString(), Builtin::Plain},
      {rv::kShowMessageWhenComplete, trueString(), Builtin::Plain},
      // Digits only, so the C locale gives the same text without building the system one.
      {rv::kCurrentTime, QLocale::c().toString(kStartTime, QStringLiteral("MM/dd/yyyy hh:mm:ss")),
       Builtin::ReadOnly},
      {rv::kVersionBuildNumber, versionBuildNumber(kStartTime), Builtin::ReadOnly},
      {rv::kComputerName, computer, Builtin::ReadOnly},
      {rv::kUserName, user, Builtin::ReadOnly},
      {rv::kDomainName, domain, Builtin::ReadOnly},
      {rv::kUserSid, sid, Builtin::ReadOnly},
      {rv::kThisFile, QCoreApplication::applicationFilePath(), Builtin::ReadOnly},
      {rv::kThisDir, getApplicationDirectory(), Builtin::ReadOnly},
      {rv::kHomeDir, getHomeDirectory(), Builtin::ReadOnly},
      {rv::kLogLevel, QStringLiteral("6"), Builtin::Writable},
      {rv::kLogFilterTaskManager, on, Builtin::Writable},
      {rv::kLogFilterTaskDetails, on, Builtin::Writable},
      {rv::kLogFilterTaskBuild, on, Builtin::Writable},
      {rv::kLogFilterTaskCopy, on, Builtin::Writable},
      {rv::kLogFilterCopyFiles, on, Builtin::Writable},
  };
  // A store that is refused (a read-only entry set before) leaves the value it has.
  for (const Builtin& b : builtins) {
    switch (b.kind) {
      case Builtin::ReadOnly: (void)globalVariables_.set(b.name, b.value, readOnly); break;  // kept
      case Builtin::Plain: (void)globalVariables_.set(b.name, b.value); break;               // kept
      case Builtin::Writable: (void)globalVariables_.set(b.name, b.value, writable); break;  // kept
    }
  }
  (void)copyVariables(projectVariables_, &globalVariables_, true);  // kept
  return kOk;
}

int BuildManager::loadPropertyFile(const QString& path) {
  PropertiesFile file;
  file.setRegularFilesOnly(false);  // the driver's own files, which may be pipes
  const int code = file.load(path, &globalVariables_, &globalVariables_, true, QString());
  if (code != kOk) {
    VLOG_ERROR(kLogTag) << "[PropertyFile] Failed to load property file: '" << platform::readableName(path)
                        << "'. Res: " << code;
    return code;
  }
  (void)copyVariables(projectVariables_, &globalVariables_, true);  // kept
  VLOG_INFO(kLogTag) << "[PropertyFile] Property file: '" << platform::readableName(path)
                     << "' was loaded successfully.";
  return kOk;
}

// An empty path gives kOk. Otherwise the path is expanded, with a failed expansion giving
// kTextTooLong, then unquoted and resolved against the application directory. A file that is
// missing is only warned about.
int BuildManager::loadExtraPropertyFile() {
  QString path = propertiesFilePath();
  if (path.isEmpty()) return kOk;
  if (expandVariablesChecked(projectsExpander(), path) != kOk) return core_codes::kTextTooLong;
  stripQuotes(path, true);
  path = makeAbsolutePath(getApplicationDirectory(), path);
  if (!fileExists(path)) {
    VLOG_WARNING(kLogTag) << "[Start] Properties-file is not found. Path: " << platform::readableName(path);
    return kOk;
  }
  // The default and base files are skipped because init has already handled them.
  if (samePath(path, getDefaultPropertiesFilePath()) || samePath(path, getBasePropertiesFilePath())) return kOk;
  return loadPropertyFile(path);
}
