/*
 * Shows a message in a critical, application-modal box and returns once it is dismissed.
 */
#include "ui/ErrorBox.h"

#include <QMessageBox>

#include "ui/ApplicationTitle.h"
#include "ui/FormLook.h"

namespace ranvel::ui {

QString ErrorBoxText(std::string_view message) {
  QString text = FromCp1251(message);
  // Without the cast, Cyrillic bytes could be negative as plain char and would get no full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    text += QLatin1Char('.');
  return text;
}

void ShowErrorBox(QWidget* parent, std::string_view message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                  parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace ranvel::ui
