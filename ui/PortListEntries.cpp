#include "ui/PortListEntries.h"

#include <QByteArray>
#include <QTextDocument>
#include <utility>

#include "platform/SerialApi.h"
#include "ui/FormLook.h"

namespace ranvel::ui {

namespace {
// Where an entry keeps its name's own bytes.
constexpr int kNameRole = Qt::UserRole;
}  // namespace

PortListEntries::PortListEntries(QComboBox& list)
    : PortListEntries(list,
                      [](std::string_view name) { return platform::DescribeDosDevice(name); }) {}

PortListEntries::PortListEntries(QComboBox& list, Describe describe)
    : list_(list), describe_(std::move(describe)) {}

void PortListEntries::BeginUpdate() { list_.setUpdatesEnabled(false); }

void PortListEntries::EndUpdate() { list_.setUpdatesEnabled(true); }

void PortListEntries::Clear() { list_.clear(); }

void PortListEntries::Append(const std::string& text) {
  // Adding to an empty list would show the new entry.
  const int shown = list_.currentIndex();
  list_.addItem(FromCp1251(text), QByteArray::fromStdString(text));
  const int index = list_.count() - 1;
  const std::string description = describe_(text);
  // USB product and maker strings come from the device: shown as they are,
  // never read as markup (a tool tip takes text that looks like it so).
  if (!description.empty())
    list_.setItemData(
        index, Qt::convertFromPlainText(QString::fromStdString(description), Qt::WhiteSpaceNoWrap),
        Qt::ToolTipRole);
  list_.setCurrentIndex(shown);
}

std::string PortListEntries::NameOf(const QComboBox& list, int index) {
  return list.itemData(index, kNameRole).toByteArray().toStdString();
}

}  // namespace ranvel::ui
