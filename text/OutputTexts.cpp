/*
 * Keeps one pointer to the current receiver, first a sink whose setters are empty, so writing
 * needs no binding; each binding restores the one before it, so nested bindings must end in
 * reverse order.
 */
#include "text/OutputTexts.h"

namespace ranvel {

namespace {

class Unbound final : public OutputTexts {
 public:
  void SetReady(std::string_view) override {}
  void SetReadCaption(std::string_view) override {}
  void SetBx(std::string_view) override {}
  void SetBy(std::string_view) override {}
  void SetBz(std::string_view) override {}
  void SetB(std::string_view) override {}
};

Unbound unbound;
OutputTexts* bound = &unbound;

}  // namespace

OutputTexts& Output() { return *bound; }

BindOutputTexts::BindOutputTexts(OutputTexts& texts) : previous_(bound) { bound = &texts; }

BindOutputTexts::~BindOutputTexts() { bound = previous_; }

}  // namespace ranvel
