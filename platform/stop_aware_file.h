#pragma once

#include <QIODevice>
#include <QString>

namespace platform {

// A file read as it comes, whatever it is: a pipe waits for its writer, a terminal for its
// user. The open and every read wait as long as the file makes them, but give up once a
// stop has come (stopped() then holds: kStopped), so that a named pipe that no one writes never
// outlasts a stop. Read-only and sequential; links are followed.
class StopAwareFile : public QIODevice {
 public:
  StopAwareFile() = default;
  ~StopAwareFile() override;
  StopAwareFile(const StopAwareFile&) = delete;
  StopAwareFile& operator=(const StopAwareFile&) = delete;

  // 0, or errno: kStopped when a stop cut the open short.
  [[nodiscard]] int openForReading(const QString& path);
  void close() override;
  bool isSequential() const override { return true; }

  // What ended the open or a read early, 0 for nothing: a read it ends gives -1. A read
  // error is no end of the file.
  int error() const { return error_; }
  // Whether that was the stop.
  bool stopped() const;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace platform
