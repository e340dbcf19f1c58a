#include "ui/ApplicationTitle.h"

#include "ui/FormLook.h"

namespace ranvel::ui {

namespace {

// Kept apart from Qt's application display name, which Qt would append to
// the caption of every other window ("Информация — ...").
QString& Title() {
  static QString title;
  return title;
}

}  // namespace

void SetApplicationTitle(std::string_view title) { Title() = FromCp1251(title); }

QString ApplicationTitle() { return Title(); }

}  // namespace ranvel::ui
