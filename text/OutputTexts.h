// The six texts through which acquisition and the port connection speak to
// the main window: the status field, the START/STOP caption and the four
// value fields. The window binds them to its controls; tests bind a recorder.
// Every text is single-byte Windows-1251.
#pragma once

#include <string>
#include <string_view>

namespace ranvel {

class OutputTexts {
 public:
  virtual ~OutputTexts() = default;
  virtual void SetReady(std::string_view text) = 0;        // eReady
  virtual void SetReadCaption(std::string_view text) = 0;  // caption of bRead
  virtual void SetBx(std::string_view text) = 0;           // eBx
  virtual void SetBy(std::string_view text) = 0;           // eBy
  virtual void SetBz(std::string_view text) = 0;           // eBz
  virtual void SetB(std::string_view text) = 0;            // eB
};

// The texts that the logic writes to; until something is bound, writes go
// nowhere.
OutputTexts& Output();

// Binds the logic's output to `texts` while it lives.
class BindOutputTexts {
 public:
  explicit BindOutputTexts(OutputTexts& texts);
  ~BindOutputTexts();
  BindOutputTexts(const BindOutputTexts&) = delete;
  BindOutputTexts& operator=(const BindOutputTexts&) = delete;

 private:
  OutputTexts* previous_;
};

}  // namespace ranvel
