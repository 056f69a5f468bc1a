#include "core/log_appenders.h"
#include "core/logger.h"
#include "core/memory_reserve.h"
#include "manager/build_manager.h"
#include "manager/result_codes.h"
#include "manager/stop_policy.h"
#include "platform/broken_pipe.h"
#include "platform/file_name_codec.h"
#include "platform/process_tree.h"

#include <QCoreApplication>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace {

std::terminate_handler g_previousTerminate = nullptr;

// Memory that runs out where no step of the run can take the failure (a destructor, the
// finish itself) still ends the run with a last log line and its exit code, and ends
// what the run started; anything else ends it as it would have.
[[noreturn]] void onTerminate() {
  bool outOfMemory = false;
  try {
    if (const std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  if (!outOfMemory) {
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
  }
  noteMemoryRanOut();
  try {
    (void)platform::endDescendants(0);
    logger::writeLastLine(logger::LogError, QStringLiteral("Mgr"),
                          QStringLiteral("Finish. Memory ran out: the run was ended with exit code ") +
                              QString::number(manager_codes::kOutOfMemory) + QLatin1Char('.'));
  } catch (...) {
  }
  std::_Exit(manager_codes::kOutOfMemory);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that it is there whenever memory runs out.
  holdMemoryReserve(kMemoryReserveBytes);
  g_previousTerminate = std::set_terminate(&onTerminate);
  // The log lives as long as the process: a stop's last line may come while it exits.
  logger::LogManager* log = logger::LogManager::instance();
  log->addRef();
  log->addAppender(new logger::LogAppenderFile(logger::LogAppenderFile::kDefaultSizeLimit));
  log->addAppender(new logger::LogAppenderConsole);
  log->setLevel(logger::LogTrace);
  for (std::uint64_t bit : {logger::FilterTaskManager, logger::FilterTaskDetails, logger::FilterTaskBuild,
                            logger::FilterTaskCopy, logger::FilterCopyFiles})
    log->setFilter(bit);

  auto app = std::make_unique<QCoreApplication>(argc, argv);
  platform::keepFileNameBytes();
  if (const int error = platform::installBrokenPipeHandler())
    VLOG_WARNING("Mgr") << "A console that closes ends the run. Native error: " << error;
  // Before the run starts anything.
  StopPolicy::install();

  auto manager = std::make_unique<BuildManager>();
  (void)manager->init();  // logged
  const int result = manager->start(argc, argv);
  // A program left running after its waiting time, and whatever the children started.
  const int ended = platform::endDescendants();
  // The runners pass on the last output of the programs they left running.
  manager.reset();
  if (ended != 0)
    VLOG_WARNING("Mgr") << "Finish. Processes still running at the end of the run were ended: " << ended << ".";
  const int exitCode = StopPolicy::exitCode(result);
  app.reset();
  return exitCode;
}
