// The names of the program's resources (Ranvel.rc), for the code and for
// the resource compiler alike.
#pragma once

// The application icon; the lowest number, which Explorer shows for the file.
#define IDI_RANVEL 1
// The window icon of both windows: a blue B on light grey.
#define IDI_WINDOW 2
// The close glyph of the close-kind buttons.
#define IDI_CLOSE_GLYPH 3
