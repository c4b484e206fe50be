/*
 * Writes each line under one lock to a capture function, a standard stream or a file that is
 * reopened for every line.
 */
#include "ZEMTrace.h"

#include <cstdio>

ZEMTrace::ZEMTrace(const char* name, const char* description, int active, const char* sink,
                   int bufferSize)
    : _Name(name ? name : ""),
      _Description(description ? description : ""),
      _Active(active),
      _Sink(sink ? sink : "STDERR"),
      _BufferSize(bufferSize) {}

void ZEMTrace::SetCapture(std::function<void(const std::string&)> capture) {
  std::lock_guard<std::mutex> guard(_Lock);
  _Capture = std::move(capture);
}

void ZEMTrace::TraPutLN(const char* text) {
  std::string line(text ? text : "");
  // The limit counts bytes without the line end; 0 or less means no limit.
  if (_BufferSize > 0 && line.size() > static_cast<size_t>(_BufferSize)) line.resize(static_cast<size_t>(_BufferSize));
  std::lock_guard<std::mutex> guard(_Lock);
  // Tested before _Active, so a capture also receives a silent channel's lines. It runs under
  // _Lock and must not call this channel's TraPutLN or SetCapture.
  if (_Capture) {
    _Capture(line);
    return;
  }
  if (!_Active) return;
  if (_Sink == "STDERR" || _Sink == "STDOUT") {
    std::FILE* out = _Sink == "STDERR" ? stderr : stdout;
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    return;
  }
  if (std::FILE* out = std::fopen(_Sink.c_str(), "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}
