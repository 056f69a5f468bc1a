/*
 * Implements the execute methods of the interpreter's built-in functions. Most first check their
 * argument count, then read their arguments, write the answer into *result and return kOk, or
 * kWrongArgumentCount, core_codes::kTextTooLong or core_codes::kSystemCallFailed. The variable
 * readers go to the getter, the file and folder tests share one answer helper, and the comma-list
 * functions share helpers that split, clean and join lists with case-folded duplicate removal.
 * Functions that could build long texts check the text limit before building them.
 */
#include "intr/builtin_functions.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/os_info.h"
#include "core/path_utils.h"
#include "core/result_codes.h"
#include "core/run_variables.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables.h"
#include "intr/result_codes.h"

#include <QSet>
#include <QStringList>

namespace intr {
namespace {

// Reads a variable into *result only when the getter has it.
[[nodiscard]] int readVariable(IVariablesGetter* getter, QLatin1String name, QString* result) {
  // A null getter or a name it lacks leaves *result as it was and still returns kOk.
  if (!getter) return kOk;
  QString value;
  if (getter->get(name, value) == kOk) *result = value;
  return kOk;
}

// The answer of an existence test, or a failure where none can be given.
[[nodiscard]] int existenceAnswer(const QString& path, bool exists, QString* result) {
  // A true answer, or any answer for an empty path, is given at once; only a missing non-empty
  // path asks lookupError, and a nonzero error turns the answer into kSystemCallFailed with
  // *result untouched.
  if (!exists && !path.isEmpty()) {
    if (const int error = lookupError(path)) {
      VLOG_ERROR("Interpreter") << lookupFailureText(path, error) << ".";
      return core_codes::kSystemCallFailed;
    }
  }
  *result = boolText(exists);
  return kOk;
}

// The build variables read as empty unless set.
[[nodiscard]] int readBuildVariable(IVariablesGetter* getter, QLatin1String name, QString* result) {
  // Cleared first, so a missing build variable reads as empty rather than as whatever *result
  // held.
  result->clear();
  return readVariable(getter, name, result);
}

// The length of text once every occurrence of from is replaced by to, as replace
// counts them: without overlaps, from left to right.
qint64 replacedLength(const QString& text, const QString& from, const QString& to) {
  // from must not be empty, or the search would not move forward. Example: text "aaaa", from "aa",
  // to "xyz": matches at 0 and 2, so 4 + 2 * (3 - 2) = 6.
  qint64 occurrences = 0;
  for (int at = text.indexOf(from, 0, Qt::CaseSensitive); at >= 0;
       at = text.indexOf(from, at + from.size(), Qt::CaseSensitive))
    ++occurrences;
  return text.size() + occurrences * (qint64(to.size()) - from.size());
}

// Splits at ",", drops empty parts, trims, keeps the non-empty ones.
QStringList listItems(const QString& list) {
  QStringList items;
  // Example: "a, ,b," gives "a" and "b"; the blank part is dropped after trimming.
  for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString item = part.trimmed();
    if (!item.isEmpty()) items << item;
  }
  return items;
}

// The list and the item of the list builders, already trimmed and expanded: both
// lose their quotes and are trimmed again. False, with the list untouched, when no
// item is left.
bool cleanListAndItem(QString& list, QString& item) {
  stripQuotes(item, true);
  item = item.trimmed();
  // The item is checked first so that, when it is empty, the list stays as the caller passed it.
  if (item.isEmpty()) return false;
  stripQuotes(list, true);
  list = list.trimmed();
  return true;
}

// base as it is, then each item of extra whose name, in any letter case, is not
// there yet; joined by ",".
QString joinUniqueIgnoringCase(const QStringList& base, const QStringList& extra) {
  QStringList kept = base;
  QSet<QString> seen;
  // Duplicates within base stay; only extra is filtered. Example: base "A","b" and extra
  // "a","C","c" give "A,b,C".
  for (const QString& part : base) seen.insert(part.toCaseFolded());
  for (const QString& part : extra) {
    const QString key = part.toCaseFolded();
    if (seen.contains(key)) continue;
    seen.insert(key);
    kept << part;
  }
  return kept.join(QLatin1Char(','));
}

}  // namespace

int FuncExistsProperty::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  const QString name = argument(args[0]);
  *result = boolText(!name.isEmpty() && getter() && getter()->exists(name));
  return kOk;
}

int FuncIsEmpty::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  const QString text = trimmedArgument(args[0]);
  *result = boolText(text.isEmpty() || text == QLatin1String("''") || text == QLatin1String("\"\""));
  return kOk;
}

int FuncIsTrue::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  *result = boolText(isTrue(argument(args[0])));
  return kOk;
}

int FuncIsFalse::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  *result = boolText(isFalse(argument(args[0])));
  return kOk;
}

int FuncReplaceAll::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  QString text = argument(args[0]);
  const QString from = argument(args[1]);
  const QString to = argument(args[2]);
  // An empty text or an empty from returns the text unchanged. The limit is checked only when to
  // is longer than from, since otherwise the text cannot grow.
  if (!text.isEmpty() && !from.isEmpty()) {
    // Checked before the text is built: nested calls multiply it at every level.
    if (to.size() > from.size() && !fitsTextLimit(replacedLength(text, from, to))) return core_codes::kTextTooLong;
    text.replace(from, to, Qt::CaseSensitive);
  }
  *result = text;
  return kOk;
}

int FuncContains::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  *result = boolText(argument(args[0]).contains(argument(args[1]), Qt::CaseSensitive));
  return kOk;
}

int FuncContainsIgnoreCase::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  *result = boolText(argument(args[0]).contains(argument(args[1]), Qt::CaseInsensitive));
  return kOk;
}

int FuncExistsFile::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  const QString path = argument(args[0]);
  // An empty path is answered "false" without a lookup.
  return existenceAnswer(path, !path.isEmpty() && fileExists(path), result);
}

int FuncExistsDir::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  const QString path = argument(args[0]);
  return existenceAnswer(path, !path.isEmpty() && dirExists(path), result);
}

int FuncCombinePath::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  QString base = argument(args[0]);
  *result = combinePath(base, argument(args[1]));
  return kOk;
}

int FuncExtractParentDir::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  const QString path = argument(args[0]);
  *result = path.isEmpty() ? QString() : parentDirOf(path);
  return kOk;
}

int FuncGetBuildConfiguration::execute(const std::vector<QString>&, QString* result) {
  // The build getters ignore their arguments and check no count.
  return readBuildVariable(getter(), run_variables::kCurrentBuildConfiguration, result);
}

int FuncGetBuildPlatform::execute(const std::vector<QString>&, QString* result) {
  return readBuildVariable(getter(), run_variables::kCurrentBuildPlatform, result);
}

int FuncGetBuildTarget::execute(const std::vector<QString>&, QString* result) {
  return readBuildVariable(getter(), run_variables::kCurrentBuildTarget, result);
}

int FuncGetComputerName::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  // Unlike the build getters, these leave *result as it was when the variable is missing.
  return readVariable(getter(), run_variables::kComputerName, result);
}

int FuncGetDomainName::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  return readVariable(getter(), run_variables::kDomainName, result);
}

int FuncGetUserName::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  return readVariable(getter(), run_variables::kUserName, result);
}

int FuncGetUserSid::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  return readVariable(getter(), run_variables::kUserSid, result);
}

int FuncAddToList::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  QString list = trimmedArgument(args[0]);
  QString item = trimmedArgument(args[1]);
  // With no item left, the trimmed first argument comes back without further cleaning.
  if (!cleanListAndItem(list, item)) {
    *result = list;
    return kOk;
  }
  // The bound counts a comma even when none is added. Example: list "a,b" and item "c" give
  // "a,b,c"; list "a," gives "a,c" with no second comma.
  if (!fitsTextLimit(qint64(list.size()) + 1 + item.size())) return core_codes::kTextTooLong;
  if (!list.isEmpty() && !list.endsWith(QLatin1Char(',')) && !item.startsWith(QLatin1Char(',')))
    list += QLatin1Char(',');
  *result = list + item;
  return kOk;
}

int FuncAddToListUnique::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  QString list = trimmedArgument(args[0]);
  QString item = trimmedArgument(args[1]);
  if (!cleanListAndItem(list, item)) {
    *result = list;
    return kOk;
  }
  *result = list.isEmpty() ? item : joinUniqueIgnoringCase(listItems(list), listItems(item));
  return kOk;
}

int FuncRemoveDuplicates::execute(const std::vector<QString>& args, QString* result) {
  if (!hasArgCount(args)) return kWrongArgumentCount;
  // Tests the raw argument; an all-blank one gives an empty result.
  if (args[0].trimmed().isEmpty()) {
    result->clear();
    return kOk;
  }
  QString list = argument(args[0]).trimmed();
  // Without a comma there is nothing to remove.
  if (!list.contains(QLatin1Char(','))) {
    *result = list;
    return kOk;
  }
  *result = joinUniqueIgnoringCase(QStringList(), listItems(list));
  return kOk;
}

int FuncIsOs::execute(const std::vector<QString>& args, QString* result) {
  // At least argCount() arguments are needed; more are accepted.
  if (args.size() < static_cast<size_t>(argCount())) return kWrongArgumentCount;
  const QString os = currentOsName();
  *result = falseString();
  for (const QString& arg : args) {
    const QString name = argument(arg).trimmed();
    if (name.isEmpty()) continue;
    // An argument without a comma decides the answer at once, whether it matches or not.
    if (!name.contains(QLatin1Char(','))) {
      if (name.compare(os, Qt::CaseInsensitive) == 0) *result = trueString();
      return kOk;
    }
    // A comma list is true when any trimmed part names the current OS, ignoring case; otherwise
    // the next argument is tried.
    for (const QString& part : name.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      if (argument(part).trimmed().compare(os, Qt::CaseInsensitive) == 0) {
        *result = trueString();
        return kOk;
      }
    }
  }
  return kOk;
}

int FuncIsOsWindows::execute(const std::vector<QString>&, QString* result) {
  *result = boolText(kOwnOsCode == OsWindows);
  return kOk;
}

int FuncIsOsMacos::execute(const std::vector<QString>&, QString* result) {
  *result = boolText(kOwnOsCode == OsMacos);
  return kOk;
}

int FuncIsOsLinux::execute(const std::vector<QString>&, QString* result) {
  *result = boolText(kOwnOsCode == OsLinux);
  return kOk;
}

}  // namespace intr
