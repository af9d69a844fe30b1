// The modal variation chooser of the notation: a small window with a list of
// the candidate moves.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// Top-left corner of a window of the given size placed at anchor, moved left
// or up so that it stays inside the screen.
QPoint PlaceChooser(QPoint anchor, QSize size, const QRect& screen);

// Shows the chooser modally below owner and returns -1 (cancelled) or the
// index of the chosen entry.
int RunVariationChooser(QWidget* owner, const QString& caption, const QStringList& entries);
