// The program's entry; each front end runs the program its own way.
#include "ui/ProgramEntry.h"

int main(int argc, char* argv[]) { return ranvel::ui::RunProgram(argc, argv); }
