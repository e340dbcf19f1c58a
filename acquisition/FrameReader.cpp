#include "acquisition/FrameReader.h"

#include <array>
#include <cstring>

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
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

void Purge() { PurgeComm(PortHandle, kPurgeAll); }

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
    DWORD count = 0;
    ReadFile(PortHandle, buffer.data(), kBufferSize, &count, nullptr);
    // A failed read delivers nothing; a backend never claims more than asked.
    BytesRead = count > kBufferSize ? kBufferSize : count;
    if (BytesRead >= 2 && buffer[0] == 'B' && buffer[1] == 'x') {
      const void* nul = std::memchr(buffer.data(), '\0', BytesRead);
      const auto length =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data())
                         : static_cast<std::size_t>(BytesRead);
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
