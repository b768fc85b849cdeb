// gamutry-lookup: converts colours read from standard input through one
// profile, one colour per line, in the manner of a CMM's command-line lookup.
//
// Values are on the converter's scales: device channels 0..65535; Lab in the
// full-range 16-bit encoding (L* = 100 v / 65535, a* = b* = v / 257 - 128);
// XYZ with 1.0 = 32768. With -f float the same scales are used unquantised.
//
// Exit status: 0 all lines converted; 1 bad usage; 2 the profile could not be
// opened, read or prepared; 3 some input lines were malformed (each reported
// on standard error with its line number and skipped).

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace {

const char USAGE[] =
    "Usage: gamutry-lookup [-d a2b|b2a] [-i intent] [-w 0|1|2] [-f 16|float] PROFILE\n"
    "Converts colours through an ICC profile. Reads one colour per line from\n"
    "standard input (whitespace-separated numbers) and prints one converted\n"
    "colour per line.\n"
    "\n"
    "  -d a2b|b2a   direction: device to PCS (a2b, default) or PCS to device\n"
    "  -i 0..9      table number (rendering intent): 0 perceptual, 1 relative\n"
    "               colorimetric (default), 2 saturation\n"
    "  -w 0|1|2     white mode: 0 relative (default), 1 absolute, 2 absolute with\n"
    "               the media white normalised to Y = 100\n"
    "  -f 16|float  number format: 16-bit integers (default) or floating point\n"
    "  --help       this text\n"
    "\n"
    "Scales: device channels 0..65535 for 0..100 %; Lab as full-range 16-bit\n"
    "codes (L* = 100 v / 65535, a* = b* = v / 257 - 128, neutral 32896); XYZ\n"
    "with 1.0 = 32768. The float format uses the same scales.\n"
    "\n"
    "Exit status: 0 success, 1 bad usage, 2 profile not usable, 3 some input\n"
    "lines malformed (reported with their line numbers and skipped).\n";

int usageError(const char* fmt, const char* arg) {
  std::fprintf(stderr, "gamutry-lookup: ");
  std::fprintf(stderr, fmt, arg);
  std::fprintf(stderr, "\n(try gamutry-lookup --help)\n");
  return 1;
}

int profileError(const std::string& reason) {
  std::fprintf(stderr, "gamutry-lookup: %s\n", reason.c_str());
  dumpLog();
  clearLog();
  return 2;
}

// Parses the numbers of one line; false when a field is not a number, not
// finite, out of range for the 16-bit format, or the count is wrong.
bool parseLine(const char* line, bool float16, size_t channels, std::vector<double>* values,
               std::string* why) {
  values->clear();
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(p, &end);
    if (end == p || (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n')) {
      *why = "not a number";
      return false;
    }
    if (!std::isfinite(v) || errno == ERANGE) {
      *why = "number out of range";
      return false;
    }
    if (!float16 && (v < 0 || v > 65535 || v != std::floor(v))) {
      *why = "16-bit values are whole numbers 0..65535";
      return false;
    }
    values->push_back(v);
    p = end;
  }
  if (values->size() != channels) {
    *why =
        "expected " + std::to_string(channels) + " values, found " + std::to_string(values->size());
    return false;
  }
  return true;
}

// Colours per converter call. Input is gathered into blocks of up to this
// many colours, so that a large input reaches the converter in buffers big
// enough for it to split over the cores (it does from 32768 pixels on); a
// block goes out early when no more input is waiting (see LineReader).
constexpr size_t BLOCK = 131072;

// Lines of standard input, read in large chunks. Before a read that could
// wait for the writer, `idle` runs: the colours gathered so far are
// converted and printed then, not held back while the writer waits for them.
class LineReader {
 public:
  // The next line with its newline (the last one may lack it); false at the
  // end of the input.
  template <class Idle>
  bool next(std::string* line, Idle idle) {
    line->clear();
    for (;;) {
      const char* from = buf_.data() + begin_;
      const char* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
      if (nl) {
        line->append(from, size_t(nl + 1 - from));
        begin_ = size_t(nl + 1 - buf_.data());
        return true;
      }
      line->append(from, size_t(end_ - begin_));
      begin_ = end_ = 0;
      if (eof_) return !line->empty();
      pollfd p = {0, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) idle();
      const ssize_t n = ::read(0, buf_.data(), buf_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        eof_ = true;
      else
        end_ = size_t(n);
    }
  }

 private:
  std::vector<char> buf_ = std::vector<char>(65536);
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
};

// The colours read so far, in the number format chosen, converted and
// printed together.
struct Block {
  csICCProfileConverter* conv;
  bool useFloat;
  size_t nIn, nOut, count = 0;
  std::vector<uint16_t> in16, out16;
  std::vector<double> inF, outF;

  Block(csICCProfileConverter* c, bool f)
      : conv(c),
        useFloat(f),
        nIn(size_t(c->numInputChannels())),
        nOut(size_t(c->numOutputChannels())) {
    (useFloat ? inF.resize(BLOCK * nIn) : in16.resize(BLOCK * nIn));
    (useFloat ? outF.resize(BLOCK * nOut) : out16.resize(BLOCK * nOut));
  }
  bool full() const { return count == BLOCK; }
  void add(const std::vector<double>& values) {
    for (size_t c = 0; c < nIn; ++c) {
      if (useFloat)
        inF[count * nIn + c] = values[c];
      else
        in16[count * nIn + c] = uint16_t(values[c]);
    }
    ++count;
  }
  void convertAndPrint() {
    if (count == 0) return;
    if (useFloat)
      conv->convert(inF.data(), outF.data(), unsigned(count), 0, 0);
    else
      conv->convert(in16.data(), out16.data(), unsigned(count), 0, 0);
    for (size_t p = 0; p < count; ++p) {
      for (size_t c = 0; c < nOut; ++c) {
        if (useFloat)
          std::printf(c ? " %.4f" : "%.4f", outF[p * nOut + c]);
        else
          std::printf(c ? " %u" : "%u", unsigned(out16[p * nOut + c]));
      }
      std::printf("\n");
    }
    count = 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int dir = 0, intent = 1, wmode = 0;
  bool useFloat = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    const bool takesValue = a == "-d" || a == "-i" || a == "-w" || a == "-f";
    if (takesValue && i + 1 >= argc) return usageError("option %s needs a value", a.c_str());
    if (a == "-d") {
      const std::string v = argv[++i];
      if (v == "a2b")
        dir = 0;
      else if (v == "b2a")
        dir = 1;
      else
        return usageError("direction must be a2b or b2a, not '%s'", v.c_str());
    } else if (a == "-i") {
      const std::string v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '9')
        return usageError("intent must be 0..9, not '%s'", v.c_str());
      intent = v[0] - '0';
    } else if (a == "-w") {
      const std::string v = argv[++i];
      if (v != "0" && v != "1" && v != "2")
        return usageError("white mode must be 0, 1 or 2, not '%s'", v.c_str());
      wmode = v[0] - '0';
    } else if (a == "-f") {
      const std::string v = argv[++i];
      if (v == "16")
        useFloat = false;
      else if (v == "float")
        useFloat = true;
      else
        return usageError("format must be 16 or float, not '%s'", v.c_str());
    } else if (!a.empty() && a[0] == '-') {
      return usageError("unknown option %s", a.c_str());
    } else if (path) {
      return usageError("only one profile, but also got %s", a.c_str());
    } else {
      path = argv[i];
    }
  }
  if (!path) return usageError("%s", "no profile given");

  FILE* f = std::fopen(path, "rb");
  if (!f) return profileError(std::string("cannot open ") + path + ": " + std::strerror(errno));
  std::unique_ptr<csICCProfile> profile(new csICCProfile);
  const int rc = profile->setProfile(f);
  std::fclose(f);
  if (rc != 0) return profileError(std::string("cannot read profile ") + path);
  csICCProfileConverter conv(profile.get(), dir, intent, wmode);
  if (conv.prepare() != 0)
    return profileError(std::string("cannot prepare the conversion for ") + path);
  clearLog();  // the load's informational entries are of no use here

  const size_t nIn = size_t(conv.numInputChannels());
  Block block(&conv, useFloat);
  std::vector<double> values;
  std::string line, why;
  LineReader input;
  unsigned long lineNo = 0;
  int status = 0;
  auto flush = [&] {
    block.convertAndPrint();
    std::fflush(stdout);
  };
  while (input.next(&line, flush)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;  // blank
    if (!parseLine(line.c_str(), useFloat, nIn, &values, &why)) {
      std::fprintf(stderr, "gamutry-lookup: line %lu: %s (skipped)\n", lineNo, why.c_str());
      status = 3;
      continue;
    }
    block.add(values);
    if (block.full()) block.convertAndPrint();
  }
  block.convertAndPrint();
  return status;
}
