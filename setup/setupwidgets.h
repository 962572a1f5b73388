#pragma once

// The settings dialog's controls as the classic form drew them: its font,
// its string grids with their cells, labels and radio groups.

#include <QFont>
#include <QString>

#include <initializer_list>

// Rows of 16 pixels with the grid line below each, which Qt counts inside the
// row: the font grid then shows its header and three rows, not half a fourth.
inline constexpr int kRowHeight = 17;

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The dialog's font: 8 points (11 pixels at 96 dpi) in the classic dialog
// face, or where it is missing in Liberation Sans, which has Arial's metrics;
// the desktop's default face is much wider and would not fit the controls.
QFont DialogFont();

// The item of a grid cell, made when the cell has none.
QTableWidgetItem *CellAt(QTableWidget *grid, int row, int column);
void SetCell(QTableWidget *grid, int row, int column, const QString &text);
QString CellText(QTableWidget *grid, int row, int column);
// Draws the selection of view in the highlight colour only while view has the
// focus, and grey without it.
void ShowFocusBySelection(QAbstractItemView *view);
// A string grid of columns with rows of the classic height, no row header,
// one row selected at a time and nothing editable in place. Its selected row
// is drawn in the highlight colour only while it has the focus, grey without.
QTableWidget *MakeGrid(QWidget *parent, int columns);
// Tab stops at the checked button of a group of radio buttons, from either
// side, and the arrow keys move within the group.
void TabToCheckedRadio(std::initializer_list<QRadioButton *> group);
// A field whose value cannot be stored: outlined in red, focused with its
// text selected, until MarkValid (the user changed it).
void MarkInvalid(QLineEdit *field);
void MarkInvalid(QComboBox *field);
void MarkValid(QWidget *field);
// Whether field is marked so.
bool IsMarkedInvalid(const QWidget *field);
// A label at (left, top) that gives its access key to buddy.
QLabel *MakeLabel(const QString &caption, QWidget *parent, int left, int top, QWidget *buddy);
