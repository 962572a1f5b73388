/*
 * Records what the service code asks of its window, queue grid and timer, for tests to check
 * afterwards; the grid's row 0 is a header that cannot be removed.
 */
#include "servicefakes.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

void FakeHost::SetPaused(PauseState value)
{
    paused = value;
    // A pause change always redraws the tray, so it adds one entry to trayImages.
    ShowTrayState();
}

void FakeHost::SetTrayImage(TrayImageId image)
{
    tray = image;
    trayImages.push_back(int(image));
}

void FakeHost::ShowTrayState()
{
    SetTrayImage(paused == PauseState::Paused ? TrayImageId::Paused : TrayImageId::Running);
}

void FakeHost::ProcessMessages()
{
    ++processed;
    // The count is raised first, so the handler sees 1 on the first call.
    if (onProcess)
        onProcess(processed);
}

FakeGrid::FakeGrid() : rows{{"Súbor", u"kB"_s}} {}

void FakeGrid::SetRowCount(int count)
{
    if (count < 1)
        throw std::logic_error("the header row cannot go");
    rows.resize(std::size_t(count));
}

void FakeGrid::SetRow(int row, const std::string &name, const QString &size)
{
    rows.at(std::size_t(row)) = {name, size};
}

void FakeGrid::DeleteRow(int row)
{
    if (row < 1)
        throw std::logic_error("the header row cannot go");
    rows.erase(rows.begin() + row);
}

std::vector<std::string> FakeGrid::Names() const
{
    std::vector<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r)
        names.push_back(rows[r].name);
    return names;
}

int FakeTimer::Start(int intervalMs)
{
    intervals.push_back(intervalMs);
    // The interval is recorded even when refused; a refusal returns 0, otherwise ids count up from
    // 7.
    return refuse ? 0 : nextId++;
}
