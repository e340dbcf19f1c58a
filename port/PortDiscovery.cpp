#include "port/PortDiscovery.h"

#include <algorithm>
#include <string>

#include "platform/SerialApi.h"
#include "text/Cp1251.h"

namespace ranvel {

using namespace platform;

namespace {

constexpr DWORD kFirstSize = 5120;
constexpr DWORD kGrowth = 1024;
// A system with more names than this is not asking for a bigger buffer but
// misbehaving; give up rather than grow without end.
constexpr DWORD kLargestSize = 4 * 1024 * 1024;
constexpr DWORD kMessageSize = 256;

constexpr std::string_view kListUnavailable = "Не удалось получить список устройств"_cp1251;
constexpr std::string_view kListTooLarge =
    "Не удалось получить список устройств: он слишком велик"_cp1251;

// The system's text for `error`, without its trailing line break, spaces,
// control characters and full stops.
std::string SystemMessage(DWORD error) {
  std::string text(kMessageSize, '\0');
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text.data(), kMessageSize, nullptr);
  text.resize(std::min<std::size_t>(length, text.find('\0')));
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last > 0x20 && last != 0x7F && last != '.') break;
    text.pop_back();
  }
  return text;
}

// Ends the list's update however the filling ends.
class UpdateBracket {
 public:
  explicit UpdateBracket(TextList& list) : list_(list) { list_.BeginUpdate(); }
  ~UpdateBracket() { list_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  TextList& list_;
};

}  // namespace

void ListDosDevices(TextList& list, std::string_view prefix) {
  DWORD size = kFirstSize;
  std::string buffer;
  DWORD count = 0;
  while (count == 0) {
    buffer.assign(size, '\0');
    SetLastError(0);
    count = QueryDosDeviceA(nullptr, buffer.data(), size);
    const DWORD error = GetLastError();
    if (count != 0 && error == ERROR_INSUFFICIENT_BUFFER) {
      // The system named the size it needs; never go below what failed.
      size = std::max(count, size);
      count = 0;
    }
    if (error != ERROR_SUCCESS && error != ERROR_INSUFFICIENT_BUFFER)
      throw DiscoveryError(SystemMessage(error));
    // A failure that names no error would repeat unchanged for ever.
    if (count == 0 && error == ERROR_SUCCESS) throw DiscoveryError(std::string(kListUnavailable));
    if (count == 0) {
      // Checked before growing: a size named near the top of DWORD would
      // wrap round to a small one, and the query would repeat for ever.
      if (size > kLargestSize - kGrowth) throw DiscoveryError(std::string(kListTooLarge));
      size += kGrowth;
    }
  }
  buffer.resize(std::min<std::size_t>(count, buffer.size()));

  int aStartPos = 1;
  std::string entry;
  NextEntry(buffer, aStartPos, entry);
  UpdateBracket bracket(list);
  list.Clear();
  while (!entry.empty()) {
    if (entry.compare(0, prefix.size(), prefix) == 0) list.Append(entry, DescribeDosDevice(entry));
    NextEntry(buffer, aStartPos, entry);
  }
}

void NextEntry(std::string_view buffer, int& aStartPos, std::string& entry) {
  if (aStartPos < 1) throw std::out_of_range(std::string("aStartPos должен быть больше 0"_cp1251));
  const auto start = static_cast<std::size_t>(aStartPos);
  if (start > buffer.size()) {
    entry.clear();
    return;
  }
  const std::size_t nul = buffer.find('\0', start - 1);
  const std::size_t q = nul == std::string_view::npos ? 0 : nul + 1;
  entry = q == 0 ? std::string() : std::string(buffer.substr(start - 1, q - start));
  aStartPos = static_cast<int>(q + 1);
}

}  // namespace ranvel
