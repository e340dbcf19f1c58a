/*
 * Turns each CP1251 text the logic writes into UTF-8, keeps it as its field's latest text and
 * appends it to one log in writing order.
 */
#include "tests/support/RecordingOutput.h"

#include "text/Cp1251.h"

namespace ranvel::testing {

std::vector<RecordingOutput::Write> RecordingOutput::WritesTo(const std::string& field) const {
  std::vector<Write> out;
  for (const Write& w : writes)
    if (w.field == field) out.push_back(w);
  return out;
}

void RecordingOutput::Record(const char* field, std::string_view text) {
  std::string utf8 = text::Cp1251ToUtf8(text);
  const std::string name = field;
  if (name == "eReady") ready = utf8;
  if (name == "bRead") readCaption = utf8;
  if (name == "eBx") bx = utf8;
  if (name == "eBy") by = utf8;
  if (name == "eBz") bz = utf8;
  if (name == "eB") b = utf8;
  // Moved from last, after the field copies are made.
  writes.push_back({name, std::move(utf8)});
}

}  // namespace ranvel::testing
