// The program's run, as each front end makes it: initialise the
// application, set its title, create the main window (whose timer starts
// with it) and the hidden information window, and run the message loop
// until the main window has closed.
#pragma once

namespace ranvel::ui {

// The program's exit code.
int RunProgram(int argc, char* argv[]);

}  // namespace ranvel::ui
