// The 2D board's layout: the square size for the view and the places of the
// board and its four coordinate borders, a pure function of the panel size.
#pragma once

#include <QRect>

#include "chess/board2d/brett.h"

struct TBoard2DLayout {
    int SquareSize = 65;
    int Border = 40;
    QRect Board, Left, Right, Upper, Lower;
    // The four coordinate borders are shown (the board coordinates are on).
    bool BordersVisible = true;
};

// ViewW, ViewH: the visible view (p2D in the 2D view, pOut in 3D) that sets
// the square size; PanelW, PanelH: p2D, in which the board is centred. The
// borders keep their places when the coordinates are off; they are hidden.
TBoard2DLayout ComputeBoard2DLayout(int viewW, int viewH, int panelW, int panelH, bool showKO);

// The built-in piece set drawn on squares of that size.
TFigurenset PieceSetFor(int squareSize);
