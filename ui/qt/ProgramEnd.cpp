#include "ui/qt/ProgramEnd.h"

#include <QCoreApplication>
#include <QDialog>

namespace ranvel::ui {

void EndProgramWhenClosed(QDialog& mainWindow) {
  // A closing dialog finishes; quitting when the last window closes is not
  // enough while the information window is still open. Queued, so that a
  // close before the loop runs still ends it once it does.
  QObject::connect(&mainWindow, &QDialog::finished, QCoreApplication::instance(),
                   &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace ranvel::ui
