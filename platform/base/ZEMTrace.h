// ZEMTrace: a named trace channel that writes whole lines to its sink.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class ZEMTrace {
 public:
  // sink is "STDERR", "STDOUT", or the path of a file lines are appended to.
  // active 0 makes the channel silent. bufferSize bounds one line (longer
  // lines are cut).
  ZEMTrace(const char* name, const char* description, int active, const char* sink, int bufferSize);
  ~ZEMTrace() = default;
  ZEMTrace(const ZEMTrace&) = delete;
  ZEMTrace& operator=(const ZEMTrace&) = delete;

  // Writes text and a line end to the sink (or to the capture, when set).
  void TraPutLN(const char* text);

  // Sends the lines to capture instead of the sink while it is set; an empty
  // function restores the sink. For hosts and tests that read the lines.
  void SetCapture(std::function<void(const std::string&)> capture);

  const std::string& GetName() const { return _Name; }
  const std::string& GetDescription() const { return _Description; }
  const std::string& GetSink() const { return _Sink; }
  bool IsActive() const { return _Active != 0; }
  int GetBufferSize() const { return _BufferSize; }

 private:
  std::string _Name;
  std::string _Description;
  int _Active;
  std::string _Sink;
  int _BufferSize;
  std::function<void(const std::string&)> _Capture;
  std::mutex _Lock;
};
