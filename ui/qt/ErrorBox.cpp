#include "ui/qt/ErrorBox.h"

#include <QMessageBox>

#include "ui/MainWindowHandlers.h"
#include "ui/qt/Form.h"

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

void ShowErrorBox(QWidget* parent, std::string_view message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), FromCp1251(ErrorBoxText(message)),
                  QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace ranvel::ui
