#include "app/queuetable.h"

#include <QByteArray>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableWidget>
#include <QVariant>

QueueTable::QueueTable(QTableWidget &table) : table_(table) {}

int QueueTable::RowCount() const { return table_.rowCount() + 1; }

void QueueTable::SetRowCount(int rows) { table_.setRowCount(rows > 1 ? rows - 1 : 0); }

std::string QueueTable::Name(int row) const
{
    const QTableWidgetItem *item =
        row == 0 ? table_.horizontalHeaderItem(0) : table_.item(row - 1, 0);
    if (!item)
        return {};
    const QVariant bytes = item->data(Qt::UserRole);
    if (row == 0 || !bytes.isValid())
        return QFile::encodeName(item->text()).toStdString();
    return bytes.toByteArray().toStdString();
}

QString QueueTable::Size(int row) const
{
    const QTableWidgetItem *item =
        row == 0 ? table_.horizontalHeaderItem(1) : table_.item(row - 1, 1);
    return item ? item->text() : QString();
}

void QueueTable::SetRow(int row, const std::string &name, const QString &size)
{
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    if (row == 0) {
        table_.setHorizontalHeaderItem(0, new QTableWidgetItem(QFile::decodeName(bytes)));
        table_.setHorizontalHeaderItem(1, new QTableWidgetItem(size));
        return;
    }
    if (row < 1 || row >= RowCount())
        return;
    const QString shown = QFile::decodeName(bytes);
    auto *nameItem = new QTableWidgetItem(shown);
    // The file system's bytes, kept only where the shown name does not give
    // them back: a queue of many files holds each name once.
    if (QFile::encodeName(shown) != bytes)
        nameItem->setData(Qt::UserRole, bytes);
    table_.setItem(row - 1, 0, nameItem);
    table_.setItem(row - 1, 1, new QTableWidgetItem(size));
}

void QueueTable::DeleteRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    // The selection stays on the row number, as when the rows below moved up
    // into it: Ctrl+Del again deletes the next file.
    const int selected = SelectedRow();
    table_.removeRow(row - 1);
    SetSelectedRow(selected);
}

int QueueTable::SelectedRow() const
{
    const QModelIndexList rows = table_.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row() + 1;
}

void QueueTable::SetSelectedRow(int row)
{
    if (row >= 1 && row < RowCount())
        table_.selectRow(row - 1);
    else
        table_.clearSelection();
}

int QueueTable::TextWidth(const QString &text) const
{
    return table_.fontMetrics().horizontalAdvance(text);
}

int QueueTable::ClientWidth() const
{
    // Computed rather than read from the viewport, which a hidden window has
    // not laid out yet.
    const QRect contents = table_.contentsRect();
    const int rowsHeight = table_.rowCount() * kRowHeight;
    const int room = contents.height() - table_.horizontalHeader()->height();
    int width = contents.width();
    if (rowsHeight > room)
        width -= table_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &table_);
    return width;
}

void QueueTable::SetColumnWidth(int column, int width) { table_.setColumnWidth(column, width); }
