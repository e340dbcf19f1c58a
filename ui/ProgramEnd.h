// How the program ends: when its main window closes, whatever other window
// is open or hidden.
#pragma once

class QDialog;

namespace ranvel::ui {

// Ends the application's message loop once `mainWindow` has closed.
void EndProgramWhenClosed(QDialog& mainWindow);

}  // namespace ranvel::ui
