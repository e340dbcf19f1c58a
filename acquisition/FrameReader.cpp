#include "acquisition/FrameReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "acquisition/ReadingDisplay.h"
#include "platform/SerialApi.h"
#include "port/PortConnection.h"
#include "text/OutputTexts.h"
#include "text/StatusTexts.h"

namespace ranvel {

using namespace platform;

std::int32_t Running = 0;
std::uint32_t BytesRead = 0;
std::string FrameText;

namespace {

constexpr DWORD kBufferSize = 64;
constexpr int kAttempts = 4;
// Reads after the first within one attempt: one to fill a frame taken from
// inside a read, one more for a frame whose line end is still to come. The
// bound keeps a device that trickles a byte per time-out from holding the
// window for long.
constexpr int kReadOns = 2;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

void Purge() { PurgeComm(PortHandle, kPurgeAll); }

// One bounded read into `into`; BytesRead receives what it delivered.
DWORD Read(char* into, DWORD size) {
  DWORD count = 0;
  ReadFile(PortHandle, into, size, &count, nullptr);
  // A failed read delivers nothing; a backend never claims more than asked.
  BytesRead = count > size ? size : count;
  return BytesRead;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where a frame begins in what a read delivered: at its first byte, or at a
// "Bx" right after a line end, where a read that began inside one frame
// meets the start of the next.
std::optional<DWORD> FrameStart(const char* bytes, DWORD count) {
  for (DWORD i = 0; i + 1 < count; ++i) {
    const bool lineStart = i == 0 || IsLineEnd(bytes[i - 1]);
    if (lineStart && bytes[i] == 'B' && bytes[i + 1] == 'x') return i;
  }
  return std::nullopt;
}

// Whether the frame held (its "Bx" first, so at least two bytes) has come to
// its line end.
bool EndsItsLine(const char* frame, DWORD held) {
  return std::any_of(frame + 2, frame + held, IsLineEnd);
}

// Reads on after the attempt's first read, without a purge, so that the
// frame held comes from one transmission: a frame taken from inside a read
// is filled up to the buffer as a read from its start would have been, and
// one that a read's time-out cut waits for its line end. Gives the bytes held.
DWORD ReadOn(char* frame, DWORD held, bool fill) {
  for (int n = 0; n < kReadOns && held < kBufferSize && (fill || !EndsItsLine(frame, held)); ++n) {
    fill = false;
    const DWORD more = Read(frame + held, kBufferSize - held);
    if (more == 0) break;  // the line has gone quiet
    held += more;
  }
  return held;
}

}  // namespace

void tTimerTimer() {
  if (Running != 1) return;
  ReadFrame();
  ShowResult();
}

void ReadFrame() {
  std::array<char, kBufferSize> buffer{};
  Purge();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Purge();
    DWORD held = Read(buffer.data(), kBufferSize);
    if (const std::optional<DWORD> start = FrameStart(buffer.data(), held)) {
      if (*start > 0) {
        held -= *start;
        std::memmove(buffer.data(), buffer.data() + *start, held);
      }
      held = ReadOn(buffer.data(), held, *start > 0);
      const void* nul = std::memchr(buffer.data(), '\0', held);
      const auto length =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data())
                         : static_cast<std::size_t>(held);
      FrameText.assign(buffer.data(), length);
      Output().SetReady(status::kReady);
      return;
    }
    Output().SetReady(status::kError5);
  }
  Purge();
  if (BytesRead > 0) return;

  Output().SetReady(status::kError4);
  FrameText = kNoResult;
  ClosePort();
  Running = 0;
  Output().SetReadCaption(status::kStart);
}

}  // namespace ranvel
