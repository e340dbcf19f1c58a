// The program's run on Qt: the application with its title, the main window
// (whose timer runs from its creation), the hidden information window, and
// the message loop until the main window closes.
#include <QApplication>

#include "ui/MainWindowHandlers.h"
#include "ui/ProgramEntry.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/Form.h"
#include "ui/qt/Inform.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel::ui {

int RunProgram(int argc, char* argv[]) {
  QApplication application(argc, argv);
  SetApplicationTitle(kApplicationTitle);
  QApplication::setWindowIcon(ApplicationIcon());

  FormObject<TfRanvel> mainWindow(fRanvel);
  FormObject<TfInform> informationWindow(fInform);

  EndProgramWhenClosed(*mainWindow);
  const CloseOnTerminationSignals closeOnSignals(*mainWindow);
  mainWindow->show();
  return application.exec();
}

}  // namespace ranvel::ui
