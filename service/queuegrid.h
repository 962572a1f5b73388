#pragma once

// The queue grid as the poll tick sees it: row 0 is the header, rows 1 and on
// hold one queued file each (column 0 the full name, column 1 the size in kB).
// The main window implements it with its string grid; tests use a fake.
//
// Names are bytes as the file system has them; the grid shows them decoded.

#include <QString>

#include <string>

class QueueGrid {
public:
    virtual ~QueueGrid() = default;

    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual int FixedRows() const = 0;
    virtual void SetFixedRows(int rows) = 0;

    virtual std::string Name(int row) const = 0;
    virtual QString Size(int row) const = 0;
    virtual void SetRow(int row, const std::string &name, const QString &size) = 0;
    // Removes a data row; the rows below move up by one.
    virtual void DeleteRow(int row) = 0;

    // The selected row, -1 when there is none.
    virtual int SelectedRow() const = 0;
    virtual void SetSelectedRow(int row) = 0;

    // Width of text measured on the grid's canvas, the grid's client width,
    // and the width of a column, in pixels.
    virtual int TextWidth(const QString &text) const = 0;
    virtual int ClientWidth() const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
};
