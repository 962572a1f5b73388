#pragma once

// The seven 16 x 16 images of the tray icon, drawn by the program: 0 printer
// with a green tick (printing runs), 1 printer with a red bar sign (paused), 2
// to 5 a sheet coming out of the printer in four stages (a job prints), 6
// printer with an eye (files wait to be looked at and printed or deleted).

#include "service/servicehost.h"

#include <QIcon>
#include <QImage>
#include <QList>

inline constexpr int kTrayImageCount = int(TrayImageId::Held) + 1;
inline constexpr int kTrayImageSize = 16;

QImage TrayImage(int index);
QList<QIcon> TrayIcons();
// The program's icon at a given size: the running printer, drawn larger.
QImage ProgramImage(int size);
