/*
 * Keeps named texts in a map ordered without regard to case, guarded by the store's mutex, and
 * lets snapshots read the store as it stood when they were taken. A set passes the read-only
 * check, the trigger's replacement, the length and total limits and, when turned on, the
 * self-reference test before the entry changes. Long values that passed that test are listed
 * process-wide with a holder count, so a text shared between stores is tested once per name.
 * Snapshots register with the store, which copies into them each entry they saw just before it
 * changes or goes.
 */
#include "core/variables_mgr.h"

#include "core/logger.h"
#include "core/result_codes.h"
#include "core/text_limit.h"

#include <QMutexLocker>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {
constexpr int kNotFound = core_codes::kNotFound;

// Below this length a value is tested again rather than listed.
constexpr int kSharedTestLength = 1024;
// A text kept under more names than this is simply tested again for the next one.
constexpr int kMaxNamesPerText = 8;

// Long texts whose self-reference test passed, by the address and length of their
// characters. A value handed from store to store (copied, loaded into a target, stored
// again) is one shared text, so it is tested once however many stores keep it. A text
// is listed only while some store keeps it, so its address cannot stand for another
// text meanwhile.
class PassedTexts {
 public:
  // The record holds the names the text passed under; a name not among them is tested again, since
  // the test depends on the name as well as the text.
  bool passed(const QString& name, const QString& text) {
    QMutexLocker lock(&mutex_);
    const auto it = records_.find(keyOf(text));
    return it != records_.end() && it->second.names.contains(name.trimmed(), Qt::CaseInsensitive);
  }
  // One more store keeps the text, tested under name.
  void keep(const QString& name, const QString& text) {
    QMutexLocker lock(&mutex_);
    // operator[] makes an empty record on the first keep; each keep adds one holder and each
    // release takes one away, so keeps and releases must pair up per store entry.
    Record& record = records_[keyOf(text)];
    ++record.holders;
    const QString wanted = name.trimmed();
    // Past 8 names the holder still counts but the name is not listed, so passed stays false for
    // that name and its store tests the text each time.
    if (record.names.size() < kMaxNamesPerText && !record.names.contains(wanted, Qt::CaseInsensitive))
      record.names << wanted;
  }
  void release(const QString& text) {
    QMutexLocker lock(&mutex_);
    const auto it = records_.find(keyOf(text));
    // The record goes when its last holder releases it; a release for a text that is not listed
    // does nothing.
    if (it != records_.end() && --it->second.holders <= 0) records_.erase(it);
  }

 private:
  using Key = std::pair<const QChar*, int>;
  struct Record {
    int holders = 0;
    QStringList names;
  };
  // Two QStrings sharing one buffer through Qt's implicit sharing give the same key; an equal text
  // in a buffer of its own gives another key and is tested apart.
  static Key keyOf(const QString& text) { return {text.constData(), text.size()}; }

  QMutex mutex_;
  std::map<Key, Record> records_;
};

// Never destroyed: a store may outlive the statics of this file.
PassedTexts& passedTexts() {
  static PassedTexts* const instance = new PassedTexts;
  return *instance;
}

thread_local std::uint64_t g_selfReferenceTests = 0;

// Names over 200 characters are cut for logging, with "..." added.
QString shownName(const QString& name) { return name.size() > 200 ? name.left(200) + QStringLiteral("...") : name; }

// Counts UTF-16 units of name and value, the unit that total_ and kMaxVariablesTotal use.
qint64 sizeOf(const QString& name, const QString& value) { return qint64(name.size()) + value.size(); }

}  // namespace

// Example: name "a" and value "x${ a }": the '$' at 1 is followed by '{', the '}' is at 6, the
// blanks around "a" are skipped, and the name matches with start 1, so true. For "${a}" the match
// spans the whole value (start 0, end 3 = size - 1), so the result is false.
bool refersToItself(const QString& name, const QString& value) {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return false;
  // From reference to reference by the library's search for one character, never
  // character by character here: a value may hold millions of them.
  const QChar* text = value.constData();
  const int size = value.size();
  // A '$' in the last place cannot open a reference, which ends the loop.
  for (int start = value.indexOf(QLatin1Char('$')); start >= 0 && start + 1 < size;
       start = value.indexOf(QLatin1Char('$'), start + 1)) {
    if (text[start + 1] != QLatin1Char('{')) continue;
    const int end = value.indexOf(QLatin1Char('}'), start + 2);
    // No '}' after this point means no later "${" can be closed either.
    if (end < 0) break;
    int first = start + 2;
    int last = end;
    while (first < last && text[first].isSpace()) ++first;
    while (last > first && text[last - 1].isSpace()) --last;
    if (last - first == wanted.size() &&
        QStringView(text + first, last - first).compare(wanted, Qt::CaseInsensitive) == 0 &&
        (start != 0 || end != size - 1))
      return true;
    // The loop then searches on from just past the closing brace.
    start = end;
  }
  return false;
}

// Reads the counter of the calling thread only; each thread's counter starts at zero.
std::uint64_t selfReferenceTests() { return g_selfReferenceTests; }

// Snapshots must first receive every entry they saw, which preserveAllLocked does through
// snapshots_, before their store_ is cleared; after that they answer from kept_ alone. The entries
// then give back their shared test records.
VariablesMgr::~VariablesMgr() {
  QMutexLocker lock(&mutex_);
  preserveAllLocked();
  for (VariablesSnapshot* snapshot : snapshots_) snapshot->store_ = nullptr;
  for (const auto& item : map_) releaseLocked(item.second);
}

bool VariablesMgr::exists(const QString& name) {
  QMutexLocker lock(&mutex_);
  return map_.find(name) != map_.end();
}

int VariablesMgr::count() {
  QMutexLocker lock(&mutex_);
  return static_cast<int>(map_.size());
}

// Returns map_.end() for an index outside 0..count-1. Example: size 100, index 90, cursor at 88:
// the end is 9 steps away and the start 90, so it begins at the last entry; the cursor is only 2
// away, so it steps 2 from the cursor.
VariablesMgr::Map::const_iterator VariablesMgr::atLocked(int index) {
  const int size = static_cast<int>(map_.size());
  if (index < 0 || index >= size) return map_.end();
  // Step from whichever of the start, the end and the cursor is nearest.
  Map::const_iterator it = map_.begin();
  int from = 0;
  if (size - 1 - index < index) {
    it = std::prev(map_.end());
    from = size - 1;
  }
  if (cursorIndex_ >= 0 && std::abs(index - cursorIndex_) < std::abs(index - from)) {
    it = cursor_;
    from = cursorIndex_;
  }
  std::advance(it, index - from);
  // The cursor stays valid while values change in place; inserts and erases shift indexes, so they
  // reset cursorIndex_ to -1.
  cursor_ = it;
  cursorIndex_ = index;
  return it;
}

int VariablesMgr::getAt(int index, QString& name, QString& value, VariableFlags& flags) {
  QMutexLocker lock(&mutex_);
  const auto it = atLocked(index);
  // On kNotFound the name, value and flags are left as they were.
  if (it == map_.end()) return kNotFound;
  name = it->first;
  value = it->second.value;
  flags = it->second.flags;
  return 0;
}

int VariablesMgr::getAt(int index, QString& name, QString& value) {
  QMutexLocker lock(&mutex_);
  const auto it = atLocked(index);
  if (it == map_.end()) return kNotFound;
  name = it->first;
  value = it->second.value;
  return 0;
}

int VariablesMgr::getNameAt(int index, QString& name) {
  QMutexLocker lock(&mutex_);
  const auto it = atLocked(index);
  if (it == map_.end()) return kNotFound;
  name = it->first;
  return 0;
}

int VariablesMgr::get(const QString& name, QString& value, VariableFlags& flags) {
  QMutexLocker lock(&mutex_);
  // The lookup is case-blind through the map's comparator.
  const auto it = map_.find(name);
  if (it == map_.end()) return kNotFound;
  value = it->second.value;
  flags = it->second.flags;
  return 0;
}

int VariablesMgr::get(const QString& name, QString& value) {
  QMutexLocker lock(&mutex_);
  const auto it = map_.find(name);
  if (it == map_.end()) return kNotFound;
  value = it->second.value;
  return 0;
}

int VariablesMgr::getFlags(const QString& name, VariableFlags& flags) {
  QMutexLocker lock(&mutex_);
  const auto it = map_.find(name);
  if (it == map_.end()) return kNotFound;
  flags = it->second.flags;
  return 0;
}

// Returns 0 or kRefersToItself, and sets testShared to whether the caller must record the passed
// value as one more shared holder.
int VariablesMgr::refusedLocked(const QString& name, const QString& value, bool& testShared) {
  testShared = false;
  if (!refuseSelfReference_) return 0;
  // Only values of 1024 or more characters go through the shared record; shorter ones are tested
  // on every set.
  testShared = value.size() >= kSharedTestLength;
  if (testShared && passedTexts().passed(name, value)) return 0;
  // Counted only when a test really runs, not when the record answers.
  ++g_selfReferenceTests;
  if (!refersToItself(name, value)) return 0;
  // A refused value takes no holder.
  testShared = false;
  VLOG_ERROR("Variables") << "Variable refers to itself and can never be expanded. Name: '" << name
                          << "'. Value: '" << value.left(200) << "'";
  return kRefersToItself;
}

void VariablesMgr::releaseLocked(const Entry& entry) {
  if (entry.testShared) passedTexts().release(entry.value);
}

void VariablesMgr::preserveLocked(const QString& name, const Entry& entry) {
  for (VariablesSnapshot* snapshot : snapshots_) {
    // born <= seenBirths_ means the entry existed when the snapshot was taken. emplace leaves a
    // name already kept alone, so the snapshot keeps the oldest state, and the copy carries no
    // shared record.
    if (entry.born <= snapshot->seenBirths_)
      snapshot->kept_.emplace(name, Entry{entry.flags, entry.value, false, entry.born});
  }
}

void VariablesMgr::preserveAllLocked() {
  if (snapshots_.empty()) return;
  for (const auto& item : map_) preserveLocked(item.first, item.second);
}

int VariablesMgr::setLocked(const QString& name, const QString& value, const VariableFlags* flags) {
  // One search gives both whether the name is there, compared case-blind, and the insertion hint
  // for a new entry.
  auto it = map_.lower_bound(name);
  const bool found = it != map_.end() && !CaseBlindLess()(name, it->first);
  // Read-only entries are refused before the trigger is asked.
  if (found && it->second.flags.readOnly) return kReadOnly;

  QString replacement;
  // The trigger may replace the value; the limits and the test then apply to the replacement.
  const bool replaced = trigger_ && trigger_->onVariableSet(name, value, replacement);
  const QString& stored = replaced ? replacement : value;
  if (!fitsTextLimit(stored.size())) {
    countTextLimitHit();
    VLOG_ERROR("Variables") << "Text too long: the value of the variable '" << shownName(name) << "' has "
                            << stored.size() << " characters, more than " << kMaxTextLength << ".";
    return core_codes::kTextTooLong;
  }
  // An existing entry keeps its first spelling, so that spelling is what gets counted. Example:
  // total 100, an existing "Path" of 10 characters set to 30: 100 - 14 + 34 = 120.
  const qint64 total =
      total_ - (found ? sizeOf(it->first, it->second.value) : 0) + sizeOf(found ? it->first : name, stored);
  if (total > kMaxVariablesTotal) {
    countTextLimitHit();
    VLOG_ERROR("Variables") << "Too much text: storing the variable '" << shownName(name)
                            << "' would make the variables of its store hold " << total
                            << " characters, more than " << kMaxVariablesTotal << ".";
    return core_codes::kTextTooLong;
  }
  bool testShared = false;
  // Every refusal comes before this point, so a refused set changes neither the store, its
  // snapshots nor the shared record.
  if (const int refused = refusedLocked(name, stored, testShared)) return refused;

  // Snapshots take the old entry before it is overwritten.
  if (found) preserveLocked(it->first, it->second);
  // Kept before the old entry lets go, so that storing a value again keeps its record.
  if (testShared) passedTexts().keep(name, stored);
  if (found) {
    releaseLocked(it->second);
    it->second.value = stored;
    it->second.testShared = testShared;
    // Without flags an existing entry keeps its own.
    if (flags) it->second.flags = *flags;
  } else {
    // ++births_ gives each new entry a number above every open snapshot's seenBirths_, so those
    // snapshots do not see it.
    map_.emplace_hint(it, name, Entry{flags ? *flags : VariableFlags{}, stored, testShared, ++births_});
    // An insert shifts the indexes after it, so the cursor is dropped.
    cursorIndex_ = -1;
  }
  total_ = total;
  return 0;
}

int VariablesMgr::set(const QString& name, const QString& value, VariableFlags flags) {
  QMutexLocker lock(&mutex_);
  return setLocked(name, value, &flags);
}

int VariablesMgr::set(const QString& name, const QString& value) {
  QMutexLocker lock(&mutex_);
  return setLocked(name, value, nullptr);
}

int VariablesMgr::remove(const QString& name) {
  QMutexLocker lock(&mutex_);
  const auto it = map_.find(name);
  if (it == map_.end()) return kNotFound;
  preserveLocked(it->first, it->second);
  releaseLocked(it->second);
  // total_ falls by the stored spelling and its value.
  total_ -= sizeOf(it->first, it->second.value);
  map_.erase(it);
  cursorIndex_ = -1;
  return 0;
}

int VariablesMgr::clear() {
  QMutexLocker lock(&mutex_);
  preserveAllLocked();
  for (const auto& item : map_) releaseLocked(item.second);
  map_.clear();
  total_ = 0;
  cursorIndex_ = -1;
  return 0;
}

void VariablesMgr::setRefuseSelfReference(bool refuse) {
  QMutexLocker lock(&mutex_);
  refuseSelfReference_ = refuse;
}

void VariablesMgr::setTrigger(IVariablesSetTrigger* trigger) {
  QMutexLocker lock(&mutex_);
  trigger_ = trigger;
}

// A null source copies nothing and gives 0. count() is read again before each step.
int copyVariables(VariablesMgr& destination, IVariablesGetter* source, bool overwrite) {
  if (!source) return 0;
  int result = 0;
  QString name;
  QString value;
  VariableFlags flags;
  for (int index = 0; index < source->count(); ++index) {
    // An index that no longer reads is skipped.
    if (source->getAt(index, name, value, flags) != 0) continue;
    // result holds only the last set's code; with overwrite false and the name present, no set is
    // done and result is unchanged.
    if (overwrite || !destination.exists(name)) result = destination.set(name, value, flags);
  }
  return result;
}

VariablesSnapshot::VariablesSnapshot(IVariablesGetter* source) {
  // The births count is read under the store's lock together with joining snapshots_, so no set
  // can fall between the two.
  if (auto* store = dynamic_cast<VariablesMgr*>(source)) {
    QMutexLocker lock(&store->mutex_);
    store_ = store;
    seenBirths_ = store->births_;
    store->snapshots_.push_back(this);
  } else if (source) {
    // Any other getter is copied into a fresh store that has no trigger and refuses no
    // self-reference. A null source gives a snapshot with neither store nor copy.
    copy_ = std::make_unique<VariablesMgr>();
    (void)copyVariables(*copy_, source, true);  // a plain store refuses nothing
  }
}

VariablesSnapshot::~VariablesSnapshot() {
  // A copied snapshot, or one whose store has ended, has nothing to leave.
  if (!store_) return;
  QMutexLocker lock(&store_->mutex_);
  auto& snapshots = store_->snapshots_;
  snapshots.erase(std::remove(snapshots.begin(), snapshots.end(), this), snapshots.end());
}

const VariablesMgr::Entry* VariablesSnapshot::findLocked(const QString& name) const {
  const auto kept = kept_.find(name);
  // A kept entry answers first, as the state when the snapshot was taken; an empty optional reads
  // as absent.
  if (kept != kept_.end()) return kept->second ? &*kept->second : nullptr;
  if (!store_) return nullptr;
  const auto it = store_->map_.find(name);
  // A live entry counts only if it was born by the time the snapshot was taken.
  return it == store_->map_.end() || it->second.born > seenBirths_ ? nullptr : &it->second;
}

bool VariablesSnapshot::exists(const QString& name) {
  QString value;
  return get(name, value);
}

bool VariablesSnapshot::get(const QString& name, QString& value, VariableFlags* flags) {
  if (copy_) {
    VariableFlags found;
    if (copy_->get(name, value, found) != 0) return false;
    if (flags) *flags = found;
    return true;
  }
  QMutex* mutex = store_ ? &store_->mutex_ : nullptr;
  // With store_ null (the store ended, or there was no source) QMutexLocker locks nothing and only
  // kept_ is read.
  QMutexLocker lock(mutex);
  const VariablesMgr::Entry* entry = findLocked(name);
  if (!entry) return false;
  value = entry->value;
  if (flags) *flags = entry->flags;
  return true;
}
