// Port discovery: the system's MS-DOS device names that begin with a prefix,
// in the system's order, for the port list.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ranvel {

// The list that discovery fills (the port drop-down's entries). Each entry
// is a device name as the system gave it (single-byte Windows-1251 text),
// with what the system says the name stands for beside it: UTF-8 text to
// show the operator (a tool tip, say), never part of the name, and empty
// when the system says nothing.
class TextList {
 public:
  virtual ~TextList() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  virtual void Append(const std::string& text, const std::string& description) = 0;
};

// Raised when the system cannot give its device names; the message is
// single-byte Windows-1251 text.
class DiscoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the entries of `list` with the device names that begin with
// `prefix` (compared with case), each with its description from the same
// listing. Throws DiscoveryError when the query fails;
// the list is then left as it was.
void ListDosDevices(TextList& list, std::string_view prefix);

// The name that begins at `aStartPos` (from 1) in `buffer`; moves `aStartPos`
// past its NUL. Throws std::out_of_range when `aStartPos` is below 1.
void NextEntry(std::string_view buffer, int& aStartPos, std::string& entry);

}  // namespace ranvel
