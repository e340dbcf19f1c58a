// Port discovery: the system's MS-DOS device names that begin with a prefix,
// in the system's order, for the port list.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ranvel {

// The list that discovery fills (the port drop-down's entries).
class TextList {
 public:
  virtual ~TextList() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  virtual void Append(const std::string& text) = 0;
};

// Raised when the system cannot give its device names; the message is
// single-byte Windows-1251 text.
class DiscoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the entries of `list` with the device names that begin with
// `prefix` (compared with case). Throws DiscoveryError when the query fails;
// the list is then left as it was.
void ListDosDevices(TextList& list, std::string_view prefix);

// The name that begins at `aStartPos` (from 1) in `buffer`; moves `aStartPos`
// past its NUL. Throws std::out_of_range when `aStartPos` is below 1.
void NextEntry(std::string_view buffer, int& aStartPos, std::string& entry);

}  // namespace ranvel
