/*
 * Base reader for job files. It reads a whole file, or given bytes, into memory and runs a
 * QXmlStreamReader over them in text mode, walking the children of a "project" root. It handles
 * "vars", "loadproperties" and "includes" itself and hands every other child to the subclass's
 * parseElement. Counts of files, bytes and declaration additions go into the ReadTotals that
 * totals_ points at; with shared totals, limits cover a job with all its includes. Attribute
 * values have their $ references expanded from local variables and a snapshot of known ones, and
 * an over-long expansion sets a flag that is checked after each element. parseDevice sets up the
 * per-file state and stop tears it down; active_ and stopRequested_ are each guarded by their own
 * mutex.
 */
#include "xml/xml_parser.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/variables_expander_helper.h"
#include "platform/file_name_codec.h"
#include "platform/stop_signals.h"
#include "xml/dtd_additions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

const char* const kTag = "XmlParser";

// Examples: " job " gives "job.", "job." stays as it is, and all-blank gives "".
QString normalizedPrefix(const QString& prefix) {
  QString out = prefix.trimmed();
  if (!out.isEmpty() && !out.endsWith(QLatin1Char('.'))) out += QLatin1Char('.');
  return out;
}

// Only white space up to the end: such a file is an empty job, not a broken one.
bool holdsOnlyWhiteSpace(QIODevice& file) {
  // A failed seek or read counts as not empty. Only space, tab, CR and LF pass; a byte-order mark
  // or any other byte makes the file non-empty.
  if (!file.seek(0)) return false;
  char buffer[4096];
  for (;;) {
    const qint64 n = file.read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    for (qint64 i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
  }
}

}  // namespace

// With this setting the local table refuses a value that names its own variable; readVar reports
// that as kRefersToItself.
XmlParser::XmlParser() { localVariables_.setRefuseSelfReference(true); }

XmlParser::~XmlParser() { stop(); }

bool XmlParser::isActive() const {
  QMutexLocker lock(&activeMutex_);
  return active_;
}

// The process-wide stop signal is checked first, without taking the lock.
bool XmlParser::isStopRequested() const {
  if (platform::stopSignal() != 0) return true;
  QMutexLocker lock(&stopMutex_);
  return stopRequested_;
}

QString XmlParser::fileName() const { return fileName_; }

// The stop flag is set even on an idle parser; parseDevice clears it when the next file starts.
// The two mutexes are never held at the same time here. Clearing fileName_ is what drops this
// parser out of include-cycle checks.
void XmlParser::stop() {
  {
    QMutexLocker lock(&stopMutex_);
    stopRequested_ = true;
  }
  QMutexLocker lock(&activeMutex_);
  if (!active_) return;
  reader_.clear();
  active_ = false;
  fileName_.clear();
}

// A parser using its own totals starts each top-level call from zero, while one sharing another's
// totals keeps adding. Each include counts as one more file, even a file already read.
int XmlParser::beginReading(const QString& fileName) {
  if (totals_ == &ownTotals_) ownTotals_ = ReadTotals();
  if (++totals_->files <= kMaxFilesRead) return 0;
  VLOG_ERROR(kTag) << "Too much XML: with '" << platform::readableName(fileName) << "' one reading would read more than " << kMaxFilesRead
                   << " files, counting an included file each time it is included.";
  return kTooMuchXml;
}

// The active check comes before beginReading, so a refused call is not counted as a file. `room`
// is what the byte budget still allows.
int XmlParser::parseFile(const QString& fileName, bool replaceVariables,
                         const QString& variablesPrefix, const QString& objectPrefix) {
  if (isActive()) return kAlreadyActive;
  if (const int code = beginReading(fileName)) return code;
  // Read whole, so that a file beyond what the reading may still take is never parsed.
  const qint64 room = kMaxBytesRead - totals_->bytes;
  QByteArray content;
  const ReadOpenResult read = regularFilesOnly_ ? readRegularFile(fileName, room, content)
                                                : readAnyFile(fileName, room, content);
  if (read == ReadOpenResult::TooLarge) return failTooMuchXml(fileName);
  if (read == ReadOpenResult::Stopped) {
    VLOG_ERROR(kTag) << "The reading of file '" << platform::readableName(fileName) << "' was cut short by a stop.";
    return kInterrupted;
  }
  if (read != ReadOpenResult::Opened) {
    VLOG_ERROR(kTag) << openFailureText(fileName, read);
    return kCannotOpen;
  }
  return parseBytes(fileName, content, replaceVariables, variablesPrefix, objectPrefix);
}

// No file is opened; the given bytes are charged to the byte total in parseBytes.
int XmlParser::parseContent(const QString& fileName, const QByteArray& content, bool replaceVariables,
                            const QString& variablesPrefix, const QString& objectPrefix) {
  if (isActive()) return kAlreadyActive;
  if (const int code = beginReading(fileName)) return code;
  return parseBytes(fileName, content, replaceVariables, variablesPrefix, objectPrefix);
}

int XmlParser::parseBytes(const QString& fileName, const QByteArray& content, bool replaceVariables,
                          const QString& variablesPrefix, const QString& objectPrefix) {
  // Comparing against the remaining room avoids computing bytes plus size, which could overflow.
  if (content.size() > kMaxBytesRead - totals_->bytes) return failTooMuchXml(fileName);
  totals_->bytes += content.size();
  QBuffer buffer;
  buffer.setData(content);
  // As a file is read: in text mode.
  if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text)) return kCannotOpen;
  // content_ points at the caller's bytes only during the parse, so measureDeclaration can see the
  // raw document. parseDevice called on its own leaves it null, and declarations then go
  // unmeasured.
  content_ = &content;
  const int code = parseDevice(buffer, fileName, replaceVariables, variablesPrefix, objectPrefix);
  content_ = nullptr;
  return code;
}

int XmlParser::failTooMuchXml(const QString& fileName) {
  VLOG_ERROR(kTag) << "Too much XML: with '" << platform::readableName(fileName) << "' the files of one reading would hold more than "
                   << kMaxBytesRead << " bytes together.";
  return kTooMuchXml;
}

// Reads only regular files. Every result other than Opened, including TooLarge, becomes
// kCannotOpen.
int XmlParser::readWholeFile(const QString& fileName, qint64 limit, QByteArray& content) {
  const ReadOpenResult read = readRegularFile(fileName, limit, content);
  if (read == ReadOpenResult::Opened) return 0;
  VLOG_ERROR(kTag) << openFailureText(fileName, read);
  return kCannotOpen;
}

// The stop flag is cleared and the per-file state reset before active_ is set. Any isActive check
// during beginParse therefore sees a ready parser. The variable snapshot is taken once per file.
int XmlParser::parseDevice(QIODevice& file, const QString& fileName, bool replaceVariables,
                           const QString& variablesPrefix, const QString& objectPrefix) {
  {
    QMutexLocker lock(&stopMutex_);
    stopRequested_ = false;
  }
  reader_.setDevice(&file);

  (void)localVariables_.clear();  // always-zero
  knownVariables_ = std::make_unique<VariablesSnapshot>(variablesGetter_);
  attributeTooLong_ = false;

  {
    QMutexLocker lock(&activeMutex_);
    active_ = true;
  }
  fileName_ = fileName;
  toNativeSeparators(fileName_);
  replaceVariables_ = replaceVariables;
  variablesPrefix_ = normalizedPrefix(variablesPrefix);
  objectPrefix_ = normalizedPrefix(objectPrefix);

  // endParse runs only when everything before it succeeded.
  int code = beginParse();
  if (code == 0) code = readContent();
  // A reader fault ends the document early; running what was read would report a
  // broken job as a success.
  // A pipe cannot be read twice: there only a document with no character at all is empty.
  const auto isEmptyDocument = [&] {
    return reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
           (file.isSequential() ? reader_.characterOffset() == 0 : holdsOnlyWhiteSpace(file));
  };
  // A subclass error code takes priority over the reader's error. After a stop, isActive is false
  // and the reader was cleared, so no XML error is reported. A premature end on an empty document
  // passes as an empty job.
  if (code == 0 && isActive() && reader_.hasError() && !isEmptyDocument()) {
    VLOG_ERROR(kTag) << "XML error in file '" << platform::readableName(fileName_)
                     << "'. Line: " << reader_.lineNumber() << ". Column: " << reader_.columnNumber()
                     << ". Error: " << reader_.errorString();
    code = kNotWellFormed;
  }
  if (code == 0) code = endParse();
  // The snapshot is released on both paths. On failure, stop clears the reader, the active flag
  // and the file name.
  knownVariables_.reset();
  if (code != 0) {
    stop();
    return code;
  }
  // The file closes on return; the reader must not keep pointing at it.
  reader_.setDevice(nullptr);
  return 0;
}

// A document with no root, or whose root is not "project", is accepted with 0 and nothing in it is
// read. The attributeTooLong_ flag is checked after each subclass element, since readAttribute
// calls inside parseElement set it.
int XmlParser::readContent() {
  bool found = false;
  if (const int code = readToRootElement(found)) return code;
  if (!found || !isElement(QStringLiteral("project"))) return 0;
  while (isActive() && !isStopRequested() && reader_.readNextStartElement()) {
    int code;
    if (isElement(QStringLiteral("vars"))) {
      code = readVarsElement();
    } else if (isElement(QStringLiteral("loadproperties"))) {
      code = readLoadPropertiesElement();
    } else if (isElement(QStringLiteral("includes"))) {
      code = readIncludesElement();
    } else {
      code = parseElement();
      if (code == 0 && attributeTooLong_) code = failTooLong();
    }
    if (code != 0) return code;
  }
  // A process-wide stop returns kInterrupted, while this parser's own stop ends the file with 0.
  if (platform::stopSignal() != 0) return stoppedReading();
  if (!isActive() || isStopRequested()) return 0;
  // Only white space, comments and processing instructions may follow the root; the
  // reader reports anything else, which then fails the file as not well-formed.
  while (!reader_.atEnd()) reader_.readNext();
  return 0;
}

// Reads tokens up to the root's start tag and measures each DTD token before the reader goes on.
// atEnd also turns true on a reader error, so a broken prolog leaves `found` false.
int XmlParser::readToRootElement(bool& found) {
  found = false;
  while (!reader_.atEnd()) {
    const QXmlStreamReader::TokenType token = reader_.readNext();
    if (token == QXmlStreamReader::StartElement) {
      found = true;
      return 0;
    }
    if (token == QXmlStreamReader::DTD) {
      if (const int code = measureDeclaration()) return code;
    }
  }
  return 0;
}

// Before the reader reads on: from here it would build whatever the declaration adds.
int XmlParser::measureDeclaration() {
  // Example: with 900 of a 1000-character limit already used, room is 100. A declaration adding
  // 150 makes dtdAdditions return 101, which is more than room, so the file fails.
  if (!content_) return 0;
  const qint64 room = kMaxDeclarationAdditions - totals_->declarationAdditions;
  const qint64 added = dtdAdditions(reader_, *content_, room);
  if (added > room) {
    VLOG_ERROR(kTag) << "The document type declaration of '" << platform::readableName(fileName_)
                     << "' makes its entity references and default attributes add more than "
                     << kMaxDeclarationAdditions << " characters, with the files read before it. Line: "
                     << reader_.lineNumber();
    return kDeclarationAddsTooMuch;
  }
  totals_->declarationAdditions += added;
  return 0;
}

int XmlParser::stoppedReading() {
  VLOG_ERROR(kTag) << "The reading of file '" << platform::readableName(fileName_) << "' was cut short by a stop. Line: "
                   << reader_.lineNumber();
  return kInterrupted;
}

int XmlParser::failTooLong() {
  VLOG_ERROR(kTag) << "Text too long in an attribute. This XML file: '" << platform::readableName(fileName_)
                   << "'. Line: " << reader_.lineNumber();
  return kTextTooLong;
}

// Each recognised child is read from its attributes alone and then skipped to its end. Other
// children are skipped whole; the "loadproperties" and "includes" readers below follow the same
// pattern.
int XmlParser::readVarsElement() {
  while (!isStopRequested() && readNextStartElement()) {
    if (isElement(QStringLiteral("var"))) {
      const int code = readVar();
      if (code != 0) return code;
    }
    skipCurrentElement();
  }
  return 0;
}

int XmlParser::readLoadPropertiesElement() {
  while (!isStopRequested() && readNextStartElement()) {
    if (isElement(QStringLiteral("file"))) {
      const int code = readPropertiesFile();
      if (code != 0) return code;
    }
    skipCurrentElement();
  }
  return 0;
}

int XmlParser::readIncludesElement() {
  while (!isStopRequested() && readNextStartElement()) {
    if (isElement(QStringLiteral("include"))) {
      const int code = readInclude();
      if (code != 0) return code;
    }
    skipCurrentElement();
  }
  return 0;
}

// All three attributes are read, with expansion, before any check, so an over-long value fails
// even when the name is empty. The name is trimmed before the prefix goes on: varprefix "job" and
// name " a " give "job.a".
int XmlParser::readVar() {
  QString name, value, replaceText;
  readAttribute(QStringLiteral("name"), name);
  readAttribute(QStringLiteral("value"), value);
  readAttribute(QStringLiteral("replace"), replaceText);
  if (attributeTooLong_) return failTooLong();
  name = name.trimmed();
  if (name.isEmpty()) {
    VLOG_ERROR(kTag) << "Empty variable name. This XML file: '" << platform::readableName(fileName_)
                     << "'. Line: " << reader_.lineNumber();
    return kEmptyVariableName;
  }
  const bool replace = isTrue(replaceText.trimmed()) && replaceVariables_;
  name.prepend(variablesPrefix_);
  const VariableFlags flags{false, VariableFlags::kCategoryJob};

  // A read-only name keeps its value, as it always has; a value that names itself (it
  // would never expand to an end) or that is too long fails the file.
  auto refused = [&](int code) {
    const char* what = code == VariablesMgr::kRefersToItself ? "Variable refers to itself"
                       : code == kTextTooLong               ? "Variable value too long"
                                                            : nullptr;
    if (!what) return false;
    VLOG_ERROR(kTag) << what << ": '" << name << "'. This XML file: '" << platform::readableName(fileName_)
                     << "'. Line: " << reader_.lineNumber();
    return true;
  };
  // Only the two refusals named above end the file. Any other code from setLocal, such as
  // kReadOnly, is not returned, and the shared setter is still tried.
  const int code = setLocal(name, value, flags, replace);
  if (refused(code)) return code;
  if (!variablesGetter_ || !variablesSetter_) return 0;
  // Without replace, a variable the getter already knows keeps its value, and the setter is never
  // called for it.
  if (!replace && variablesGetter_->exists(name)) return 0;
  VLOG_INFO(kTag) << "Try to add variable with name: '" << name << "', value: '" << value
                  << "'. This XML file: '" << platform::readableName(fileName_) << "'. Line: " << reader_.lineNumber();
  const int stored = variablesSetter_->set(name, value, flags);
  if (refused(stored)) return stored;
  return 0;
}

// One lookup in each table: a file of a million variables makes a million of these.
int XmlParser::setLocal(const QString& name, const QString& value, VariableFlags flags, bool replace) {
  // A name already local is replaced only with replace; otherwise its first value stays. A name
  // the snapshot knows is left to the snapshot unless replace is set. A read-only known name with
  // replace gives kReadOnly, and anything else is stored locally.
  if (localVariables_.exists(name)) return replace ? localVariables_.set(name, value, flags) : 0;
  VariableFlags known;
  QString knownValue;
  if (knownVariables_ && knownVariables_->get(name, knownValue, &known)) {
    if (!replace) return 0;
    if (known.readOnly) return core_codes::kReadOnly;
  }
  return localVariables_.set(name, value, flags);
}

// Relative paths resolve against the directory of the file being read. An empty path stays empty,
// so the callers' empty checks still apply.
QString XmlParser::absoluteAgainstFile(const QString& path) const {
  if (path.isEmpty()) return path;
  const QString joined = makeAbsolutePath(parentDirOf(fileName_), path);
  return QFileInfo(fileSystemPath(joined)).absoluteFilePath();
}

// The request is logged before the empty check, so an empty "file" attribute is still logged and
// then ignored with 0. Replacing requires both the attribute and replaceVariables_. A missing file
// gives kPropertiesFileMissing.
int XmlParser::readPropertiesFile() {
  QString file, replaceText, prefix;
  readAttribute(QStringLiteral("file"), file);
  readAttribute(QStringLiteral("replace"), replaceText);
  readAttribute(QStringLiteral("varprefix"), prefix);
  if (attributeTooLong_) return failTooLong();
  file = absoluteAgainstFile(file.trimmed());
  const qint64 line = reader_.lineNumber();
  VLOG_INFO(kTag) << "Try to load properties file: '" << platform::readableName(file) << "'. This XML file: '"
                  << platform::readableName(fileName_) << "'. Line: " << line;
  if (file.isEmpty()) return 0;
  if (!fileExists(file)) {
    VLOG_ERROR(kTag) << "Properties file ('" << platform::readableName(file) << "') not found. This XML file: '"
                     << platform::readableName(fileName_) << "'. Line: " << line;
    return kPropertiesFileMissing;
  }
  const int code = propertiesFile_.load(file, nullptr, variablesSetter_,
                                        isTrue(replaceText.trimmed()) && replaceVariables_,
                                        prefix.trimmed());
  if (code != 0) {
    VLOG_ERROR(kTag) << "Failed to read properties file ('" << platform::readableName(file) << "'). Error: " << code
                     << ". This XML file: '" << platform::readableName(fileName_) << "'. Line: " << line;
  }
  return code;
}

// Here "replace" passes to the callback as the attribute alone, without replaceVariables_. The
// prefixes pass trimmed but not normalized; the included reader's parseDevice adds the dot.
// Without a callback, the include is logged and ignored.
int XmlParser::readInclude() {
  QString file, replaceText, variablesPrefix, objectPrefix;
  readAttribute(QStringLiteral("file"), file);
  readAttribute(QStringLiteral("replace"), replaceText);
  readAttribute(QStringLiteral("varprefix"), variablesPrefix);
  readAttribute(QStringLiteral("objprefix"), objectPrefix);
  if (attributeTooLong_) return failTooLong();
  file = absoluteAgainstFile(file.trimmed());
  VLOG_INFO(kTag) << "Try to include other XML file: '" << platform::readableName(file) << "'. This XML file: '"
                  << platform::readableName(fileName_) << "'. Line: " << reader_.lineNumber();
  if (!includeCallback_) return 0;
  return includeCallback_->includeXml(callerId_, fileName_, file, isTrue(replaceText.trimmed()),
                                      variablesPrefix.trimmed(), objectPrefix.trimmed());
}

void XmlParser::logIncludeRequest(const QString& tag, const QString& callerId, const QString& parentFile,
                                  const QString& thisFile, bool replaceVariables, const QString& variablesPrefix,
                                  const QString& objectPrefix) {
  VLOG_INFO(tag) << "Tries to include XML. Caller id: '" << callerId << "'. Parent file: '"
                 << platform::readableName(parentFile) << "'. This file: '" << platform::readableName(thisFile)
                 << "'. Replace variables: '" << (replaceVariables ? "yes" : "no") << "'. Variables prefix: '"
                 << variablesPrefix << "'. Object prefix: '" << objectPrefix << "'";
}

// Returns false on an inactive parser. The watcher sees the current name, the name asked for, and
// false for "element".
bool XmlParser::isElement(const QString& name) const {
  if (!isActive()) return false;
  if (nameWatcher_) nameWatcher_(reader_.name().toString(), name, false);
  return reader_.name().compare(name, Qt::CaseInsensitive) == 0;
}

// Both wrappers do nothing once stop has cleared the reader.
bool XmlParser::readNextStartElement() { return isActive() && reader_.readNextStartElement(); }

void XmlParser::skipCurrentElement() {
  if (isActive()) reader_.skipCurrentElement();
}

// Only a value containing '$' is expanded, and lookup tries local variables before the snapshot. A
// failed expansion sets attributeTooLong_, and the flag stays set until the next file. The call
// still returns true.
bool XmlParser::readAttribute(const QString& name, QString& out) {
  if (!isActive()) return false;
  if (nameWatcher_) nameWatcher_(reader_.name().toString(), name, true);
  const QXmlStreamAttributes attributes = reader_.attributes();
  if (!attributes.hasAttribute(name)) return false;
  QString value = attributes.value(name).toString();
  const ReferenceLookup local = [this](const QString& variable, QString& found) {
    return localVariables_.get(variable, found) == 0 || (knownVariables_ && knownVariables_->get(variable, found));
  };
  if (value.contains(QLatin1Char('$')) && expandReferences(QLatin1Char('$'), local, value) != 0)
    attributeTooLong_ = true;
  out = value;
  return true;
}

// An absent "enable" means enabled; a present one disables only when its expanded value reads as
// false.
bool XmlParser::isEnabled() {
  if (!isActive()) return false;
  QString value;
  if (!readAttribute(QStringLiteral("enable"), value)) return true;
  return !isFalse(value);
}
