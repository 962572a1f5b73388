#pragma once

// What a CUPS queue says of itself, looked up afresh: its paper, resolution
// and colour, and whether it takes a job option.

#include "printing/printerchoices.h"

#include <cups/cups.h>

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>

// "queue/instance" names an lpoptions instance of a queue: the two parts.
std::pair<QByteArray, QByteArray> SplitInstance(const QString &name);

// A CUPS destination looked up afresh ("queue" or "queue/instance"); freed
// with the object, null when the server has no such queue.
class NamedDest {
public:
    explicit NamedDest(const QString &name);
    ~NamedDest();
    NamedDest(const NamedDest &) = delete;
    NamedDest &operator=(const NamedDest &) = delete;
    cups_dest_t *get() const { return dest_; }

private:
    cups_dest_t *dest_ = nullptr;
};

// Resolution and paper of a queue as the server reports them, the defaults
// where it reports none (a raw queue has no driver to say).
PrinterGeometry QueueGeometry(const QString &name);

// Whether a job option the print file chose goes with its job on dest.
bool FileOptionFits(cups_dest_t *dest, const std::string &name, const std::string &value);
