#pragma once

// The queue grid of the poll tick over the main window's file table: row 0 is
// the table's header, row r > 0 its row r - 1.

#include "service/queuegrid.h"

#include <functional>
#include <string>

class QTableView;
class QueueModel;

class QueueTable : public QueueGrid {
public:
    // Rows of the table, in pixels.
    static constexpr int kRowHeight = 16;

    // Gives the table its model: one compact record per queued file, so that a
    // folder of many thousands of files costs little more than their names.
    explicit QueueTable(QTableView &table);

    int RowCount() const override;
    void SetRowCount(int rows) override;
    int FixedRows() const override { return fixedRows_; }
    void SetFixedRows(int rows) override { fixedRows_ = rows; }
    std::string Name(int row) const override;
    QString Size(int row) const override;
    void SetRow(int row, const std::string &name, const QString &size) override;
    void DeleteRow(int row) override;
    int SelectedRow() const override;
    void SetSelectedRow(int row) override;
    int TextWidth(const QString &text) const override;
    int ClientWidth() const override;
    void SetColumnWidth(int column, int width) override;
    // The row shown at y in the table's viewport, -1 for none (or for a file
    // that has just left the queue).
    int RowAt(int y) const;
    // Shows at once the rows that have left the head of the queue (they
    // otherwise stay on show a moment, so that a draining backlog costs the
    // view one change for many files).
    void Flush();
    // What a row's tool tip says of the file it holds (its printer).
    void SetToolTip(std::function<QString(const std::string &)> toolTip);

private:
    QTableView &table_;
    QueueModel *model_;
    int fixedRows_ = 0;
};
