#pragma once

#include <QIODevice>

// An output device that only counts what it is given: a PDF's size without
// the cost of writing it.
class CountingDevice : public QIODevice {
public:
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        written += len;
        return len;
    }
};
