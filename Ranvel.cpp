// The program's entry: the application with its title, the main window
// (whose timer runs from its creation), the hidden information window, and
// the message loop until the main window closes.
#include <QApplication>

#include "ui/qt/ErrorBox.h"
#include "ui/qt/Form.h"
#include "ui/qt/Inform.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/Ranvel_1.h"

int main(int argc, char* argv[]) {
  using namespace ranvel;

  QApplication application(argc, argv);
  ui::SetApplicationTitle(ui::kApplicationTitle);
  QApplication::setWindowIcon(ui::ApplicationIcon());

  ui::FormObject<TfRanvel> mainWindow(fRanvel);
  ui::FormObject<TfInform> informationWindow(fInform);

  ui::EndProgramWhenClosed(*mainWindow);
  const ui::CloseOnTerminationSignals closeOnSignals(*mainWindow);
  mainWindow->show();
  return application.exec();
}
