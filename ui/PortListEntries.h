// The entries of the port drop-down as the list that port discovery fills.
// Each entry shows its name and keeps it unchanged; its tool tip says what
// device the name stands for. Filling the list never shows an entry: the
// list shows none until the operator picks one.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>
#include <string_view>

#include "port/PortDiscovery.h"

namespace ranvel::ui {

class PortListEntries final : public TextList {
 public:
  // What a device name stands for (UTF-8), empty when unknown.
  using Describe = std::function<std::string(std::string_view name)>;

  explicit PortListEntries(QComboBox& list);
  PortListEntries(QComboBox& list, Describe describe);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void Append(const std::string& text) override;

  // The Windows-1251 name of entry `index`, as it was appended.
  static std::string NameOf(const QComboBox& list, int index);

 private:
  QComboBox& list_;
  Describe describe_;
};

}  // namespace ranvel::ui
