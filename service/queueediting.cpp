// The queue's rows and their editing by the user: the part of the poll
// service that keeps the grid and the index of queued names in step.

#include "service/pollservice.h"

#include "platform/messages.h"
#include "platform/printresult.h"
#include "service/queuegrid.h"

using namespace Qt::Literals::StringLiterals;

void PollService::AppendRow(const std::string &name, long long bytes)
{
    AppendRows({{name, bytes}});
    queued_.Insert(name);
}

void PollService::AppendRows(const std::vector<NewRow> &rows)
{
    if (rows.empty())
        return;
    const int first = grid_.RowCount();
    grid_.SetRowCount(first + int(rows.size()));
    grid_.SetFixedRows(1);
    const int sizeWidth = grid_.TextWidth(u"10000"_s);
    grid_.SetColumnWidth(1, sizeWidth);
    grid_.SetColumnWidth(0, grid_.ClientWidth() - sizeWidth);
    for (std::size_t i = 0; i < rows.size(); ++i)
        grid_.SetRow(first + int(i), rows[i].name, QString::number(rows[i].bytes / 1024));
}

void PollService::RemoveRow(int row)
{
    const int rows = grid_.RowCount();
    queued_.Erase(grid_.Name(row));
    recorded_.Forget(grid_.Name(row));
    released_.erase(grid_.Name(row));
    ForgetHeld(grid_.Name(row));
    grid_.DeleteRow(row);
    if (rows - 1 <= 1)
        grid_.SetFixedRows(0);
}

void PollService::DeleteSelected()
{
    SyncIndex();
    const int row = grid_.SelectedRow();
    if (row < 1 || row >= grid_.RowCount())
        return;
    if (ClaimQueued(row) != 0)
        Messages().Beep();
}

int PollService::DeleteQueued(const std::string &name)
{
    SyncIndex();
    const int row = RowOf(name);
    return row > 0 ? ClaimQueued(row) : kMissing;
}

int PollService::ClaimQueued(int row)
{
    const std::string name = grid_.Name(row);
    // The file being printed is held by the job; removing it now would let the
    // tick act on the wrong row when the job returns.
    if (name == printing_)
        return kLocked;
    if (const int error = claims_.ClaimDeleted(name); error != 0)
        return error;
    backoff_.Forget(name);
    printedFiles_.Forget(name);
    RemoveRow(row);
    return 0;
}

void PollService::DeleteAll()
{
    // One attempt per row, from the last up; a file that cannot be deleted is
    // passed over with a beep and the walk goes on.
    for (int row = grid_.RowCount() - 1; row >= 1; --row) {
        if (row >= grid_.RowCount())
            continue;
        grid_.SetSelectedRow(row);
        DeleteSelected();
    }
}

bool PollService::ContextPopupAt(int row)
{
    if (row < 1 || row >= grid_.RowCount())
        return false;
    grid_.SetSelectedRow(row);
    return true;
}

bool PollService::SyncIndex()
{
    const int rows = grid_.RowCount();
    if (queued_.Size() == static_cast<std::size_t>(rows > 1 ? rows - 1 : 0))
        return false;
    queued_.Clear();
    for (int r = 1; r < rows; ++r)
        queued_.Insert(grid_.Name(r));
    return true;
}

int PollService::RowOf(const std::string &name) const
{
    const int rows = grid_.RowCount();
    if (rows > 1 && grid_.Name(1) == name)
        return 1;
    for (int r = 2; r < rows; ++r)
        if (grid_.Name(r) == name)
            return r;
    return -1;
}
