#include "app/queuetable.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVariant>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The rows of the queue table. A row keeps the file system's bytes of the name,
// split into its folder (held once for all the files of that folder) and the
// rest, and the size as the tick wrote it; the shown name is decoded only when
// the view paints it.
//
// The head of the queue leaves at every printout, hundreds of times a second
// while a backlog drains, and the view's work for a removed row grows with the
// rows it holds. So a row leaving from the head stays on show for a moment,
// and the view hears of all the rows gone from the head at once, a few times a
// second. The queue's own row numbers (live rows) never count those rows.
class QueueModel : public QAbstractTableModel {
public:
    explicit QueueModel(QObject *parent) : QAbstractTableModel(parent)
    {
        flush_.setSingleShot(true);
        flush_.setInterval(kHeadFlush);
        QObject::connect(&flush_, &QTimer::timeout, this, [this] { Flush(); });
    }

    // What a row's tool tip says of its file; asked only when it is shown.
    std::function<QString(const std::string &)> toolTip;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole && toolTip && index.isValid() && index.row() < rowCount())
            return toolTip(ViewName(index.row()));
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const Row &row = rows_[std::size_t(index.row())];
        if (index.column() == 1)
            return QString::fromUtf8(row.size);
        return QFile::decodeName(Bytes(row));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2
            && !header_[std::size_t(section)].isNull())
            return header_[std::size_t(section)];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    const QString &Header(int section) const { return header_[std::size_t(section)]; }
    void SetHeader(int section, const QString &text)
    {
        header_[std::size_t(section)] = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
    }

    // The queue's rows, without those that left the head a moment ago.
    int LiveRows() const { return rowCount() - gone_; }
    // The view's row of live row `row`, and the other way round (-1 for a row
    // that has already left).
    int ViewRow(int row) const { return row + gone_; }
    int LiveRow(int viewRow) const { return viewRow >= gone_ ? viewRow - gone_ : -1; }

    void Resize(int rows)
    {
        Flush();
        const int now = rowCount();
        if (rows > now) {
            beginInsertRows({}, now, rows - 1);
            rows_.resize(std::size_t(rows));
            endInsertRows();
        } else if (rows < now) {
            beginRemoveRows({}, rows, now - 1);
            rows_.resize(std::size_t(rows));
            rows_.shrink_to_fit();
            endRemoveRows();
        }
    }

    void Remove(int row)
    {
        if (row == 0) {
            ++gone_;
            if (!flush_.isActive())
                flush_.start();
            return;
        }
        const int at = ViewRow(row);
        beginRemoveRows({}, at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }

    // Tells the view of the rows gone from the head.
    void Flush()
    {
        flush_.stop();
        if (gone_ == 0)
            return;
        beginRemoveRows({}, 0, gone_ - 1);
        rows_.erase(rows_.begin(), rows_.begin() + gone_);
        gone_ = 0;
        endRemoveRows();
    }

    std::string Name(int row) const { return ViewName(ViewRow(row)); }
    QString Size(int row) const { return QString::fromUtf8(rows_[std::size_t(ViewRow(row))].size); }

    void Set(int row, const std::string &name, const QString &size)
    {
        const std::size_t slash = name.rfind('/');
        const std::size_t split = slash == std::string::npos ? 0 : slash + 1;
        const int at = ViewRow(row);
        Row &r = rows_[std::size_t(at)];
        r.folder = FolderId(name.substr(0, split));
        r.rest = name.substr(split);
        r.size = size.toStdString();
        Q_EMIT dataChanged(index(at, 0), index(at, 1));
    }

private:
    // How long a row that left the head stays on show: short enough that the
    // queue looks current, long enough to take many rows in one go.
    static constexpr std::chrono::milliseconds kHeadFlush{150};

    struct Row {
        std::uint32_t folder = 0;
        // Short enough, as most file names are, to live inside the record.
        std::string rest;
        std::string size;
    };

    QByteArray Bytes(const Row &r) const
    {
        const std::string &folder = folders_[r.folder];
        QByteArray bytes;
        bytes.reserve(static_cast<qsizetype>(folder.size())
                      + static_cast<qsizetype>(r.rest.size()));
        bytes.append(folder.data(), static_cast<qsizetype>(folder.size()));
        bytes.append(r.rest.data(), static_cast<qsizetype>(r.rest.size()));
        return bytes;
    }
    std::string ViewName(int viewRow) const
    {
        const Row &r = rows_[std::size_t(viewRow)];
        return folders_[r.folder] + r.rest;
    }

    std::uint32_t FolderId(const std::string &folder)
    {
        if (folders_[last_] == folder)
            return last_;
        const auto [it, added] =
            folderIds_.try_emplace(folder, static_cast<std::uint32_t>(folders_.size()));
        if (added)
            folders_.push_back(folder);
        last_ = it->second;
        return last_;
    }

    // The view's rows: first gone_ rows that already left the head, then the
    // queue. A deque drops the head without moving the rows behind it.
    std::deque<Row> rows_;
    int gone_ = 0;
    QTimer flush_;
    // Folder 0 is the empty one, that of a name without a slash.
    std::vector<std::string> folders_{std::string()};
    std::unordered_map<std::string, std::uint32_t> folderIds_{{std::string(), 0}};
    std::uint32_t last_ = 0;
    std::array<QString, 2> header_;
};

QueueTable::QueueTable(QTableView &table) : table_(table), model_(new QueueModel(&table))
{
    table_.setModel(model_);
}

int QueueTable::RowCount() const { return model_->LiveRows() + 1; }

void QueueTable::SetRowCount(int rows) { model_->Resize(rows > 1 ? rows - 1 : 0); }

std::string QueueTable::Name(int row) const
{
    if (row == 0)
        return QFile::encodeName(model_->Header(0)).toStdString();
    if (row < 1 || row >= RowCount())
        return {};
    return model_->Name(row - 1);
}

QString QueueTable::Size(int row) const
{
    if (row == 0)
        return model_->Header(1);
    if (row < 1 || row >= RowCount())
        return {};
    return model_->Size(row - 1);
}

void QueueTable::SetRow(int row, const std::string &name, const QString &size)
{
    if (row == 0) {
        const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
        model_->SetHeader(0, QFile::decodeName(bytes));
        model_->SetHeader(1, size);
        return;
    }
    if (row < 1 || row >= RowCount())
        return;
    model_->Set(row - 1, name, size);
}

void QueueTable::DeleteRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    // The selection stays on the row number, as when the rows below moved up
    // into it: Ctrl+Del again deletes the next file.
    const int selected = SelectedRow();
    model_->Remove(row - 1);
    SetSelectedRow(selected);
}

int QueueTable::SelectedRow() const
{
    const QModelIndexList rows = table_.selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : model_->LiveRow(rows.first().row());
    return row < 0 ? -1 : row + 1;
}

void QueueTable::SetSelectedRow(int row)
{
    if (row >= 1 && row < RowCount())
        table_.selectRow(model_->ViewRow(row - 1));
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
    const int rowsHeight = model_->LiveRows() * kRowHeight;
    const int room = contents.height() - table_.horizontalHeader()->height();
    int width = contents.width();
    if (rowsHeight > room)
        width -= table_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &table_);
    return width;
}

int QueueTable::RowAt(int y) const
{
    const int row = model_->LiveRow(table_.rowAt(y));
    return row < 0 ? -1 : row + 1;
}

void QueueTable::Flush() { model_->Flush(); }

void QueueTable::SetColumnWidth(int column, int width) { table_.setColumnWidth(column, width); }

void QueueTable::SetToolTip(std::function<QString(const std::string &)> toolTip)
{
    model_->toolTip = std::move(toolTip);
}
