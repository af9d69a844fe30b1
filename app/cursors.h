// The application's cursor table: 1 "hand1", 2 "hand2", 3 "hand3" (the
// waiting hand), 4 "lmove" (edge scrolling), pictures of the program
// folder's "Shell" folder with their hot spots; a missing picture takes a
// system cursor of the same meaning. 0 is the default cursor.
#pragma once

#include <QCursor>

void LoadCursors();
QCursor CursorShape(int number);
// The screen cursor (over every window of the application): 0 restores it.
void SetScreenCursorNumber(int number);
int ScreenCursorNumber();
