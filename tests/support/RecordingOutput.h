// Output texts that remember what the logic wrote, in order, as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "text/OutputTexts.h"

namespace ranvel::testing {

class RecordingOutput final : public OutputTexts {
 public:
  struct Write {
    std::string field;  // "eReady", "bRead", "eBx", "eBy", "eBz", "eB"
    std::string text;   // as UTF-8
    bool operator==(const Write&) const = default;
  };

  void SetReady(std::string_view text) override { Record("eReady", text); }
  void SetReadCaption(std::string_view text) override { Record("bRead", text); }
  void SetBx(std::string_view text) override { Record("eBx", text); }
  void SetBy(std::string_view text) override { Record("eBy", text); }
  void SetBz(std::string_view text) override { Record("eBz", text); }
  void SetB(std::string_view text) override { Record("eB", text); }

  // What each field shows now (UTF-8), empty if never written.
  std::string ready, readCaption, bx, by, bz, b;
  std::vector<Write> writes;

  std::vector<Write> WritesTo(const std::string& field) const;

 private:
  void Record(const char* field, std::string_view text);
};

}  // namespace ranvel::testing
